/*
 * Sends form requests and keeps each in requests_ until a 200 arrives or its retries run out.
 * request files the entry and send starts an attempt together with its timeout; onAnswer or
 * onTimeout ends that attempt and either schedules send again or removes the entry. Callbacks
 * carry the id and look it up, so a late one for a removed request does nothing. A 200 reply goes
 * to the listener first, then through applyKeys, which acts on a few keys any reply may carry.
 */
#include "Module/network.h"
#include "Module/main_config.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"

#include "App.h"
#include "Module/lua.h"
#include "Module/multipart.h"

#include "engine/net/Url.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Module {

namespace {

// A byte count from the settings, checked to fit before it becomes a size.
size_t bytesSetting(const Settings& s, const std::string& key, size_t fallback) {
    constexpr double kMostBytes = 1u << 30;
    const double v = s.number(key, -1);
    // The default of -1 makes an absent setting fall back too. The range is tested while the value
    // is still a double, because casting one that doesn't fit is undefined; 0 and exactly 2^30 are
    // accepted.
    if (!std::isfinite(v) || v < 0 || v > kMostBytes) return fallback;
    return static_cast<size_t>(v);
}

} // namespace

network::network(App& app) : app_(app) {}

size_t network::replyCap() const { return bytesSetting(app_.settings(), "reply_max_bytes", engine::kHttpReplyCap); }

size_t network::downloadCap() const {
    return bytesSetting(app_.settings(), "download_max_bytes", engine::kHttpDownloadCap);
}

bool network::allowedUrl(const std::string& url) const {
    auto to = engine::originOf(url);
    if (!to) return false;
    if (auto server = engine::originOf(app_.g.urlBase); server && server->host == to->host && server->port == to->port)
        return true;
    const nlohmann::json& allowed = app_.settings().raw().value("allowed_hosts", nlohmann::json::array());
    if (!allowed.is_array()) return false;
    for (const auto& entry : allowed) {
        if (!entry.is_string()) continue;
        auto hp = engine::parseHostPort(entry.get<std::string>());
        // An entry without a port admits every port of its host, while one with a port admits just
        // that one: "example.com:8443" does not cover port 443.
        if (hp && hp->host == to->host && (!hp->port || *hp->port == to->port)) return true;
    }
    return false;
}

// The pending callbacks hold this, so the transfer and both timers of every request are cancelled
// before the members go.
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
    // Copied first, because r is empty once it has been moved into the map.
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
    // addField drops nulls, booleans and nested values, so such parameters are not sent.
    for (const auto& [name, value] : r.params.items()) form.addField(name, value);
    engine::HttpRequest req;
    req.method = r.method;
    req.url = r.url;
    // Must come before getHeaders below, which throws until the body is built.
    req.body = form.getBody();
    req.maxBytes = replyCap();
    for (const auto& [name, value] : form.getHeaders()) req.headers.emplace_back(name, value);
    engine::Engine& e = app_.engine();
    // Captures the id rather than the Request, which may be erased before the answer comes.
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
    // A negative status means no HTTP answer came, so it is counted in count1 like a timeout. Any
    // other status but 200, a 204 included, counts in count2 with its own limit and delay.
    if (a.status < 0) {
        failWithoutAnswer(r);
        return;
    }
    if (a.status != 200) {
        if (++r.count2 >= kErrorLimit) return giveUp(id);
        retryAfter(r, kErrorRetryMs);
        return;
    }
    // Taken out of the map before the listener runs, so the request is already finished if the
    // listener starts others; done keeps it alive until the end of this function.
    std::unique_ptr<Request> done = std::move(it->second);
    requests_.erase(it);
    NetworkEvent ev;
    ev.isError = false;
    ev.status = a.status;
    ev.response = a.body;
    ev.reply = engine::parseJson(ev.response);
    ev.url = done->url;
    done->listener(ev);
    // Runs after the listener, which therefore still finds the old point value in userInfoData.
    applyKeys(ev.reply);
}

void network::onTimeout(uint64_t id) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    Request& r = *it->second;
    // An attempt unanswered for 30 s is given up like one that got no answer at all.
    r.timeout = 0;
    // Callbacks know the request but not the attempt, so the old transfer is cancelled lest its
    // answer be taken for that of the retry.
    app_.engine().http.cancel(r.attempt);
    r.attempt = 0;
    app_.print({"network error!!"});
    failWithoutAnswer(r);
}

void network::failWithoutAnswer(Request& r) {
    // The count goes up before the test, so a limit of n allows n attempts and n - 1 retries.
    // giveUp destroys r, so callers must not touch it after this returns.
    if (++r.count1 >= kNoAnswerLimit) return giveUp(r.id);
    retryAfter(r, kNoAnswerRetryMs);
}

void network::retryAfter(Request& r, double ms) {
    uint64_t id = r.id;
    r.retry = app_.engine().timers.after(ms, [this, id](engine::TimerEvent&) { send(id); });
}

// Takes the id by value because the erase destroys the Request it was read from.
void network::giveUp(uint64_t id) {
    online_ = false;
    requests_.erase(id);
}

void network::applyReplyKeys(const std::string& response) { applyKeys(engine::parseJson(response)); }

void network::applyKeys(const nlohmann::ordered_json& reply) {
    // A reply that is a list, a bare value or null carries no keys to act on.
    if (!reply.is_object()) return;
    // Meant for an account module's log-out, which this game has not: nothing further.
    if (reply.contains("forced_logout") && lua::truthy(reply["forced_logout"])) return;
    if (reply.contains("remote_popup") && reply["remote_popup"].is_string() && showRemotePopup) {
        const std::string url = reply["remote_popup"].get<std::string>();
        // The popup posts the player's uid and token to this URL: only to a host we trust.
        if (allowedUrl(url)) showRemotePopup(url);
        else app_.print({"network: a remote_popup to a host that is not allowed is ignored"});
    }
    // Accepts a number or numeric text, so 250 and "250" both store 250; anything else leaves the
    // present point as it is.
    if (reply.contains("time_is_money"))
        if (auto point = lua::tonumber(reply["time_is_money"])) app_.g.userInfoData["point"] = *point;
}

} // namespace Module
