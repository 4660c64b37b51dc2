/*
 * Turns the platform service's planned notifications into engine events with a single engine timer
 * set for the earliest due time. Scheduling, cancelling and coming back to the foreground end in
 * arm, which replaces that timer. When it fires, due lets the service update and arms again for
 * the next one; what the service reports through onDue is dispatched as an event.
 */
#include "Plugin/notification/localNotification.h"

#include "App.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Plugin {

namespace {

platform::LocalNotificationsSetup setup(App& app) {
    platform::LocalNotificationsSetup s;
    s.folder = app.engine().folders.documents / localNotification::folder;
    s.within = app.engine().folders.documents;
    engine::Clock& clock = app.engine().clock;
    // The callbacks refer to the app and its clock, so the App must outlive the service.
    s.wallNow = [&clock] { return clock.wallSeconds(); };
    s.log = [&app](const std::string& line) { app.print({line}); };
    return s;
}

} // namespace

localNotification::localNotification(App& app) : app_(app), service_(setup(app)) {
    service_.onDue = [this](const platform::LocalNotification& n) {
        Event ev("localNotification");
        ev["id"] = n.id;
        ev["alert"] = n.text;
        ev["payload"] = nlohmann::ordered_json(n.payload);
        dispatchEvent(ev);
    };
    system_ = std::make_shared<std::function<void(const engine::SystemEvent&)>>([this](const engine::SystemEvent& e) {
        if (e.type == "applicationSuspend" || e.type == "applicationExit") {
            service_.setForeground(false);
            // No timer stays behind in the background; arm works out the remaining time afresh on
            // the way back.
            app_.engine().timers.cancel(timer_);
            timer_ = 0;
        } else if (e.type == "applicationResume" || e.type == "applicationStart") {
            service_.setForeground(true); // what fell due while away was the system's to show
            arm();
        }
    });
    app_.engine().runtime.addSystem(system_);
    // The listener hears just later changes, so a game already suspended or ended at construction
    // is taken into account here.
    if (app_.engine().suspended() || app_.engine().exited()) service_.setForeground(false);
    arm();
}

localNotification::~localNotification() {
    // The listener and the timer's callback capture this, so neither may remain after destruction.
    app_.engine().runtime.removeSystem(system_);
    app_.engine().timers.cancel(timer_);
}

platform::NotificationId localNotification::schedule(std::optional<double> seconds,
                                                     const nlohmann::ordered_json& options) {
    if (!seconds) throw std::logic_error("ERR : Not Found sec!");
    // Options that are no object, or an alert that is no string, give an empty text instead of an
    // error.
    std::string text;
    if (options.is_object())
        if (auto it = options.find("alert"); it != options.end() && it->is_string()) text = it->get<std::string>();
    const auto id =
        service_.schedule(text, *seconds, options.is_object() ? nlohmann::json(options) : nlohmann::json::object());
    arm();
    return id;
}

bool localNotification::cancel(platform::NotificationId id) {
    const bool done = service_.cancel(id);
    // Arming again also does no harm when nothing was cancelled: the timer is set for the same due
    // time.
    arm();
    return done;
}

void localNotification::cancelAll() {
    service_.cancelAll();
    arm();
}

void localNotification::arm() {
    auto& timers = app_.engine().timers;
    timers.cancel(timer_);
    timer_ = 0;
    const auto next = service_.nextDue();
    if (!next || !service_.foreground()) return;
    // Engine time runs with the wall clock while the game is in the foreground.
    const double ms = std::max(1.0, std::ceil((*next - service_.now()) * 1000));
    // The wait is rounded up so that the timer does not fire early: 2.0004 s left become 2001 ms,
    // and an overdue notification waits 1 ms.
    timer_ = timers.after(ms, [this](engine::TimerEvent&) {
        // Cleared first, so that arm, reached through due, does not cancel the id of a timer that
        // has already fired.
        timer_ = 0;
        due();
    });
}

void localNotification::due() {
    service_.update();
    arm();
}

} // namespace Plugin
