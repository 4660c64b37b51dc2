// The server-driven popup's request twin: networkRequest2 sends a body built by the caller,
// retrying as the request layer does (remotePopup's, apart from the popup itself).
#include "Module/remotePopup.h"

#include "App.h"
#include "engine/Engine.h"

#include <stdexcept>

namespace Module {

using ojson = nlohmann::ordered_json;

// Returns true once the first attempt has been made, which says nothing of its outcome: the
// listener hears only a 200 without error, and giving up is silent. False means a refused URL, for
// which no transfer is kept.
bool remotePopup::networkRequest2(const std::string& url, const std::string& method, NetworkListener listener,
                                  const ojson& params, const std::string&) {
    if (!listener) throw std::logic_error("Error: Not found Listener ");
    if (!allowed(url)) {
        refused.push_back(url);
        app_.print({"remote popup: a URL off the allowed hosts, not asked"});
        return false;
    }
    // One record per URL, reset at every call.
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it)
        if (it->second->url == url) {
            // The URL alone decides, whatever the method: a second call replaces the pending
            // transfer, its failure counts included, and the earlier listener is never called.
            app_.engine().http.cancel(it->second->attempt);
            app_.engine().timers.cancel(it->second->timeout);
            app_.engine().timers.cancel(it->second->retry);
            transfers_.erase(it);
            break;
        }
    auto t = std::make_unique<Transfer>();
    t->url = url;
    t->method = method;
    t->listener = std::move(listener);
    t->request.method = method;
    t->request.url = url;
    if (params.is_object()) {
        if (auto b = params.find("body"); b != params.end() && b->is_string()) t->request.body = b->get<std::string>();
        if (auto h = params.find("headers"); h != params.end() && h->is_object())
            for (const auto& [name, value] : h->items())
                if (value.is_string()) t->request.headers.emplace_back(name, value.get<std::string>());
    }
    // A fresh id for each transfer: a late callback of a replaced one finds no record in send() or
    // answered() and ends there.
    const uint64_t id = next_++;
    transfers_[id] = std::move(t);
    send(id);
    return true;
}

void remotePopup::send(uint64_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    t.retry = 0;
    auto alive = alive_;
    // The callback holds its own copy of alive_ and tests it before touching the popup, which may
    // be gone when the answer comes.
    t.attempt = app_.engine().http.request(t.request, [this, id, alive](const engine::HttpResponse& r) {
        if (*alive) answered(id, r);
    });
    t.timeout = app_.engine().timers.after(network::kAttemptTimeoutMs, [this, id](engine::TimerEvent&) {
        auto f = transfers_.find(id);
        if (f == transfers_.end()) return;
        f->second->timeout = 0;
        app_.engine().http.cancel(f->second->attempt); // counts as an attempt without an answer
        engine::HttpResponse none;
        answered(id, none);
    });
}

void remotePopup::answered(uint64_t id, const engine::HttpResponse& r) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    app_.engine().timers.cancel(t.timeout);
    t.timeout = 0;
    t.attempt = 0;
    if (r.status == 200 && !r.isError) {
        // The listener is moved out and the record erased before the call, so the listener may ask
        // for the same URL again without meeting its old transfer.
        auto listener = std::move(t.listener);
        NetworkEvent e;
        e.response = r.body;
        e.url = t.url;
        transfers_.erase(it);
        listener(e);
        app_.require<network>().applyReplyKeys(r.body);
        return;
    }
    // The two kinds of failure are counted apart, across retries. With a limit of 3, two failures
    // of a kind each set a retry and the third erases the record. A 200 marked as an error goes to
    // the second count.
    if (r.status < 0) {
        if (++t.count1 >= network::kNoAnswerLimit) transfers_.erase(it); // silent
        else retryAfter(id, network::kNoAnswerRetryMs);
    } else {
        if (++t.count2 >= network::kErrorLimit) transfers_.erase(it);
        else retryAfter(id, network::kErrorRetryMs);
    }
}

// The id must still be in transfers_, as indexing a missing one would add an empty record;
// answered() calls this only where it kept the record.
void remotePopup::retryAfter(uint64_t id, double ms) {
    transfers_[id]->retry = app_.engine().timers.after(ms, [this, id](engine::TimerEvent&) { send(id); });
}

} // namespace Module
