/*
 * Plays an ad network on the desktop: a load waits on an engine timer, then marks its kind as
 * loaded, and a show uses that mark up and puts a card on the stage. Each step is reported to the
 * listener given to init; until then events are dropped.
 */
#include "platform/AdMob.h"

namespace platform {

DesktopAdMob::DesktopAdMob(engine::Engine& engine, FakeAdNetworkSetup setup) : engine_(engine), setup_(setup) {}

DesktopAdMob::~DesktopAdMob() {
    // The waiting callbacks hold this, so none may fire after the object is gone.
    for (engine::TimerId t : loads_) engine_.timers.cancel(t);
}

void DesktopAdMob::init(const std::string&, const std::string&, AdNetworkListener listener) {
    listener_ = std::move(listener);
}

void DesktopAdMob::send(const std::string& phase, const std::string& kind, bool error) {
    AdNetworkEvent e{"adsRequest", {{"provider", provider}, {"phase", phase}, {"type", kind}, {"isError", error}}};
    if (error) e.fields["response"] = "no fill";
    if (listener_) listener_(e);
}

void DesktopAdMob::load(const std::string& kind, const AdMobParams&) {
    // The callback needs its own timer's id to leave loads_, but the id is known only once after()
    // returns; the shared cell carries it in.
    auto id = std::make_shared<engine::TimerId>(0);
    *id = engine_.timers.after(setup_.loadMs, [this, kind, id](engine::TimerEvent&) {
        std::erase(loads_, *id);
        if (!setup_.fill) {
            send("failed", kind, true);
            return;
        }
        loaded_.insert(kind);
        send("loaded", kind);
    });
    loads_.push_back(*id);
}

void DesktopAdMob::show(const std::string& kind, const AdMobParams& params) {
    if (!loaded_.erase(kind)) return; // nothing loaded of that kind: a real network shows nothing
    if (kind == "banner") {
        if (auto old = banner_.lock()) old->removeSelf();
        banner_ =
            adcards::banner(engine_, params.x, params.y, engine_.contentWidth(), bannerHeight, "AdMob バナー", "広告");
    } else {
        if (auto old = interstitial_.lock()) old->removeSelf();
        interstitial_ = adcards::fullScreen(engine_, "AdMob", "全画面広告", [this] {
            // The card is gone before the listener hears "closed".
            if (auto card = interstitial_.lock()) card->removeSelf();
            send("closed", "interstitial");
        });
    }
    send("shown", kind);
}

void DesktopAdMob::hide() {
    if (auto b = banner_.lock()) b->removeSelf();
    if (auto i = interstitial_.lock()) i->removeSelf();
}

} // namespace platform
