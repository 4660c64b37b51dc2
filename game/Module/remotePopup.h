// The server-driven popup: a "remote_popup" URL in a server answer is posted the player's token,
// uid, screen size and platform (networkRequest2, a twin of the request layer that sends a body
// built by the caller), and the answer, a JSON list of elements, is built into a popup one element
// per frame, in order (ResourceManeger); once all are built it fades in and the ads go down.
// Only hosts of the allow-list (setting "allowed_hosts", default the game server's host) are ever
// asked, so the player's uid and token go nowhere else; "openScheme" opens only http and https.
// A popup that never becomes ready gives up after "remote_popup_timeout_ms" (30000) and is removed.
// The request twin is in remotePopupRequest.cpp, the building of the elements in remotePopupBuilder.cpp.
#pragma once

#include "Module/network.h"
#include "engine/Folders.h"
#include "engine/Runtime.h"
#include "engine/Timers.h"
#include "engine/display/Display.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

class App;

namespace Module {

// An image button of the popup's kind (and of the older library functions).
struct createObjectOptions {
    std::string image;                             // through the image constructor
    engine::Folder dir = engine::Folder::Resource; // of a plain name
    std::string pushed;                            // "" : no pushed picture
    engine::Folder pushedDir = engine::Folder::Resource;
    double x = 0, y = 0;            // the picture's top-left corner
    engine::Group* group = nullptr; // required: without it nothing is built
    engine::TouchListenerRef touch; // replaces the pushed-picture behaviour
    std::function<void()> action;   // on a tap
    double pushedMs = 300;          // the pushed picture's longest showing
    // {width, height}: an invisible, hit-testable rectangle centred on the picture carries the
    // listeners instead of the picture.
    std::optional<std::pair<double, double>> hitArea;
};
// The picture in the group, or nullptr (no group, a group off screen, a picture that can't be
// made). When a touch begins the pushed picture lies over it, centred, for pushedMs at most and
// goes at once on any other phase; a tap removes it and calls the action. Touches and taps go on.
engine::DisplayObjectRef createObject(App& app, const createObjectOptions& options);
// createObject for two paths of the popup's kinds ("local://" a resource, "http(s)://" the
// cached download); a normal path of another kind, or a pushed one, builds nothing.
engine::DisplayObjectRef prePrepareResource3(App& app, const std::string& normal, const std::string& pushed, double x,
                                             double y, engine::Group* group, std::function<void()> action);

class remotePopup {
public:
    static constexpr double kDefaultTimeoutMs = 30000;
    static constexpr double kFadeMs = 100;

    explicit remotePopup(App& app); // becomes the request layer's showRemotePopup
    ~remotePopup();
    remotePopup(const remotePopup&) = delete;
    remotePopup& operator=(const remotePopup&) = delete;

    // Posts the popup request to url (nothing without a uid and token, or off the allow-list).
    void showRemotePopup(const std::string& url);
    // Reads the answer and starts building; the popup's group at once (null for no popup).
    std::shared_ptr<engine::Group> ResourceManeger(const std::string& answer, std::function<void()> onShown = {});
    // Sends a ready body (params: {"body", "headers"}), retrying as the request layer does;
    // listener only for status 200. Off the allow-list: refused, nothing is sent.
    bool networkRequest2(const std::string& url, const std::string& method, NetworkListener listener,
                         const nlohmann::ordered_json& params, const std::string& tag = "");

    // Whether a server-named URL may be asked (http or https, host on the allow-list).
    bool allowed(const std::string& url) const;
    // Popups under way or shown.
    size_t popups() const { return popups_.size(); }
    std::vector<std::string> refused; // URLs refused by the allow-list or the scheme rule, in order
    // The home screen's ads, as the start-up wires them: taken down once a popup is built, put
    // back when it closes. Unset, the ads are left as they are.
    std::function<void()> adsDown, adsUp;
    // Opens an "openScheme" page that passed the scheme rule, as the start-up wires it (the
    // browser's page card). Unset, nothing opens.
    std::function<void(const std::string& url)> openScheme;

private:
    struct Element {
        nlohmann::ordered_json def;
        std::string type;
        int waiting = 0; // pictures still to arrive
        bool failed = false;
        bool ready = false, built = false;
    };
    struct Popup {
        uint64_t id = 0;
        std::shared_ptr<engine::Group> group;
        std::vector<Element> elements;
        size_t cursor = 0;
        engine::FrameListener frame;
        engine::TimerId giveUp = 0;
        std::function<void()> onShown;
        bool shown = false;
    };
    struct Transfer {
        std::string url, method;
        NetworkListener listener;
        engine::HttpRequest request;
        int count1 = 0, count2 = 0;
        engine::RequestId attempt = 0;
        engine::TimerId timeout = 0, retry = 0;
    };

    void step(uint64_t id);
    void build(Popup& p, Element& e);
    void release(uint64_t id, const nlohmann::ordered_json& action);
    void runAction(uint64_t id, const std::string& name, const nlohmann::ordered_json& params);
    void close(uint64_t id, bool bringAdsBack);
    void drop(uint64_t id);
    void formRequest(uint64_t id, const nlohmann::ordered_json& def);
    void send(uint64_t transfer);
    void answered(uint64_t transfer, const engine::HttpResponse& r);
    void retryAfter(uint64_t transfer, double ms);

    App& app_;
    std::map<uint64_t, std::unique_ptr<Popup>> popups_;
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers_;
    uint64_t next_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Module
