#include "Module/network.h"
#include "engine/data/Json.h"

#include "App.h"
#include "Module/lua.h"
#include "Module/multipart.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace Module {

namespace {

std::string hostOnly(const std::string& authority) {
    if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

} // namespace

bool splitUrl(const std::string& url, std::string& scheme, std::string& authority) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t start = colon + 3;
    const size_t end = url.find_first_of("/?#", start);
    authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty() || authority.find('@') != std::string::npos) return false; // no user info
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    std::transform(authority.begin(), authority.end(), authority.begin(), [](unsigned char c) { return std::tolower(c); });
    return true;
}

bool network::allowedUrl(const std::string& url) const {
    std::string scheme, authority;
    if (!splitUrl(url, scheme, authority) || (scheme != "http" && scheme != "https")) return false;
    std::vector<std::string> hosts;
    const auto& list = app_.settings().raw().value("allowed_hosts", nlohmann::json::array());
    if (list.is_array())
        for (const auto& h : list)
            if (h.is_string() && !h.get<std::string>().empty()) hosts.push_back(h.get<std::string>());
    if (hosts.empty()) hosts.push_back(app_.settings().text("server_host"));
    for (auto h : hosts) {
        std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
        if (h.empty()) continue;
        if (h == authority || (h.find(':') == std::string::npos && h == hostOnly(authority))) return true;
    }
    return false;
}

network::network(App& app) : app_(app) {}

network::~network() {
    engine::Engine& e = app_.engine();
    for (auto& [id, r] : requests_) {
        e.http.cancel(r->attempt);
        e.timers.cancel(r->timeout);
        e.timers.cancel(r->retry);
    }
}

void network::request(const std::string& url, const std::string& method, NetworkListener listener,
                      const nlohmann::ordered_json& params, const std::string& /*tag*/) {
    if (!listener) throw std::logic_error("Error: Not found Listener ");
    // No server host set: the game plays offline and nothing goes out (said once a run).
    if (!main_config::isServerUrl(url)) {
        if (!offlineNoted_) app_.print({"network: no server host set, playing offline; not sent:", url});
        offlineNoted_ = true;
        return;
    }
    auto r = std::make_unique<Request>();
    r->id = next_++;
    r->url = url;
    r->method = method;
    r->listener = std::move(listener);
    r->params = params.is_object() ? params : nlohmann::ordered_json::object();
    uint64_t id = r->id;
    requests_.emplace(id, std::move(r));
    send(id);
}

void network::send(uint64_t id) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    Request& r = *it->second;
    r.retry = 0;
    // A new builder, so a new boundary, for every attempt.
    class_MultipartFormData form;
    for (const auto& [name, value] : r.params.items()) form.addField(name, value);
    engine::HttpRequest req;
    req.method = r.method;
    req.url = r.url;
    req.body = form.getBody();
    for (const auto& [name, value] : form.getHeaders()) req.headers.emplace_back(name, value);
    engine::Engine& e = app_.engine();
    r.attempt = e.http.request(std::move(req), [this, id](const engine::HttpResponse& a) { onAnswer(id, a); });
    r.timeout = e.timers.after(kAttemptTimeoutMs, [this, id](engine::TimerEvent&) { onTimeout(id); });
}

void network::onAnswer(uint64_t id, const engine::HttpResponse& a) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    Request& r = *it->second;
    // This attempt is over, whatever it brought: its timer goes with it.
    app_.engine().timers.cancel(r.timeout);
    r.timeout = 0;
    r.attempt = 0;
    if (a.isError) app_.print({"network error!!"});
    if (a.status < 0) {
        failWithoutAnswer(r);
        return;
    }
    if (a.status != 200) {
        if (++r.count2 >= kErrorLimit) return giveUp(id);
        retryAfter(r, kErrorRetryMs);
        return;
    }
    std::unique_ptr<Request> done = std::move(it->second);
    requests_.erase(it);
    NetworkEvent ev;
    ev.isError = false;
    ev.status = a.status;
    ev.response = a.body;
    ev.url = done->url;
    done->listener(ev);
    applyReplyKeys(ev.response);
}

void network::onTimeout(uint64_t id) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    Request& r = *it->second;
    // An attempt unanswered for 30 s is given up like one that got no answer at all.
    r.timeout = 0;
    app_.engine().http.cancel(r.attempt);
    r.attempt = 0;
    app_.print({"network error!!"});
    failWithoutAnswer(r);
}

void network::failWithoutAnswer(Request& r) {
    if (++r.count1 >= kNoAnswerLimit) return giveUp(r.id);
    retryAfter(r, kNoAnswerRetryMs);
}

void network::retryAfter(Request& r, double ms) {
    uint64_t id = r.id;
    r.retry = app_.engine().timers.after(ms, [this, id](engine::TimerEvent&) { send(id); });
}

void network::giveUp(uint64_t id) {
    online_ = false;
    requests_.erase(id);
}

void network::applyReplyKeys(const std::string& response) {
    auto reply = engine::parseJson(response);
    if (!reply.is_object()) return;
    // Meant for an account module's log-out, which this game has not: nothing further.
    if (reply.contains("forced_logout") && lua::truthy(reply["forced_logout"])) return;
    if (reply.contains("remote_popup") && reply["remote_popup"].is_string() && showRemotePopup)
        showRemotePopup(reply["remote_popup"].get<std::string>());
    if (reply.contains("time_is_money"))
        if (auto point = lua::tonumber(reply["time_is_money"])) app_.g.userInfoData["point"] = *point;
}

} // namespace Module
