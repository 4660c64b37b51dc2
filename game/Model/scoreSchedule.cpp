// The score model's second half: the mischievous cat's visits while the game is closed.
// Plans five visits 7200 s apart (each with a local notification) and settles the passed ones at
// start and resume; writes "schedule.json" at every planning. The score file is the ledger's.
#include "Model/scoreModel.h"

#include "App.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/saveFile.h"
#include "Model/spModel.h"
#include "Module/library.h"
#include "Module/lua.h"
#include "Plugin/notification/localNotification.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Model {

using rules = scheduleRules;

nlohmann::ordered_json toJson(const schedule& s) {
    nlohmann::ordered_json j = {
        {"datetime", s.datetime}, {"type", s.type}, {"alert", s.alert}, {"set", s.set}, {"defend", s.defend}};
    if (s.done) j["done"] = true;
    return j;
}

std::optional<schedule> scheduleFromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto at = saveFile::number(j, "datetime");
    const auto type = saveFile::text(j, "type");
    // Whole seconds well inside the range, so every sum of the planning stays exact.
    if (!at || *at != std::floor(*at) || std::fabs(*at) > 1e15 || !type) return std::nullopt;
    schedule s;
    s.datetime = static_cast<int64_t>(*at);
    s.type = *type;
    s.alert = saveFile::text(j, "alert").value_or("");
    s.set = saveFile::boolean(j, "set").value_or(false);
    s.defend = saveFile::boolean(j, "defend").value_or(false);
    s.done = saveFile::boolean(j, "done").value_or(false);
    return s;
}

std::vector<schedule>& scoreModel::getSchedule() {
    if (scheduleLoaded_) return schedule_;
    scheduleLoaded_ = true;
    schedule_.clear();
    auto saved = saveFile::read(app_, rules::file);
    if (!saved) return schedule_;
    if (!saved->is_array()) {
        saveFile::reject(app_, rules::file, "not a list of visits");
        return schedule_;
    }
    size_t dropped = 0;
    for (const auto& e : *saved) {
        if (auto s = scheduleFromJson(e)) schedule_.push_back(std::move(*s));
        else ++dropped;
    }
    if (dropped > 0) app_.print({"schedule entries unreadable, dropped", static_cast<long long>(dropped)});
    // Settled earliest first, whatever order the file was left in.
    std::stable_sort(schedule_.begin(), schedule_.end(),
                     [](const schedule& a, const schedule& b) { return a.datetime < b.datetime; });
    // The planning never keeps more than five ahead; a longer list is none the game wrote, and
    // settling and rewriting all of it at every plan would cost without bound.
    if (schedule_.size() > static_cast<size_t>(rules::planned)) {
        app_.print({"schedule: visits beyond the planned ones dropped",
                    static_cast<unsigned long>(schedule_.size() - rules::planned)});
        schedule_.erase(schedule_.begin() + rules::planned, schedule_.end());
    }
    return schedule_;
}

void scoreModel::saveSchedule() {
    if (!scheduleLoaded_) return;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& s : schedule_) list.push_back(toJson(s));
    saveFile::write(app_, rules::file, list);
}

