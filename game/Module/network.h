// The request layer (the game's `fnetwork`): the one road to the game server. It posts a flat
// table of form fields as a multipart body, retries failed attempts on its own (no HTTP answer:
// again after 50 ms, up to 100 failures; an HTTP error: again after 6000 ms, up to 10), and
// calls the caller's listener only with a status-200 answer; failures that outlast the retries
// are dropped without a word. Every attempt has its own 30000 ms timeout on the engine timers.
// After the listener it acts on the reply keys "forced_logout", "remote_popup", "time_is_money".
// A reply is capped ("reply_max_bytes", 1 MB by default; a longer one counts as no answer) and
// parsed once, through the depth-bounded JSON door. It also holds the one rule for URLs that a
// server names (allowedUrl). It saves nothing.
#pragma once

#include "engine/Timers.h"
#include "engine/net/Http.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class App;

namespace Module {

// The platform's answer to an attempt, as a listener receives it (always status 200).
struct NetworkEvent {
    std::string name = "networkRequest";
    bool isError = false;
    long status = 200;
    std::string response; // the reply text
    // The reply decoded once (engine::parseJson): discarded when it is not JSON or nests too deep.
    nlohmann::ordered_json reply;
    std::string url;
};
using NetworkListener = std::function<void(const NetworkEvent&)>;

class network {
public:
    static constexpr double kAttemptTimeoutMs = 30000;
    static constexpr double kNoAnswerRetryMs = 50;
    static constexpr int kNoAnswerLimit = 100; // failures without an HTTP answer
    static constexpr double kErrorRetryMs = 6000;
    static constexpr int kErrorLimit = 10; // failures with an HTTP status other than 200

    explicit network(App& app);
    ~network(); // cancels every attempt and retry still under way
    network(const network&) = delete;
    network& operator=(const network&) = delete;

    // Posts params (a flat object of texts and numbers; null values are left out) to url.
    // A missing listener is a programming error: "Error: Not found Listener ". The first
    // attempt goes out before this returns; the tag is accepted and not used. A url that names
    // no server (no host set: urlBase is empty) sends nothing and its listener is never called.
    //   app.require<Module::network>().request(app.g.urlBase + "user/init.php", "POST",
    //       [](const Module::NetworkEvent& e) { ... e.response ... }, {{"uid", uid}, {"token", t}});
    void request(const std::string& url, const std::string& method, NetworkListener listener,
                 const nlohmann::ordered_json& params = nlohmann::ordered_json::object(), const std::string& tag = "");
    // An empty operation: nothing downloads through the request layer.
    void download() {}

    // The reply keys of a status-200 answer, applied after its listener. A reply that is not a
    // JSON object is left alone; "forced_logout" (true) stops here; a "remote_popup" that
    // allowedUrl refuses is not shown.
    void applyReplyKeys(const std::string& response);

    // Whether the game may use a URL that a server named (a popup to post to, a picture to fetch,
    // a page to open): http or https to the game server's own host and port, or to a host of the
    // "allowed_hosts" setting ("host" for any port, "host:port" for that port only).
    bool allowedUrl(const std::string& url) const;
    // Caps in bytes: a reply held in memory ("reply_max_bytes") and a download written to a file
    // ("download_max_bytes"); a setting that is not a sane size keeps the default.
    size_t replyCap() const;
    size_t downloadCap() const;

    // The single call point of the server-driven popup: set by the popup module, called with
    // the URL of "remote_popup". Unset, the key is read and nothing is shown.
    std::function<void(const std::string& url)> showRemotePopup;

    // Requests that have neither been answered nor given up.
    size_t pending() const { return requests_.size(); }
    // The layer's own connectivity flag: false at load and after every give-up.
    bool online() const { return online_; }

private:
    struct Request {
        uint64_t id = 0;
        std::string url, method;
        NetworkListener listener;
        nlohmann::ordered_json params;
        int count1 = 0; // failures without an HTTP answer
        int count2 = 0; // failures with another status than 200
        engine::RequestId attempt = 0;
        engine::TimerId timeout = 0; // the running attempt's own timer
        engine::TimerId retry = 0;
    };

    void send(uint64_t id);
    void onAnswer(uint64_t id, const engine::HttpResponse& r);
    void onTimeout(uint64_t id);
    void failWithoutAnswer(Request& r);
    void retryAfter(Request& r, double ms);
    void giveUp(uint64_t id);
    void applyKeys(const nlohmann::ordered_json& reply);

    App& app_;
    std::map<uint64_t, std::unique_ptr<Request>> requests_;
    uint64_t next_ = 1;
    bool online_ = false;
    bool offlineNoted_ = false; // the log has said that no request goes out without a host
};

} // namespace Module
