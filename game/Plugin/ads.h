// The ad dispatcher (the game's global `ads`): callers name an ad slot and its rectangle; the
// game server's "ads/init.php" answer says which service serves which slot. It keeps the slots
// that are up (`showing_ads`), takes them down while a popup or a full-screen panel is up and
// brings them back, holds early shows back until the answer came (every 100 ms, 10 attempts per
// slot), and passes every event of every service on to its own listeners, with "hidden_wall"
// {result, share} once the answer came. A full-screen ad of any service that has closed is no
// longer up. It saves nothing.
//
// Services: the two outside networks (Plugin::chartboost, Plugin::admob) are its own; the
// web-view ads ("nend", "wallora") and the own network ("vorel") attach to it (attach). A slot
// routed to a service that can't serve it, or that isn't attached, is refused with a log line.
#pragma once

#include "Module/object.h"
#include "engine/Timers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

class App;

namespace Plugin {

class adService;
class admob;
class chartboost;

class ads : public Module::object {
public:
    static constexpr double retryMs = 100;           // a show before the answer, again after this
    static constexpr int retryLimit = 10;            // attempts per slot before the answer
    static constexpr double fullScreenRetryMs = 500; // a show while an own full-screen panel is up
    static constexpr double ownInterstitialMs = 800; // the own network's interstitial opens this late
    static constexpr double coverMs = 500;           // an outside interstitial keeps the others down (iOS)
    static constexpr size_t maxEntries = 256;        // rows of the answer read at most

    explicit ads(App& app);
    ~ads() override;

    // Asks the game server for the ad configuration (once).
    void init();
    // Shows a slot with its options ({x, y, width, height, direction}; routing ignores the rest).
    // A missing slot name is a programming error: "指定されたads_typeがありません".
    void show(const std::string& ads_type, const nlohmann::ordered_json& ads_option = nlohmann::ordered_json::object());
    // Takes a slot down, with every show of it still waiting.
    void remove(const std::string& ads_type);
    // Takes every slot up but except down and remembers it; display brings them back
    // ("rewardedVideo" never comes back).
    void hide(const std::string& except = "");
    void display(const std::string& except = "");
    void prepare(const std::string& ads_type);
    void reveal(const std::string& ads_type);
    void unreveal(const std::string& ads_type);
    // Every service's events come here and go on unchanged to the listeners.
    void eventHandler(Event& event);

    // The services that show pages plug in here, once each, when they are loaded.
    enum class PageService { webview, vorel };
    void attach(PageService which, adService& service);

    // The module's table `option`: {"service": slot to service key, "chartboost_appID",
    // "chartboost_appSignature", "nend_appID" (the AdMob application id)}.
    nlohmann::ordered_json option;
    nlohmann::ordered_json showing_ads = nlohmann::ordered_json::object(); // slot to its options
    bool showing_fads = false;                                             // an own full-screen panel is up

    // Stored from the answer; nothing reads them.
    nlohmann::ordered_json hidden_wall = true; // the answer's value as it came (null when absent)
    double ads_stage = 0, interstitial_stage = 0;
    std::string switch_ = "banner"; // the module field `switch` (the answer's "ads_switch")

    bool ready() const { return ready_; }
    const nlohmann::ordered_json& hiddenSet() const { return hidden_; }
    std::string serviceOf(const std::string& ads_type) const;
    int attempts(const std::string& ads_type) const; // shows tried before the answer

private:
    struct Retry {
        int count = 0;
        engine::TimerId timer = 0;
    };
    void onAnswer(const std::string& text);
    void readEntries(const nlohmann::ordered_json& list, nlohmann::ordered_json& webUrls,
                     nlohmann::ordered_json& ownUrls, nlohmann::ordered_json& admobTable);
    void startServices(const nlohmann::ordered_json& webUrls, const nlohmann::ordered_json& ownUrls,
                       const nlohmann::ordered_json& admobTable);
    void route(const std::string& ads_type, const nlohmann::ordered_json& ads_option);
    void onFullScreen(Event& event);
    // An outside network's full-screen ad ("interstitial", a video, "wall") that closed or
    // failed is no longer up: off showing_ads, so no hide/display pair shows it again.
    void outsideEnded(const std::string& service, const Event& event);
    // A later call for a slot; remove of the slot cancels it.
    void later(const std::string& ads_type, double ms, std::function<void()> fn);
    adService* pageService(const std::string& key) const;

    App& app_;
    admob& admob_;
    chartboost& chartboost_;
    adService* webview_ = nullptr;
    adService* vorel_ = nullptr;
    Listener handler_, fullScreen_, admobHandler_, chartboostHandler_;
    bool requested_ = false, answered_ = false, ready_ = false;
    std::map<std::string, Retry> retries_;
    std::map<std::string, std::vector<engine::TimerId>> waiting_;      // deferred shows per slot
    std::vector<engine::TimerId> covers_;                              // the iOS bring-backs
    nlohmann::ordered_json hidden_ = nlohmann::ordered_json::object(); // slot to options
    int hiding_ = 0;                                                   // inside hide: its removes keep the hidden set
    std::set<std::string> removing_; // slots whose remove runs (a service's "closed" may re-enter)
    std::mt19937_64 random_;
};

} // namespace Plugin
