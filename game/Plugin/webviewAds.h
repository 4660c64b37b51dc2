// The web-view ads (services "nend" and "wallora" of the ad dispatcher): each slot shows the page
// the server named for it in a web view at the slot's rectangle; a tapped link opens in the
// browser and a fresh copy of the page takes the slot. Pages of the ad-wall network (its host is
// the setting "adwall_host") show only while a wall is open. It also runs the web rewarded video:
// the video page opens in the browser with a session id kept in "session_id.txt", and the page
// brings the player back through the app's own URL scheme (the setting "url_scheme"; an address
// of any other scheme is no return) as "applicationOpen" with solt, hash and session; SHA-256 of
// the id followed by solt, as hex, must equal hash, and then it pays once.
// Events: {name "webviewAds", phase "showed" | "prepared" | "fail", ads_type} and
// {type "webviewAds", name "reward" | "failed"} (event names "webviewAds", "reward", "failed").
#pragma once

#include "Plugin/adService.h"
#include "engine/Runtime.h"
#include "platform/WebView.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class App;

namespace Plugin {

class webviewAds : public adService {
public:
    static constexpr const char* sessionFile = "session_id.txt";
    static constexpr size_t maxSlots = 256;        // slots of one URL table at most
    static constexpr size_t maxReturnBytes = 4096; // a longer return address is not read

    explicit webviewAds(App& app);
    ~webviewAds() override;

    void init(const nlohmann::ordered_json& urls) override;
    void show(const std::string& ads_type, const nlohmann::ordered_json& ads_option) override;
    void remove(const std::string& ads_type) override;
    void prepare(const std::string& ads_type) override;
    void reveal(const std::string& ads_type) override;
    void unreveal(const std::string& ads_type) override;
    // Asks the server for a slot's page ("ads/get.php"); nothing in the game calls it.
    void prepare_prev(const std::string& ads_type);
    // Nothing sets the views it would reload, so it does nothing.
    void reload() {}

    // Opens the video page with a fresh session id (phones only; elsewhere nothing).
    void showRewardedVideo(const std::string& url);
    // Tests the address the app was opened with; "reward" once for a good proof, else "failed".
    void endedRewardedVideo(const std::string& url);

    // The digest the video page must send back: SHA-256 of id followed by solt, lower-case hex.
    static std::string proof(const std::string& id, const std::string& solt);

    struct Slot {
        std::string url;
        bool isVisible = false; // wanted
        bool prepared = false;
        std::shared_ptr<platform::WebView> view;
    };
    const std::map<std::string, Slot>& slots() const { return slots_; }
    std::shared_ptr<platform::WebView> view(const std::string& ads_type) const;
    nlohmann::ordered_json option = nlohmann::ordered_json::object(); // slot to its last options
    bool wallOpen = false;

private:
    // x, y (top-left), width, height of a slot: its default, then what the options give.
    struct Rect {
        std::optional<double> x, y, width, height;
    };
    Rect rectOf(const std::string& ads_type, const nlohmann::ordered_json& opts) const;
    bool onRequest(const std::string& ads_type, const platform::WebRequest& r);
    void removeView(const std::string& ads_type);
    bool onWallHost(const std::string& url) const;
    // The address a web view may load: absolute http(s) with a host, or a resource page's path.
    std::optional<std::string> loadable(const std::string& url) const;
    void send(Event&& e) { dispatchEvent(e); }

    App& app_;
    std::map<std::string, Slot> slots_;
    std::string wallHost_;
    std::string scheme_;         // the game's own URL scheme (setting "url_scheme"), lower case
    std::string returnKey_;      // the video network's 8-character key; nothing reads it
    std::set<std::string> paid_; // ids paid this run, refused again even if their file stayed
    engine::SystemListener system_;
};

} // namespace Plugin
