/*
 * Keeps the score, its running totals and the timed multipliers in memory and mirrors them to one
 * JSON file. Public calls load that file on first need, so later changes build on the saved
 * values. Earnings, deductions and production ticks all end in set, which keeps the best score and
 * tells the listeners. Changes mark the ledger dirty; the repeating save check, the deductions and
 * the system events turn that into writes. The multipliers are applied when a tap or tick is
 * computed and are never folded into the stored rate.
 */
#include "Model/scoreModel.h"

#include "App.h"
#include "Model/charaModel.h"
#include "Model/saveFile.h"
#include "Model/spModel.h"
#include "Model/stageModel.h"
#include "Plugin/notification/localNotification.h"
#include "engine/Engine.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace Model {

namespace {

// The text is 19 characters, such as "2024-01-31 09:05:00", so it fits the buffer with its
// terminator. localtime_r fills the caller's struct rather than a shared static one.
std::string localDateTime(int64_t epoch) {
    const std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// A statistic as the file holds it: a finite number of 0 or more, else nothing.
std::optional<double> statistic(const nlohmann::ordered_json& saved, const char* key) {
    // A negative value counts as absent, so the caller's value_or keeps what it already has.
    auto v = saveFile::number(saved, key);
    if (v && *v < 0) return std::nullopt;
    return v;
}

} // namespace

scoreModel::scoreModel(App& app)
    : app_(app), chara_(app.require<charaModel>()), stage_(app.require<stageModel>()), sp_(app.require<spModel>()),
      notification_(app.require<Plugin::localNotification>()) {
    // A crash between two suspends must not cost the player more than half a minute of play.
    autosaveTimer_ = app_.engine().timers.after(
        autosaveMs,
        [this](engine::TimerEvent&) {
            if (dirty_) saveForFile();
        },
        0);
}

// The callbacks capture this, so no timer may outlive the model, the settlement's pending ones
// included.
scoreModel::~scoreModel() {
    auto& timers = app_.engine().timers;
    timers.cancel(tickTimer_);
    timers.cancel(bonusTimer_);
    timers.cancel(autosaveTimer_);
    for (auto id : visitTimers_) timers.cancel(id);
}

// --- the score ---

std::optional<double> scoreModel::getFromFile() {
    // The shape is settled before any statistic is touched, so a rejected file leaves them all at
    // their defaults. An object without a "score" is still accepted: its statistics are taken,
    // nothing is returned, and load starts the score at 0.
    auto saved = saveFile::read(app_, file);
    if (!saved) return std::nullopt;
    bool shaped = saved->is_object();
    std::optional<double> score;
    if (shaped) {
        score = saveFile::number(*saved, "score");
        // A score that is there but unreadable means the file is not ours to trust.
        if (saved->contains("score") && (!score || *score < 0)) shaped = false;
    }
    if (!shaped) {
        saveFile::reject(app_, file, "not a score record");
        return std::nullopt;
    }
    if (auto v = saveFile::text(*saved, "startedDate")) stats_.startedDate = *v;
    stats_.totalScore = statistic(*saved, "totalScore").value_or(stats_.totalScore);
    stats_.maxScore = statistic(*saved, "maxScore").value_or(stats_.maxScore);
    stats_.totalTap = statistic(*saved, "totalTap").value_or(stats_.totalTap);
    stats_.totalEnemy = statistic(*saved, "totalEnemy").value_or(stats_.totalEnemy);
    stats_.totalEnemyAtack = statistic(*saved, "totalEnemyAtack").value_or(stats_.totalEnemyAtack);
    stats_.totalRejectIdol = statistic(*saved, "totalRejectIdol").value_or(stats_.totalRejectIdol);
    stats_.spNum = statistic(*saved, "spNum").value_or(stats_.spNum);
    return score;
}

// The flag goes up before the reading, so the file is read once even when it is missing or
// rejected. A ledger without a start date gets the current time and is marked dirty, so the next
// save check writes it.
void scoreModel::load() {
    if (loaded_) return;
    loaded_ = true;
    score_ = getFromFile().value_or(0);
    if (stats_.startedDate.empty()) {
        stats_.startedDate = localDateTime(app_.engine().clock.wallEpoch());
        changed();
    }
}

double scoreModel::get() {
    load();
    return score_;
}

double scoreModel::current(const App& app) {
    const scoreModel* model = app.find<scoreModel>();
    return model ? model->score_ : 0;
}

// The score stops at 0 while the earned total ignores deductions: holding 100, add(-150) leaves 0
// and totalScore unchanged. The sum is checked too, since two finite numbers can overflow to
// infinity; then nothing changes.
void scoreModel::add(double amount) {
    if (!std::isfinite(amount)) return;
    double s = get() + amount;
    if (!std::isfinite(s)) return;
    if (s < 0) s = 0;
    if (amount > 0) {
        stats_.totalScore += amount;
        changed();
        send(setTotalEvent_, "score-setTotal", {{"totalScore", stats_.totalScore}});
    }
    set(s);
    // A price is deducted after the model that sold it wrote its file: write the score now, so a
    // crash can not leave the thing bought and the price refunded.
    if (amount < 0) saveForFile();
}

// A negative amount was already written inside add, so the second save does not ask for an
// immediate write.
void scoreModel::addAndSave(double amount) {
    add(amount);
    // A grant, once in a game's life: on disk before the tap that earned it is answered.
    saveForFile(amount >= 0);
}

// The best score is raised before any event goes out, so listeners never see a score above it.
// From a best of 9990, set(10020) dispatches "review-due"; reaching exactly 10000 does not, and
// the next higher score then does. "setScore" goes out even when the value is the same.
void scoreModel::set(double value) {
    if (!std::isfinite(value)) return;
    load();
    if (value < 0) value = 0;
    if (value != score_) changed();
    score_ = value;
    if (value > stats_.maxScore) {
        const double before = stats_.maxScore;
        stats_.maxScore = value;
        changed();
        setMaxScore();
        // Once: the best score never falls, so it passes the threshold only one time.
        if (stats_.maxScore > reviewThreshold && before <= reviewThreshold) dispatchEvent(Event("review-due"));
    }
    send(setScoreEvent_, "setScore", {{"score", score_}, {"maxScore", stats_.maxScore}});
}

// --- taps and the tick ---

void scoreModel::setTapScore() { tapPoint_ = stage_.getBackground().point; }

// Counts the tap but does not add the cats; the caller does that with the result. The tool is read
// again on each tap, so a changed tool counts at once: 5 cats per tap under a tap bonus of 3 give
// 15.
double scoreModel::getTapScore() {
    load();
    setTapScore();
    const double value = tapBonus_ ? tapPoint_ * tapBonus_->score : tapPoint_;
    stats_.totalTap += 1;
    changed();
    send(setTotalTapEvent_, "score-setTotalTap", {{"totalTap", stats_.totalTap}});
    return value;
}

// autoRate_ is cats per second, scaled to one tick: the initial 45 gives 45 * 333 / 1000 = 14.985,
// and an increment bonus of 2 makes it 29.97. Fractions are kept in the score.
std::pair<double, double> scoreModel::increment() {
    double amount = autoRate_ * tickMs / 1000;
    if (incrementBonus_) amount *= incrementBonus_->score;
    const double s = get() + amount;
    if (amount > 0) {
        stats_.totalScore += amount;
        changed();
        send(setTotalEvent_, "score-setTotal", {{"totalScore", stats_.totalScore}});
    }
    set(s);
    return {score_, amount};
}

void scoreModel::incrementStart() {
    auto& timers = app_.engine().timers;
    timers.cancel(tickTimer_); // one tick only, however often the scene shows
    tickTimer_ = timers.after(
        tickMs, [this](engine::TimerEvent&) { increment(); }, 0);
}

void scoreModel::incrementStop() {
    app_.engine().timers.cancel(tickTimer_);
    tickTimer_ = 0;
}

// The only place that refreshes the rate the tick uses. A running bonus is not in it, as increment
// multiplies by that itself.
double scoreModel::getAutoIncrementRate() {
    const double rate = chara_.getAutoIncrementPoint();
    autoRate_ = rate;
    dispatchEvent(Event("score-autoIncrementRate", {{"rate", rate}}));
    return rate;
}

// --- bonuses ---

void scoreModel::bonus(const std::optional<bonusOption>& option) {
    // Thrown before any state changes, so a running bonus is left as it was.
    if (!option) throw std::logic_error("ERR : Not Found option!");
    load();
    const double duration = std::isfinite(option->duration) && option->duration > 0 ? option->duration : 0;
    // A bonus that still runs ends with this one: its timer would cut the new one short.
    auto& timers = app_.engine().timers;
    timers.cancel(bonusTimer_);
    bonusTimer_ = 0;
    // A multiplier this option does not name stays from the earlier bonus and now runs until the
    // new timer fires.
    if (option->tap) tapBonus_ = multiplier{duration, *option->tap};
    double rate = getAutoIncrementRate();
    if (option->increment) {
        incrementBonus_ = multiplier{duration, *option->increment};
        // Only the event carries the multiplied rate; autoRate_ stays plain, otherwise the tick
        // would apply the bonus twice. A rate of 45 with an increment of 2 is announced as 90.
        rate = getAutoIncrementRate() * *option->increment;
    }
    bonusRunning_ = true;
    bonusTimer_ = timers.after(duration, [this](engine::TimerEvent&) {
        bonusTimer_ = 0;
        bonusFinish();
    });
    Event ev("score-bonus", {{"phase", "started"}});
    if (option->increment) ev["increment"] = *option->increment;
    ev["score"] = rate;
    ev["duration"] = duration / 1000;
    dispatchEvent(ev);
}

void scoreModel::bonus(const nlohmann::ordered_json& option) {
    // The empty option makes the other overload throw, so nothing below runs for a value that is
    // not an object.
    if (!option.is_object()) bonus(std::optional<bonusOption>());
    bonusOption o;
    o.tap = saveFile::number(option, "tap");
    o.increment = saveFile::number(option, "increment");
    o.duration = saveFile::number(option, "duration").value_or(0);
    bonus(std::optional<bonusOption>(o));
}

// Also ends a bonus early, hence the cancel. Both multipliers go together, and the event reports
// the plain rate.
void scoreModel::bonusFinish() {
    app_.engine().timers.cancel(bonusTimer_);
    bonusTimer_ = 0;
    tapBonus_.reset();
    incrementBonus_.reset();
    bonusRunning_ = false;
    const double rate = getAutoIncrementRate();
    dispatchEvent(Event("score-bonus", {{"phase", "finished"}, {"score", rate}}));
}

// The duration is the bonus's full length, not the time left. getFromFile does not read this
// record back.
nlohmann::ordered_json scoreModel::bonusRecord() const {
    nlohmann::ordered_json b = nlohmann::ordered_json::object();
    if (tapBonus_) b["tap"] = {{"duration", tapBonus_->duration}, {"score", tapBonus_->score}};
    if (incrementBonus_) b["increment"] = {{"duration", incrementBonus_->duration}, {"score", incrementBonus_->score}};
    return b;
}

// --- visitors ---

void scoreModel::addEnemy() {
    load();
    stats_.totalEnemy += 1;
    changed();
    setTotalEnemy();
}

// An unusable count becomes 0, but the visit still counts. The score is not touched here:
// openApplication has already deducted the loss through add.
void scoreModel::atackEnemy(double cats) {
    load();
    if (!std::isfinite(cats) || cats < 0) cats = 0;
    stats_.totalEnemyAtack += 1;
    stats_.totalRejectIdol += cats;
    changed();
    setTotalEnemyAtack();
    setTotalRejectIdol();
}

void scoreModel::spCound() {
    load();
    stats_.spNum += 1;
    changed();
    setTotalSpNum();
}

const scoreStats& scoreModel::statistics() {
    load();
    return stats_;
}

// --- the file ---

void scoreModel::saveForFile(bool atOnce) {
    load(); // never write over a file that was not read yet
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["score"] = score_;
    j["date"] = app_.engine().clock.wallEpoch();
    j["bonus"] = bonusRecord();
    j["startedDate"] = stats_.startedDate;
    j["totalScore"] = stats_.totalScore;
    j["maxScore"] = stats_.maxScore;
    j["totalTap"] = stats_.totalTap;
    j["totalEnemy"] = stats_.totalEnemy;
    j["totalEnemyAtack"] = stats_.totalEnemyAtack;
    j["totalRejectIdol"] = stats_.totalRejectIdol;
    j["spNum"] = stats_.spNum;
    j["schedules"] = nlohmann::ordered_json::array();
    // Clean from here on; a write that does not land makes the next check try again.
    dirty_ = false;
    // dirty_ was cleared before the write, so a failure reported from within the call is not wiped
    // out, and changes made after the record was built mark it again.
    auto landed = [this](bool ok) {
        if (!ok) dirty_ = true;
    };
    if (atOnce) landed(saveFile::writeNow(app_, file, j));
    else saveFile::write(app_, file, j, landed);
}

// --- statistic events ---

void scoreModel::setMaxScore() { send(setMaxEvent_, "score-setMax", {{"maxScore", statistics().maxScore}}); }
// This and the setters below build a fresh event each time; the frequent events go through send
// instead.
void scoreModel::setTotalScore() { dispatchEvent(Event("score-setTotal", {{"totalScore", statistics().totalScore}})); }
void scoreModel::setStartedDate() {
    dispatchEvent(Event("score-setStartedDate", {{"startedDate", statistics().startedDate}}));
}
void scoreModel::setTotalTap() { dispatchEvent(Event("score-setTotalTap", {{"totalTap", statistics().totalTap}})); }
void scoreModel::setTotalEnemy() {
    dispatchEvent(Event("score-setTotalEnemy", {{"totalEnemy", statistics().totalEnemy}}));
}
void scoreModel::setTotalEnemyAtack() {
    const auto& s = statistics();
    dispatchEvent(
        Event("score-setTotalEnemyAtack", {{"totalEnemyAtack", s.totalEnemyAtack}, {"totalEnemy", s.totalEnemy}}));
}
void scoreModel::setTotalRejectIdol() {
    dispatchEvent(Event("score-setTotalRejectIdol", {{"totalRejectIdol", statistics().totalRejectIdol}}));
}
void scoreModel::setTotalSpNum() {
    dispatchEvent(Event("score-setTotalSpNum", {{"setTotalSpNum", statistics().spNum}}));
}

// --- system events ---

void scoreModel::onStart() { openApplication(); }
void scoreModel::onResume() { openApplication(); }

void scoreModel::onSuspend() {
    setSchedule();
    saveForFile();
}

void scoreModel::onExit() {
    setSchedule();
    saveForFile();
}

// --- events refilled in place ---

void scoreModel::send(refilled& slot, const char* name, std::initializer_list<std::pair<const char*, double>> fields) {
    // The slot's event is being dispatched right now, so refilling it would change it under the
    // listeners still to hear it.
    if (slot.out) {
        Event ev(name);
        for (const auto& [key, value] : fields) ev[key] = value;
        dispatchEvent(ev);
        return;
    }
    // Equal size plus every key found means the same set of fields, so the values can be replaced
    // in place. A missing key stops the refill and the event is rebuilt whole, which also covers
    // the first use.
    auto& f = slot.event.fields;
    // A listener may have changed the event it was handed; then it is built again.
    bool fits = slot.event.name == name && f.is_object() && f.size() == fields.size();
    for (const auto& [key, value] : fields) {
        if (!fits) break;
        auto it = f.find(key);
        if (it == f.end()) fits = false;
        else *it = value;
    }
    if (!fits) {
        slot.event = Event(name);
        for (const auto& [key, value] : fields) slot.event[key] = value;
    }
    // Clears the flag even when a listener throws; left set, it would make every later send build
    // a fresh event.
    struct Out {
        bool& out;
        ~Out() { out = false; }
    } guard{slot.out};
    slot.out = true;
    dispatchEvent(slot.event);
}

} // namespace Model