void scoreModel::setSchedule() {
    const int64_t now = app_.engine().clock.wallEpoch();
    const int teasers = sp_.getNumber();
    auto& list = getSchedule();

    // Purge what has passed and what was brought into the game.
    const bool wasEmpty = list.empty();
    std::optional<int64_t> latestKept, latestRemoved;
    std::vector<schedule> kept;
    for (auto& s : list) {
        if (s.datetime < now || s.done) {
            latestRemoved = std::max(latestRemoved.value_or(s.datetime), s.datetime);
        } else {
            latestKept = std::max(latestKept.value_or(s.datetime), s.datetime);
            kept.push_back(std::move(s));
        }
    }
    list = std::move(kept);

    // Top up after the last kept visit. With none kept the two-hour grid goes on from the
    // latest removed one, but only its slots after now: a visit planned in the past would be
    // settled at the next return as if it had happened while the game was closed.
    int64_t base = now;
    if (latestKept) {
        base = *latestKept;
    } else if (!wasEmpty && latestRemoved) {
        base = *latestRemoved;
        if (base < now) base += (now - base) / rules::spacingSeconds * rules::spacingSeconds;
    }
    const int missing = rules::planned - static_cast<int>(list.size());
    for (int i = 1; i <= missing; ++i) {
        schedule s;
        s.datetime = base + rules::spacingSeconds * i;
        list.push_back(std::move(s));
    }

    // Texts and cover: the first visits, as many as teasers are held, are covered.
    int enemies = 0;
    for (auto& s : list) {
        s.defend = false;
        if (s.type == "enemy") {
            ++enemies;
            s.alert = rules::enemyAlert;
            s.defend = enemies <= teasers;
        } else if (s.type == "friend1") {
            s.alert = rules::friend1Alert;
        } else if (s.type == "friend2") {
            s.alert = rules::friend2Alert;
        }
    }

    // A notification for each new visit, at the visit's own second (never sooner than 1 s from
    // now); those planned before keep theirs.
    const double exactNow = app_.engine().clock.wallSeconds();
    {
        // One write of the notification record for the whole planning, before the schedule's.
        const auto once = notification_.service().batch();
        for (auto& s : list) {
            if (s.set) continue;
            s.set = true;
            const double ahead = std::max(rules::minNotificationSeconds, static_cast<double>(s.datetime) - exactNow);
            notification_.schedule(ahead, {{"alert", s.alert}});
        }
    }
    saveSchedule();
}

void scoreModel::later(double ms, std::function<void()> fn) {
    auto& timers = app_.engine().timers;
    std::erase_if(visitTimers_, [&timers](engine::TimerId id) { return !timers.active(id); });
    visitTimers_.push_back(timers.after(ms, [fn = std::move(fn)](engine::TimerEvent&) { fn(); }));
}

void scoreModel::openApplication() {
    getSchedule();
    get(); // the screens see the saved score from the start
    // The time away earns nothing; the rate is only brought up to date.
    if (app_.require<Module::library>().checkDocument(file).value_or(false)) getAutoIncrementRate();

    const int64_t now = app_.engine().clock.wallEpoch();
    const int64_t windowStart = now - rules::recentSeconds;
    int used = 0;
    double lost = 0;
    // By position: a listener of the events below may even plan anew.
    for (size_t i = 0; i < schedule_.size(); ++i) {
        const int64_t at = schedule_[i].datetime;
        const std::string type = schedule_[i].type;
        if (type == "enemy") {
            const int held = sp_.getNumber();
            if (at < now && held > 0) {
                sp_.reductionNumber();
                ++used;
                addEnemy();
                spCound();
            } else if (held == 0 && at < windowStart) {
                const double s = get();
                const double loss = s - s * rules::kept;
                add(-loss);
                lost += loss;
                addEnemy();
                atackEnemy(loss);
            } else if (held == 0 && at > windowStart && at < now) {
                if (i < schedule_.size()) schedule_[i].done = true;
                later(rules::showDelayMs, [this] {
                    app_.require<enemyModel>(); // it brings the visitor in on this event
                    dispatchEvent(Event("score-showEnemy", {{"id", 1}}));
                });
            }
        } else if ((type == "friend1" || type == "friend2") && at > windowStart && at < now) {
            if (i < schedule_.size()) schedule_[i].done = true;
            const int id = type == "friend1" ? 2 : 1;
            later(rules::showDelayMs, [this, id] {
                app_.require<friendModel>();
                dispatchEvent(Event("score-showFriend", {{"id", id}}));
            });
        }
    }

    std::string message;
    if (used > 0) message = "いたずら猫が" + std::to_string(used) + "匹 ねこじゃらしで遊んで帰ったよ！";
    // Only whole cats are worth telling: a fifth of almost nothing is no news.
    const double wholeLost = std::floor(lost);
    if (wholeLost >= 1) {
        if (!message.empty()) message += "\n";
        message += "いたずら猫が" + lua::tostring(wholeLost) + "匹 のねこを連れ去ったよ";
    }
    if (!message.empty())
        later(rules::alertDelayMs, [this, message] {
            app_.engine().showAlert({rules::alertTitle, message, {"OK"}, [](int) {}});
        });

    setSchedule();
}

} // namespace Model
