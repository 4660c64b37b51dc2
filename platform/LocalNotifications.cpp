/*
 * Plans notifications by wall-clock time and moves the due ones from planned_ to shown_, writing
 * both lists to a JSON record. planned_ is kept sorted by fireAt, so nextDue() and sweep() need
 * only look at its front. Start-up, update() and a return to the foreground all go through
 * sweep(), but only update() in the foreground runs the onDue callback. When the record exists but
 * can't be read, held_ keeps save() from replacing it.
 */
#include "platform/LocalNotifications.h"
#include "engine/Files.h"
#include "engine/data/Json.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

namespace fs = std::filesystem;

namespace {

nlohmann::json toJson(const LocalNotification& n) {
    nlohmann::json j = {{"id", n.id}, {"text", n.text}, {"fireAt", n.fireAt}, {"payload", n.payload}};
    if (!n.shown.empty()) j["shown"] = n.shown;
    return j;
}

// A record entry as we wrote it, or nothing for anything else.
std::optional<LocalNotification> fromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto id = j.find("id");
    auto text = j.find("text");
    auto fireAt = j.find("fireAt");
    if (id == j.end() || !id->is_number_unsigned() || id->get<NotificationId>() == 0) return std::nullopt;
    if (text == j.end() || !text->is_string()) return std::nullopt;
    if (fireAt == j.end() || !fireAt->is_number() || !std::isfinite(fireAt->get<double>())) return std::nullopt;
    LocalNotification n;
    n.id = id->get<NotificationId>();
    n.text = text->get<std::string>();
    n.fireAt = fireAt->get<double>();
    if (auto p = j.find("payload"); p != j.end()) n.payload = *p;
    if (auto s = j.find("shown"); s != j.end() && s->is_string()) n.shown = s->get<std::string>();
    return n;
}

} // namespace

LocalNotifications::LocalNotifications(LocalNotificationsSetup setup) : setup_(std::move(setup)) {
    load();
    // Whatever fell due while the app was not running was the system's to show.
    sweep(false);
}

