/*
 * Turns a change of screen into a list of slot names with positions and hands it to the
 * dispatcher, Plugin::ads. The four screen calls share one path: clear the old slots, check the
 * tutorial step, then show the new ones in list order. A counted placement also advances a counter
 * that now and then starts a short timer for a full-screen ad. The ids of those timers are kept so
 * that the destructor can cancel them.
 */
#include "View/ads.h"

#include "App.h"
#include "Model/tutorialModel.h"
#include "Plugin/ads.h"
#include "engine/Engine.h"

namespace View {

namespace {

using ojson = nlohmann::ordered_json;

ojson rect(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

} // namespace

ads::ads(App& app) : app_(app) { app_.require<Plugin::ads>(); }

ads::~ads() {
    // The timer callbacks hold this object's raw pointer, so none may outlive it.
    for (engine::TimerId t : timers_) app_.engine().timers.cancel(t);
}

const std::vector<std::string>& ads::allSlots() {
    static const std::vector<std::string> slots = {
        "icon_top_center",  "icon_top_left",      "icon_middle_left",  "icon_middle_right",
        "icon_bottom_left", "icon_bottom_center", "icon_bottom_right", "footer",
        "footer_idol",      "footer_shop",        "footer_status",     "zunabi",
        "icon_footer1",     "icon_footer2",       "icon_footer3",      "icon_footer4"};
    return slots;
}

// Places follow the actual screen: at H = 960 the footer icons' top edge is at 960 - 223 = 737.
// The 63 in the centred slots is half an icon's 126.
std::vector<ads::Slot> ads::gameSlots() const {
    const double W = app_.g.W, H = app_.g.H;
    const double icon = 126;
    std::vector<Slot> s = {
        {"icon_footer1", rect(27, H - 223, icon, icon)},
        {"icon_footer2", rect(180, H - 223, icon, icon)},
        {"icon_footer3", rect(333, H - 223, icon, icon)},
        {"icon_footer4", rect(486, H - 223, icon, icon)},
        // The maker's other product; the service named here is ignored (the server's table routes).
        {"zunabi", {{"x", 125}, {"y", 142}, {"width", 180}, {"height", 150}, {"service", "vorel"}}},
        {"footer", {{"x", 0}, {"y", H - 203}}}, // its service gives the size
        {"icon_top_center", rect(W / 2 - 63, 110, icon, icon)},
        {"icon_top_left", rect(W - icon, 110, icon, icon)}, // at the right edge, as its numbers say
        {"icon_middle_left", rect(0, 286, icon, icon)},
        {"icon_middle_right", rect(W - icon, 286, icon, icon)},
        {"icon_bottom_left", rect(0, 470, icon, icon)},
        {"icon_bottom_center", rect(W / 2 - 63, 470, icon, icon)},
        {"icon_bottom_right", rect(W - icon, 470, icon, icon)},
    };
    return s;
}

ads::Slot ads::footer(const std::string& ads_type) const { return {ads_type, rect(0, app_.g.H - 203, app_.g.W, 100)}; }

bool ads::finished() const { return app_.require<Model::tutorialModel>().get() == lastStep; }

void ads::place(const std::vector<Slot>& slots, bool counted) {
    // Runs before the tutorial check, so a call made too early still clears the slots and leaves
    // showed_ false.
    remove();
    if (!finished()) return;
    auto& dispatcher = app_.require<Plugin::ads>();
    for (const auto& s : slots) dispatcher.show(s.ads_type, s.option);
    showed_ = true;
    if (counted) countUpInterstitail();
}

void ads::live() { place(gameSlots(), true); }
void ads::idol() { place({footer("footer_idol")}, true); }
void ads::shop() { place({footer("footer_shop")}, true); }
void ads::status() { place({footer("footer_status")}, false); }

void ads::remove() {
    showed_ = false;
    auto& dispatcher = app_.require<Plugin::ads>();
    for (const auto& slot : allSlots()) dispatcher.remove(slot);
}

void ads::interstitial() { app_.require<Plugin::ads>().show("interstitial"); }

void ads::countUpInterstitail() {
    ++count_;
    if (count_ % interstitialEvery != interstitialAt) return;
    // Not cancelled by remove: the counted interstitial comes whatever the screen does meanwhile.
    auto id = std::make_shared<engine::TimerId>(0);
    *id = app_.engine().timers.after(interstitialDelayMs, [this, id](engine::TimerEvent&) {
        // The callback needs its own id, which exists only once after() has returned; the shared
        // cell carries it in. Dropping it here keeps spent ids out of timers_.
        std::erase(timers_, *id);
        interstitial();
    });
    timers_.push_back(*id);
}

} // namespace View
