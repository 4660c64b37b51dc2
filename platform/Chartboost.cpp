/*
 * Plays a second ad network on the desktop, with sessions and one panel at a time. cache and show
 * go through after(), which delays them by one load, unless the kind is cached already; display()
 * then puts the panel up and close() takes it down, both reporting to the listener.
 */
#include "platform/Chartboost.h"

namespace platform {

DesktopChartboost::DesktopChartboost(engine::Engine& engine, FakeAdNetworkSetup setup)
    : engine_(engine), setup_(setup) {}

DesktopChartboost::~DesktopChartboost() {
    for (engine::TimerId t : timers_) engine_.timers.cancel(t);
}

void DesktopChartboost::init(const std::string&, const std::string&, AdNetworkListener listener) {
    listener_ = std::move(listener);
}

void DesktopChartboost::startSession(const std::string& appID, const std::string& appSignature) {
    session_ = !appID.empty() && !appSignature.empty();
}

void DesktopChartboost::send(const std::string& response, const std::string& kind) {
    AdNetworkEvent e{"chartboost", {{"response", response}, {"type", kind}}};
    if (response == "failed") e.fields["info"] = session_ ? "no fill" : "no session";
    if (listener_) listener_(e);
}

void DesktopChartboost::after(std::function<void()> fn) {
    // The shared cell lets the callback find its own id, which exists only after the timer is
    // made.
    auto id = std::make_shared<engine::TimerId>(0);
    *id = engine_.timers.after(setup_.loadMs, [this, id, fn = std::move(fn)](engine::TimerEvent&) {
        std::erase(timers_, *id);
        fn();
    });
    timers_.push_back(*id);
}

void DesktopChartboost::cache(const std::string& kind) {
    after([this, kind] {
        // Session and fill are checked when the load ends, so a session opened during the wait
        // still counts.
        if (!setup_.fill || !session_) return send("failed", kind);
        cached_.insert(kind);
        send("cached", kind);
    });
}

void DesktopChartboost::show(const std::string& kind) {
    if (!setup_.fill || !session_) return after([this, kind] { send("failed", kind); });
    if (cached_.erase(kind)) return display(kind);
    // This load doesn't pass through cached_, so no "cached" event is sent.
    after([this, kind] { display(kind); }); // not cached yet: it loads first
}

void DesktopChartboost::display(const std::string& kind) {
    if (panel()) return send("failed", kind); // one impression at a time
    send("willDisplay", kind);
    showing_ = kind;
    if (kind == "rewardedVideo") {
        panel_ =
            adcards::countdown(engine_, "Chartboost", setup_.videoSeconds, [this](bool watched) { close(watched); });
    } else {
        panel_ = adcards::fullScreen(engine_, "Chartboost", kind == "moreApps" ? "おすすめアプリ" : "全画面広告",
                                     [this] { close(false); });
    }
    send("didDisplay", kind);
}

void DesktopChartboost::close(bool rewarded) {
    auto p = panel();
    if (!p) return;
    // The panel goes down before the events, so panel() is already empty when the listener hears
    // them. A second close finds no panel and sends nothing.
    p->removeSelf();
    panel_.reset();
    if (rewarded) send("reward", showing_);
    send("closed", showing_);
}

// Closing from the game earns no reward; a running countdown notices the removed panel at its next
// tick and stops.
void DesktopChartboost::closeImpression() { close(false); }

} // namespace platform