double LocalNotifications::now() const {
    if (setup_.wallNow) return setup_.wallNow();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void LocalNotifications::say(const std::string& line) const {
    if (setup_.log) setup_.log(line);
}

NotificationId LocalNotifications::schedule(const std::string& text, double delaySeconds, nlohmann::json payload) {
    // NaN or infinity would upset the order of planned_, so they count as no delay, as does a
    // negative value; such a notification is due at once.
    if (!std::isfinite(delaySeconds) || delaySeconds < 0) delaySeconds = 0;
    LocalNotification n;
    n.id = next_++;
    n.text = text;
    n.fireAt = now() + delaySeconds;
    n.payload = payload.is_null() ? nlohmann::json::object() : std::move(payload);
    // Earliest first; one planned for the same moment as another comes after it.
    auto at = std::upper_bound(planned_.begin(), planned_.end(), n.fireAt,
                               [](double t, const LocalNotification& p) { return t < p.fireAt; });
    const NotificationId id = n.id;
    planned_.insert(at, std::move(n));
    save();
    return id;
}

// False for an id that is unknown, already shown or already cancelled; the record isn't rewritten
// then.
bool LocalNotifications::cancel(NotificationId id) {
    auto it = std::find_if(planned_.begin(), planned_.end(), [id](const LocalNotification& n) { return n.id == id; });
    if (it == planned_.end()) return false;
    planned_.erase(it);
    save();
    return true;
}

void LocalNotifications::cancelAll() {
    if (planned_.empty()) return;
    planned_.clear();
    save();
}

std::optional<double> LocalNotifications::nextDue() const {
    if (planned_.empty()) return std::nullopt;
    return planned_.front().fireAt;
}

void LocalNotifications::update() { sweep(foreground_); }

void LocalNotifications::setForeground(bool foreground) {
    // What fell due in the background is swept as "away" before the flag changes; otherwise the
    // next update() would report it through onDue. A repeated true sweeps nothing here.
    if (foreground && !foreground_) sweep(false);
    foreground_ = foreground;
}

void LocalNotifications::sweep(bool report) {
    // Slack lets a notification go slightly early: at time 100 with a slack of 0.5, one planned
    // for 100.4 is due and one for 100.6 waits. A negative slack counts as 0.
    const double t = now() + std::max(0.0, setup_.dueSlackSeconds);
    std::vector<LocalNotification> due;
    while (!planned_.empty() && planned_.front().fireAt <= t) {
        due.push_back(std::move(planned_.front()));
        planned_.erase(planned_.begin());
    }
    if (due.empty()) return;
    for (auto& n : due) {
        n.shown = report ? "foreground" : "away";
        say("local notification shown (" + n.shown + "): " + n.text);
        shown_.push_back(n);
    }
    while (shown_.size() > setup_.keepShown) shown_.pop_front();
    // Written even in a batch: if the run ended before a later save, the record would still list
    // these as planned, and the next start would take them as due once more.
    save(true);
    // The record is in place first: a callback may plan or cancel at will.
    if (report && onDue)
        for (const auto& n : due) onDue(n);
}

fs::path LocalNotifications::root() const { return setup_.within.empty() ? setup_.folder : setup_.within; }

std::string LocalNotifications::relativePath() const {
    return recordPath().lexically_normal().lexically_relative(root().lexically_normal()).string();
}

void LocalNotifications::load() {
    using engine::files::State;
    const auto file = engine::files::read(root(), relativePath());
    if (file.state == State::Missing) return;
    if (file.state == State::Unreadable) {
        // Perhaps only for now: what was planned stays where it is, and nothing replaces it.
        held_ = true;
        say("local notification record can't be read: left as it is, not saved this run");
        return;
    }
    // File is the only state whose text is parsed; any other that gets here becomes a discarded
    // value and is kept aside below.
    auto j = file.state == State::File ? engine::parseJson<nlohmann::json>(file.text)
                                       : nlohmann::json(nlohmann::json::value_t::discarded);
    // value() throws on anything but an object, so that is tested first. A missing list passes as
    // empty; one of another type makes the whole record unusable.
    const bool shaped = !j.is_discarded() && j.is_object() && j.value("planned", nlohmann::json::array()).is_array() &&
                        j.value("shown", nlohmann::json::array()).is_array();
    if (!shaped) {
        // Kept aside, not overwritten: someone may want to know what was planned.
        const std::string aside =
            engine::files::keepAside(root(), relativePath(), static_cast<long long>(std::floor(now())));
        say("local notification record unreadable, starting empty: " + fs::path(aside).filename().string());
        return;
    }
    NotificationId highest = 0;
    for (const auto& e : j.value("planned", nlohmann::json::array()))
        if (auto n = fromJson(e)) {
            highest = std::max(highest, n->id);
            n->shown.clear();
            planned_.push_back(std::move(*n));
        }
    for (const auto& e : j.value("shown", nlohmann::json::array()))
        if (auto n = fromJson(e)) {
            highest = std::max(highest, n->id);
            shown_.push_back(std::move(*n));
        }
    // Stable, so entries for the same moment keep the record's order, which is the order
    // schedule() gave them.
    std::stable_sort(planned_.begin(), planned_.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return a.fireAt < b.fireAt; });
    while (shown_.size() > setup_.keepShown) shown_.pop_front();
    // Ids already given out must not return: entries 3 and 7 give 8, and a stored "next" of 12
    // raises that to 12, which covers ids cancelled or no longer kept.
    next_ = highest + 1;
    if (auto n = j.find("next"); n != j.end() && n->is_number_unsigned())
        next_ = std::max(next_, n->get<NotificationId>());
}

bool LocalNotifications::save(bool evenInBatch) {
    // In a batch this only marks the record as unsaved; true then means put off, not written.
    if (holding_ > 0 && !evenInBatch) {
        unsaved_ = true;
        return true;
    }
    unsaved_ = false;
    nlohmann::json j = {{"next", next_}, {"planned", nlohmann::json::array()}, {"shown", nlohmann::json::array()}};
    for (const auto& n : planned_) j["planned"].push_back(toJson(n));
    for (const auto& n : shown_) j["shown"].push_back(toJson(n));
    if (held_) return false;
    // The record's folders, one level at a time, each inside the root.
    const fs::path rel = relativePath();
    fs::path dir;
    // dir grows by one part a round, so for a/b/record the calls are for a, then a/b.
    for (const auto& part : rel.parent_path()) engine::files::makeFolder(root(), (dir /= part).string());
    engine::files::WriteSetup write;
    write.mode = 0600;
    write.asideEpoch = static_cast<long long>(std::floor(now()));
    const bool ok =
        engine::files::write(root(), rel.string(), engine::dumpJson(j), write) == engine::files::WriteResult::Written;
    if (!ok) say("local notification record not written: " + setup_.fileName);
    return ok;
}

} // namespace platform
