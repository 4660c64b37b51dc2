// The old downloads: the refused blocking one, pictures into a folder, GET/POST to a file with the
// connection-error overlay, and the connectivity probe.
#include "Module/legacy.h"
#include "Module/legacyState.h"
#include "engine/data/Json.h"

#include "App.h"
#include "engine/Engine.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/library.h"
#include "engine/display/Text.h"
#include "engine/net/Url.h"

#include <filesystem>
#include <fstream>

namespace Module::legacy {

using namespace detail;

// Gives an empty string for whatever address it is passed and sends no request, so a caller has to
// cope with empty content.
std::string getFileWithURL(const std::string&) { return ""; }

// "Downlaod": the spelling is the game's own name for it.
bool isDownlaodFile(App& app, const std::string& name) {
    // An empty name is turned down before checkDocument, which would otherwise log it and give no
    // value. value_or covers that same no-value answer.
    return !name.empty() && app.require<library>().checkDocument(name).value_or(false);
}

bool imageDownload() { return false; }

// Makes sure one picture is on disk, then calls done. A file already there calls done before this
// returns; otherwise done waits for the transfer. A refused address or name, or a reply other than
// 200, drops done without a call, so callers can't count on hearing back.
void checkDownload2(App& app, const std::string& url, std::function<void()> done, const std::string& subFolder,
                    engine::Folder folder, const std::string& prefix) {
    const std::string name = display::cacheName(url);
    if (name.empty() || !app.require<network>().allowedUrl(url)) return;
    // The pieces are joined before resolving, so the whole path is checked against the folder:
    // subFolder "img", prefix "s_" and name "a.png" give "img/s_a.png". Without a subFolder there
    // is no leading slash.
    auto dest = app.require<library>().resolve((subFolder.empty() ? "" : subFolder + "/") + prefix + name, folder);
    if (!dest) {
        app.print({"checkDownload2: refused file name"});
        return;
    }
    std::error_code ec;
    if (std::filesystem::is_regular_file(*dest, ec)) {
        if (done) done();
        return;
    }
    kept& k = app.require<kept>();
    // Keyed by the resolved path and not by the address, so two addresses that end in the same
    // file share one transfer.
    const std::string key = dest->string();
    auto it = k.pending.find(key);
    if (it != k.pending.end()) { // under way: wait for that transfer instead of fetching twice
        if (done) it->second.waiters.push_back(std::move(done));
        return;
    }
    std::filesystem::create_directories(dest->parent_path(), ec);
    // A reference into an unordered_map stays valid when other entries are added, so p can still
    // take the request id below.
    kept::Pending& p = k.pending[key];
    if (done) p.waiters.push_back(std::move(done));
    // The callback may hold k by reference because kept's destructor cancels the requests still
    // listed in pending.
    p.request = app.engine().http.download(url, *dest, [&k, key](const engine::HttpResponse& r) {
        // The entry leaves the map before any waiter runs. A waiter may call checkDownload2 again
        // and change pending, while the extracted node keeps this list alive. After a failure the
        // entry is gone too, so a later call starts a new transfer.
        auto node = k.pending.extract(key);
        if (node.empty() || r.status != 200) return;
        for (auto& waiter : node.mapped().waiters) waiter();
    });
}

namespace {

// The connection-error overlay of networkDownload: a veil, a plate, and the reload button.
void connectError(App& app, std::function<void()> retry) {
    // The overlay goes straight on the stage, and its veil takes the touches meant for what lies
    // beneath until the reload button removes it.
    auto g = app.engine().stage().newGroup();
    const double W = app.g.W, H = app.g.H;
    background(*g, 0, 0, W, H, true, false);
    g->newRoundedRect(
        {{.left = W / 2 - 240, .top = H / 2 - 150, .width = 480, .height = 300, .fill = {255, 255, 255, 255}}, 12});
    auto line = g->newText({.text = "通信に失敗しました", .size = 30, .color = {60, 60, 60, 255}});
    line->setReferencePoint(engine::refpoint::center);
    line->x = W / 2;
    line->y = H / 2 - 60;
    // The button sits inside this group and keeps the action, so a strong pointer in the action
    // would make the group own itself and never be freed.
    std::weak_ptr<engine::Group> weak = g;
    newRectOptions b;
    b.group = g.get();
    b.str = "再読み込み";
    b.fontSize = 28;
    b.width = 260;
    b.height = 72;
    b.rounded = 10;
    b.color = btnColor(255, 214, 120);
    b.action = [&app, weak, retry](engine::TouchEvent&) {
        auto overlay = weak.lock();
        // The overlay may have been taken away by other code before the tap arrives; then there is
        // nothing to fade and no retry.
        if (!overlay || overlay->removed()) return true;
        // The retry waits for the end of the fade and the removal, so if it fails as well, its new
        // overlay doesn't stack on this one.
        app.engine().transitions.to(overlay, {.timeMs = 170, .alpha = 0.0, .onComplete = [weak, retry] {
                                                  if (auto o = weak.lock()) o->removeSelf();
                                                  retry();
                                              }});
        return true;
    };
    auto button = app.require<btn>().newRect(b);
    button->x = W / 2;
    button->y = H / 2 + 60;
}

} // namespace

// Returns true once the request has been handed over, which says nothing of its outcome. False
// means that nothing was sent: another method than GET or POST, an address not allowed, or a file
// name that doesn't resolve. The listener hears only of a 200 reply; other replies lead to the
// overlay, whose button repeats the call.
bool networkDownload(App& app, const std::string& url, const std::string& method, NetworkListener listener,
                     const nlohmann::ordered_json& params, const std::string& file, engine::Folder folder) {
    if ((method != "GET" && method != "POST") || !app.require<network>().allowedUrl(url)) return false;
    std::optional<std::filesystem::path> dest;
    // Resolved before sending, so a bad name costs no request. An empty file name is valid and
    // leaves dest unset: the reply then goes to the listener alone.
    if (!file.empty() && !(dest = app.require<library>().resolve(file, folder))) return false;
    engine::HttpRequest req;
    req.method = method;
    req.url = url;
    req.timeoutMs = network::kAttemptTimeoutMs;
    // Optional parts of the request: a body or header value that isn't a string is passed over,
    // and the request still goes out.
    if (params.is_object()) {
        if (auto b = params.find("body"); b != params.end() && b->is_string()) req.body = b->get<std::string>();
        if (auto h = params.find("headers"); h != params.end() && h->is_object())
            for (const auto& [k, v] : h->items())
                if (v.is_string()) req.headers.emplace_back(k, v.get<std::string>());
    }
    // The callback holds its own share of the flag, which therefore outlives kept. It must be
    // tested before app is touched.
    auto alive = aliveOf(app);
    app.engine().http.request(
        req, [&app, alive, url, method, listener, params, file, folder, dest](const engine::HttpResponse& r) {
            if (!*alive) return;
            if (r.status != 200) {
                // The old retry went through the never-set networkRequest: here the same call again.
                connectError(app, [&app, alive, url, method, listener, params, file, folder] {
                    if (*alive) networkDownload(app, url, method, listener, params, file, folder);
                });
                return;
            }
            // The file is written before the listener runs, so the listener can already open it.
            if (dest) {
                std::error_code ec;
                std::filesystem::create_directories(dest->parent_path(), ec);
                std::ofstream(*dest, std::ios::binary) << r.body;
            }
            if (listener) listener(NetworkEvent{.response = r.body, .reply = engine::parseJson(r.body), .url = url});
        });
    return true;
}

// Asks the configured address whether the network answers and reports through then: true for
// status 200, false for another status or no answer in time. Returns false without calling then
// when the setting holds no usable address.
bool connectivityProbe(App& app, std::function<void(bool)> then) {
    const std::string url = app.settings().text("connectivity_probe_url");
    if (!engine::originOf(url)) return false;
    kept& k = app.require<kept>();
    // A new probe replaces one under way; the earlier caller's then is not called.
    app.engine().http.cancel(k.probeRequest);
    app.engine().timers.cancel(k.probeTimer);
    auto status = std::make_shared<long>(0); // 0: no answer yet
    engine::HttpRequest req;
    req.url = url;
    req.timeoutMs = 30000;
    k.probeRequest = app.engine().http.request(
        req, [status](const engine::HttpResponse& r) { *status = r.status > 0 ? r.status : -1; });
    auto polls = std::make_shared<int>(0);
    k.probeTimer = app.engine().timers.after(
        500,
        [&app, &k, status, polls, then](engine::TimerEvent&) {
            // Polls every 500 ms. With no answer the first 59 polls return here and the 60th goes
            // on, after about 30 seconds, matching the request's timeout.
            if (*status == 0 && ++*polls < 60) return;
            app.engine().timers.cancel(k.probeTimer);
            app.engine().http.cancel(k.probeRequest);
            // Both ids are cleared before then runs: then may start another probe, whose new ids
            // would be wiped if this came after.
            k.probeTimer = 0;
            k.probeRequest = 0;
            if (then) then(*status == 200);
        },
        0);
    return true;
}

} // namespace Module::legacy
