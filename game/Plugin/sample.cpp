#include "Plugin/sample.h"

#include "App.h"
#include "Plugin/ads.h"

namespace Plugin {

sample::sample(App& app) : app_(app) {
    auto& a = app.require<ads>();
    a.init();

    // The rewarded video: the outcome comes back as an event of the dispatcher.
    listener_ = makeListener([this](Event& e) {
        if (e.name == "reward") ++rewards;
    });
    a.addEventListener(listener_);
    a.prepare("rewardedVideo");
    a.show("rewardedVideo");

    // A banner across the top: the services read x and y as its top-left corner.
    a.prepare("header");
    a.show("header", {{"x", 0}, {"y", 0}, {"width", app.g.W}, {"height", 100}});
    a.remove("header");

    a.prepare("interstitial");
    a.show("interstitial");
    a.remove("interstitial");
}

sample::~sample() { app_.require<ads>().removeEventListener(listener_); }

} // namespace Plugin
