/*
 * Helper functions for date and number text, picture buttons, downloads, loading indicators, a
 * two-state switch and pinch handling. What must outlast one call sits in kept, which is fetched
 * through App: the current indicator, timer and request ids, and the transfers of checkDownload2.
 * Buttons with remote pictures pass through fetchedButton, where fetchAll counts the downloads
 * down before createObject is called. Callbacks that run later hold weak pointers to groups, and
 * several test the alive flag that the destructor of kept clears.
 */
#include "Module/legacy.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"

#include "App.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/library.h"
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <fstream>
#include <map>
#include <unordered_map>
#include <vector>

namespace Module::legacy {

namespace {

// The parts of "Y-m-d H:M:S", or false.
bool dateParts(const std::string& date, std::smatch& m) {
    // Only the shape is checked, not the ranges, so month 13 matches too. The expression is
    // compiled once and reused. The matches point into date, which therefore has to outlive m.
    static const std::regex shape(R"(^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)");
    return std::regex_match(date, m, shape);
}

} // namespace

// The day is taken in the device's time zone. Rounding down rather than towards zero keeps times
// before 1970 in the right second: -0.5 becomes -1.
std::string dayOfWeek(double epochSeconds) {
    static const char* const days[] = {"日", "月", "火", "水", "木", "金", "土"};
    const std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm local{};
    localtime_r(&t, &local);
    return days[local.tm_wday % 7];
}

std::string changeSeconds(double seconds) {
    const long long s = std::isfinite(seconds) ? static_cast<long long>(std::floor(std::fabs(seconds))) % 3600 : 0;
    const long long sec = s % 60;
    return std::to_string(s / 60) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
}

// Counts matches that don't overlap, because the search goes on behind each match: "aa" is found
// twice in "aaaa". The count stops at 100. An empty text or pattern throws; an empty pattern would
// otherwise match at the same place again and again.
int countSpecificCharacterInString(const std::string& text, const std::string& pattern) {
    if (text.empty()) throw std::logic_error("Not Found str!");
    if (pattern.empty()) throw std::logic_error("Not Found chara!");
    int count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos && count < 100; at = text.find(pattern, at + pattern.size()))
        ++count;
    return count;
}

// Decodes two digits to a byte, so "4a6f" gives "Jo". A single digit left at the end is ignored,
// and the first pair that is not hex ends the result with what was decoded so far.
std::string stringFromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        // Both digits are tested first because std::stoi would accept "4g" as 4 and throw on "zz".
        // The casts are needed since isxdigit is undefined for negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            break;
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Gives the text of a JSON array of ten random numbers from 0 up to 1, and advances the caller's
// generator by doing so.
std::string _mrCreateInvalidValue(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 10; ++i) list.push_back(unit(random));
    return list.dump();
}

// The parts are copied as written, without padding: "2020-1-5 3:04:05" gives "1.5 3:04". A date of
// another shape gives an empty string.
std::string diffTime2(const std::string& date) {
    std::smatch m;
    return dateParts(date, m) ? m[2].str() + "." + m[3].str() + " " + m[4].str() + ":" + m[5].str() : "";
}

std::string diffTime3(const std::string& date) {
    std::smatch m;
    return dateParts(date, m) ? m[4].str() + ":" + m[5].str() : "";
}

// Scales evenly so that the object covers the box and may stick out on one axis. A 200 x 100
// object for a 100 x 100 box has ratio 2 against 1, so the height decides: factor 1, with 100
// units of width outside the box.
void mrscale(double width, double height, engine::DisplayObject& object) {
    const double w = object.width(), h = object.height();
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes; the scale then stays as it was.
    if (!(w > 0) || !(h > 0) || !(width > 0) || !(height > 0)) return;
    // Relatively wider than the box: the height decides, else the width.
    const double factor = w / h > width / height ? height / h : width / w;
    object.xScale = factor;
    object.yScale = factor;
}

std::string getFileWithURL(const std::string&) { return ""; }

// An empty name, and a name for which checkDocument gives no value, both count as not there.
bool isDownlaodFile(App& app, const std::string& name) {
    return !name.empty() && app.require<library>().checkDocument(name).value_or(false);
}

bool imageDownload() { return false; }

namespace {

// What the old functions kept in globals: the one loading indicator and the transfers of
// checkDownload2 under way.
struct kept {
    explicit kept(App& app) : app_(app) {}
    // The flag is cleared before anything is cancelled, so a callback that still holds a copy of
    // it finds it false from here on.
    ~kept() {
        *alive = false;
        for (auto& [path, p] : pending) app_.engine().http.cancel(p.request);
        app_.engine().timers.cancel(dotsTimer);
        app_.engine().timers.cancel(probeTimer);
        app_.engine().http.cancel(probeRequest);
    }
    struct Pending {
        engine::RequestId request = 0;
        std::vector<std::function<void()>> waiters;
    };
    App& app_;
    // Weak, because the parent group owns the indicator: if it is removed elsewhere, this does not
    // keep it alive.
    std::weak_ptr<engine::Group> loading;
    engine::TimerId dotsTimer = 0;
    // The key is the full destination and not the URL, so two requests that would write the same
    // file share one transfer.
    std::unordered_map<std::string, Pending> pending; // by file path
    engine::RequestId probeRequest = 0;
    engine::TimerId probeTimer = 0;
    // Shared, so that callbacks with a copy can still read the flag after this object is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The group must already be owned by a shared_ptr, otherwise shared_from_this throws.
std::shared_ptr<engine::Group> shared(engine::Group& g) {
    return std::static_pointer_cast<engine::Group>(g.shared_from_this());
}
engine::Group& parentOf(App& app, engine::Group* group) { return group ? *group : app.engine().stage(); }

std::shared_ptr<bool> aliveOf(App& app) { return app.require<kept>().alive; }

// Fetches every http(s) path of paths into the picture cache, then calls then with, per path,
// whether it is usable (a path of another kind is usable as it is). URLs off the allow-list fail.
void fetchAll(App& app, std::vector<std::string> paths, std::function<void(std::vector<bool>)> then) {
    // Shared by all callbacks of one fetchAll call; left counts the paths still open, plus one for
    // the call itself.
    struct Wait {
        std::vector<bool> ok;
        size_t left = 0;
        std::function<void(std::vector<bool>)> then;
    };
    auto w = std::make_shared<Wait>();
    w->ok.assign(paths.size(), true);
    w->then = std::move(then);
    // With two local paths left runs 3, 2, 1 in the loop and reaches 0 at the closing one(), so
    // then is called before fetchAll returns. With one of them still downloading, the closing
    // one() leaves 1 and that transfer's callback makes the call.
    w->left = paths.size() + 1; // one for this call, so nothing finishes before all have started
    auto alive = aliveOf(app);
    auto one = [w] {
        if (--w->left == 0) w->then(w->ok);
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string url = paths[i];
        // An empty path also lands here and counts as usable, which is how a button without a
        // pushed picture gets through.
        if (!display::isRemote(url)) {
            one();
            continue;
        }
        if (!app.require<network>().allowedUrl(url)) {
            app.print({"legacy: a picture off the allowed hosts, not fetched"});
            w->ok[i] = false;
            one();
            continue;
        }
        // A transfer that never answers never calls back: the button is then simply never built.
        app.require<display>().checkDownload(url, [&app, alive, w, i, url, one] {
            if (!*alive) return;
            // The callback comes for any complete answer, a 404 included, so only the cached file
            // tells whether the picture arrived.
            w->ok[i] = app.require<display>().cached(url).has_value();
            one();
        });
    }
    // Gives back the extra count taken at the start; without it then would never be called.
    one();
}

// The button of the fetching functions, built once the pictures are there (into a group still on
// screen). failLine: logged when the normal picture failed ("" : nothing).
void fetchedButton(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action, double pushedMs, const char* failLine) {
    // The group may be removed while the pictures load, so it is held weakly and looked up again
    // at the end. Only the pointer failLine is kept, so it must point to text that outlives the
    // transfer, such as a literal; it must not be null.
    std::weak_ptr<engine::Group> where = shared(parentOf(app, group));
    fetchAll(app, {normal, pushed}, [&app, normal, pushed, x, y, where, action, pushedMs, failLine](std::vector<bool> ok) {
        if (!ok[0] && *failLine) app.print({failLine});
        auto g = where.lock();
        // Either picture failing means no button at all, not one without its pushed look.
        if (!ok[0] || !ok[1] || !g || g->removed()) return;
        createObjectOptions o;
        o.image = normal;
        o.pushed = pushed;
        o.x = x;
        o.y = y;
        o.group = g.get();
        o.action = action;
        o.pushedMs = pushedMs;
        createObject(app, o);
    });
}

bool localOrRemote(const std::string& path) { return path.rfind("local://", 0) == 0 || display::isRemote(path); }

void prepare(App& app, const std::string& normal, const std::string& pushed, double x, double y, engine::Group* group,
             std::function<void()> action, const char* failLine) {
    // The popup's path rule: "local://" or http(s), for the normal and a named pushed picture.
    if (!localOrRemote(normal) || (!pushed.empty() && !localOrRemote(pushed))) return;
    fetchedButton(app, normal, pushed, x, y, group, std::move(action), 300, failLine);
}

// One listener object serves both events; it returns true for every phase, so neither goes on to
// what lies below.
void swallowTouches(engine::DisplayObject& o) {
    auto swallow = std::make_shared<engine::TouchListener>([](engine::TouchEvent&) { return true; });
    o.addEventListener("touch", swallow);
    o.addEventListener("tap", swallow);
}

// The background of an indicator; returns the indicator's group with it inside.
std::shared_ptr<engine::Group> indicatorGroup(App& app, engine::Group* group) {
    // Must come before the new group is recorded: removeLoadingModal removes whatever loading
    // points to and stops its dots timer. This is what limits the screen to one indicator.
    removeLoadingModal(app);
    auto g = parentOf(app, group).newGroup();
    app.require<kept>().loading = g;
    return g;
}

void background(engine::Group& g, double left, double top, double w, double h, bool dim, bool passThrough) {
    // Without dim the sheet has alpha 3 of 255, which is hardly visible, yet it still swallows
    // touches unless passThrough is set.
    auto bg = g.newRect({.left = left, .top = top, .width = w, .height = h, .fill = {0, 0, 0, uint8_t(dim ? 180 : 3)}});
    if (!passThrough) swallowTouches(*bg);
}

// The panel, its text and the turning icon of our own drawing, centred on cx, cy.
void loadingPanel(App& app, engine::Group& g, double cx, double cy) {
    // The offsets are half of the panel's 352 x 253, which centres it on cx, cy.
    auto panel = g.newRoundedRect({{.left = cx - 176, .top = cy - 126.5, .width = 352, .height = 253, .fill = {255, 255, 255, 255}}, 4});
    panel->alpha = 0.93;
    auto label = g.newText({.text = translation("Loading"), .size = 31, .color = {55, 55, 55, 255}});
    label->setReferencePoint(engine::refpoint::center);
    label->x = cx;
    label->y = cy + 70;
    auto icon = g.newGroup();
    for (int i = 0; i < 8; ++i) { // eight dots on a ring, fading round it
        // Steps of 45 degrees from the top: dot 0 sits at (0, -40), dot 2 at (40, 0). Alpha grows
        // from 0.25 at dot 0 to 1 at dot 7, which makes the ring look like a trail.
        const double a = i * M_PI / 4;
        auto dot = icon->newCircle({.x = 40 * std::sin(a), .y = -40 * std::cos(a), .radius = 9, .fill = {120, 120, 120, 255}});
        dot->alpha = 0.25 + 0.75 * i / 7.0;
    }
    icon->x = cx;
    icon->y = cy - 32;
    icon->xScale = icon->yScale = 0.76;
    // 18000 degrees are 50 turns in 100 seconds, so 2 seconds a turn on average. The dots lie
    // round the group's origin, so the ring turns in place.
    app.engine().transitions.to(icon, {.timeMs = 100000, .rotation = 18000.0});
}

} // namespace

// An unknown key comes back unchanged, so a missing text shows up as its key and not as an empty
// label.
std::string translation(const std::string& key) {
    static const std::unordered_map<std::string, std::string> texts = {
        {"Loading", "読み込み中…"}, {"FewSeconds", "数秒前"}, {"Minute", "分前"}, {"Hours", "時間前"}, {"Day", "日前"}};
    auto it = texts.find(key);
    return it != texts.end() ? it->second : key;
}

engine::DisplayObjectRef createButton(App& app, const std::string& normal, const std::string& pushed, double x,
                                      double y, engine::Group* group, std::function<void()> action) {
    createObjectOptions o;
    o.image = normal;
    o.pushed = pushed;
    o.x = x;
    o.y = y;
    o.group = &parentOf(app, group);
    o.action = std::move(action);
    return createObject(app, o);
}

// The button appears later, if at all, so there is nothing to return. A normal picture that isn't
// remote does nothing, while a pushed one that isn't remote is only left out.
void createButton2(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action) {
    if (!display::isRemote(normal)) return;
    fetchedButton(app, normal, display::isRemote(pushed) ? pushed : "", x, y, group, std::move(action), 300, "");
}

// The pushed picture and its folder are accepted but not used. The group is handed on as given,
// null included, where createButton puts in the stage itself.
engine::DisplayObjectRef createButton3(App& app, const std::string& normal, engine::Folder folder,
                                       const std::string&, engine::Folder, double x, double y,
                                       engine::Group* group, std::function<void()> action) {
    createObjectOptions o;
    o.image = normal;
    o.dir = folder;
    o.x = x;
    o.y = y;
    o.group = group;
    o.action = std::move(action);
    return createObject(app, o);
}

// Wraps the button in a group of its own and returns that group. The options are copied, so the
// caller's group and hitArea stay as they were. A missing or removed group gives null.
std::shared_ptr<engine::Group> createObject2(App& app, const createObjectOptions& options, double width, double height) {
    if (!options.group || options.group->removed()) return nullptr;
    auto holder = options.group->newGroup();
    createObjectOptions o = options;
    o.group = holder.get();
    o.hitArea = {width, height};
    auto picture = createObject(app, o);
    if (!picture) {
        // Takes the empty holder out again, so a failed picture leaves nothing behind in the
        // caller's group.
        holder->removeSelf();
        return nullptr;
    }
    // Done once the picture is inside, since the centre is taken from what the group contains.
    holder->setReferencePoint(engine::refpoint::center);
    return holder;
}

void prePrepareResource(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                        engine::Group* group, std::function<void()> action) {
    prepare(app, normal, pushed, x, y, group, std::move(action), "error");
}

void prePrepareResource2(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                         engine::Group* group, std::function<void()> action) {
    prepare(app, normal, pushed, x, y, group, std::move(action), "library error");
}

// Follows the same rules as createButton2, but passes 500 instead of 300 as pushedMs.
void downloadImage(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action) {
    if (!display::isRemote(normal)) return;
    fetchedButton(app, normal, display::isRemote(pushed) ? pushed : "", x, y, group, std::move(action), 500, "");
}

// done runs at once when the file exists, or after a 200 answer. For a refused URL or name, a
// network error or any other status it is dropped without a call, unlike display::checkDownload,
// which also calls back for other complete answers.
void checkDownload2(App& app, const std::string& url, std::function<void()> done, const std::string& subFolder,
                    engine::Folder folder, const std::string& prefix) {
    const std::string name = display::cacheName(url);
    if (name.empty() || !app.require<network>().allowedUrl(url)) return;
    // Subfolder "a", prefix "p_" and cache name "x.png" give "a/p_x.png". The joined path goes
    // through resolve as a whole, so subFolder and prefix are checked together with the name.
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
    const std::string key = dest->string();
    auto it = k.pending.find(key);
    if (it != k.pending.end()) { // under way: wait for that transfer instead of fetching twice
        if (done) it->second.waiters.push_back(std::move(done));
        return;
    }
    std::filesystem::create_directories(dest->parent_path(), ec);
    kept::Pending& p = k.pending[key];
    if (done) p.waiters.push_back(std::move(done));
    // This callback uses k without testing alive; it relies on the destructor of kept cancelling
    // whatever is still in pending.
    p.request = app.engine().http.download(url, *dest, [&k, key](const engine::HttpResponse& r) {
        // The entry leaves the map before the waiters run, so a waiter may ask for the same file
        // again without joining a finished transfer, and the list it is called from can't change
        // underneath it.
        auto node = k.pending.extract(key);
        if (node.empty() || r.status != 200) return;
        for (auto& waiter : node.mapped().waiters) waiter();
    });
}

namespace {

// The connection-error overlay of networkDownload: a veil, a plate, and the reload button.
void connectError(App& app, std::function<void()> retry) {
    auto g = app.engine().stage().newGroup();
    const double W = app.g.W, H = app.g.H;
    background(*g, 0, 0, W, H, true, false);
    g->newRoundedRect({{.left = W / 2 - 240, .top = H / 2 - 150, .width = 480, .height = 300, .fill = {255, 255, 255, 255}}, 12});
    auto line = g->newText({.text = "通信に失敗しました", .size = 30, .color = {60, 60, 60, 255}});
    line->setReferencePoint(engine::refpoint::center);
    line->x = W / 2;
    line->y = H / 2 - 60;
    // The action is stored in a button inside this group; a strong pointer there would make the
    // group keep itself alive.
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
        if (!overlay || overlay->removed()) return true;
        // The retry starts after the fade and the removal, so if it fails too, its new overlay
        // isn't stacked on this one.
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

// Returns true once the request has started, which says nothing about its outcome. False means
// that nothing was sent: another method, a refused URL or a refused file name. The listener hears
// only of a 200; any other result puts up the reload overlay, whose button sends the same call
// again.
bool networkDownload(App& app, const std::string& url, const std::string& method, NetworkListener listener,
                     const nlohmann::ordered_json& params, const std::string& file, engine::Folder folder) {
    if ((method != "GET" && method != "POST") || !app.require<network>().allowedUrl(url)) return false;
    std::optional<std::filesystem::path> dest;
    // Resolved before sending, so a bad file name is reported to the caller at once and not after
    // the transfer.
    if (!file.empty() && !(dest = app.require<library>().resolve(file, folder))) return false;
    engine::HttpRequest req;
    req.method = method;
    req.url = url;
    req.timeoutMs = network::kAttemptTimeoutMs;
    // Only a string "body" and headers with string values are taken over; everything else in
    // params is ignored.
    if (params.is_object()) {
        if (auto b = params.find("body"); b != params.end() && b->is_string()) req.body = b->get<std::string>();
        if (auto h = params.find("headers"); h != params.end() && h->is_object())
            for (const auto& [k, v] : h->items())
                if (v.is_string()) req.headers.emplace_back(k, v.get<std::string>());
    }
    auto alive = aliveOf(app);
    app.engine().http.request(req, [&app, alive, url, method, listener, params, file, folder, dest](const engine::HttpResponse& r) {
        if (!*alive) return;
        if (r.status != 200) {
            // The old retry went through the never-set networkRequest: here the same call again.
            connectError(app, [&app, alive, url, method, listener, params, file, folder] {
                if (*alive) networkDownload(app, url, method, listener, params, file, folder);
            });
            return;
        }
        if (dest) {
            std::error_code ec;
            std::filesystem::create_directories(dest->parent_path(), ec);
            // The temporary stream closes at the end of the statement, so the listener below can
            // already read the file.
            std::ofstream(*dest, std::ios::binary) << r.body;
        }
        if (listener) listener(NetworkEvent{.response = r.body, .reply = engine::parseJson(r.body), .url = url});
    });
    return true;
}

// Sends one request and polls its result every 500 ms, then calls then once, with true only for
// status 200. A missing, malformed or non-http(s) setting returns false and then is never called.
bool connectivityProbe(App& app, std::function<void(bool)> then) {
    const std::string url = app.settings().text("connectivity_probe_url");
    std::string scheme, authority;
    if (url.empty() || !splitUrl(url, scheme, authority) || (scheme != "http" && scheme != "https")) return false;
    kept& k = app.require<kept>();
    // A newer probe replaces the one under way, whose then is not called any more.
    app.engine().http.cancel(k.probeRequest);
    app.engine().timers.cancel(k.probeTimer);
    auto status = std::make_shared<long>(0); // 0: no answer yet
    engine::HttpRequest req;
    req.url = url;
    req.timeoutMs = 30000;
    // A failed request is stored as -1, because 0 has to go on meaning that there is no answer
    // yet.
    k.probeRequest = app.engine().http.request(req, [status](const engine::HttpResponse& r) {
        *status = r.status > 0 ? r.status : -1;
    });
    auto polls = std::make_shared<int>(0);
    k.probeTimer = app.engine().timers.after(500, [&app, &k, status, polls, then](engine::TimerEvent&) {
        // polls grows only while there is no answer. The 60th tick, after about 30 seconds, gives
        // up and reports false; an answer after 1.2 seconds is seen at the tick at 1.5.
        if (*status == 0 && ++*polls < 60) return;
        app.engine().timers.cancel(k.probeTimer);
        app.engine().http.cancel(k.probeRequest);
        k.probeTimer = 0;
        k.probeRequest = 0;
        // Called last, with both ids already cleared, so then may start another probe without its
        // new ids being overwritten.
        if (then) then(*status == 200);
    }, 0);
    return true;
}

// Frames 1 and 3 are the two resting pictures, 2 and 4 their pressed ones. The visible child is
// the whole state: the listeners read it back through switchFrame. State 1 starts on frame 1, any
// other value on frame 3. If one picture is missing, the group is removed and null returned.
std::shared_ptr<engine::Group> createSwitch(App& app, const switchFrames& frames, double x, double y, int state,
                                            std::function<void()> first, std::function<void()> second) {
    auto sw = app.engine().stage().newGroup();
    for (const auto& f : frames.files) {
        auto pic = app.require<display>().newImage(*sw, f);
        if (!pic) {
            sw->removeSelf();
            return nullptr;
        }
        pic->setTopLeft(0, 0);
        pic->isVisible = false;
    }
    sw->x = x;
    sw->y = y;
    // Addresses children 0 to 3 by index, so the four pictures must stay the first children, in
    // this order. The weak pointer lets the timer below fire harmlessly after the switch has gone.
    auto show = [w = std::weak_ptr(sw)](int frame) {
        if (auto g = w.lock())
            for (size_t i = 0; i < 4; ++i) g->child(i)->isVisible = static_cast<int>(i) + 1 == frame;
    };
    show(state == 1 ? 1 : 3);
    auto back = std::make_shared<engine::TimerId>(0);
    auto* timers = &app.engine().timers;
    // The listener belongs to the switch itself, so it holds a raw pointer; a shared one would
    // form a cycle.
    sw->on("touch", [sw = sw.get(), show, back, timers](engine::TouchEvent& ev) {
        if (ev.phase != engine::TouchPhase::Began) return true;
        const int now = switchFrame(*sw);
        if (now != 1 && now != 3) return true;
        show(now + 1);
        timers->cancel(*back);
        *back = timers->after(500, [show, now](engine::TimerEvent&) { show(now); });
        return true;
    });
    // A tap counts only on a pressed frame: 4 changes to 1 and calls first, 2 changes to 3 and
    // calls second. Once the timer has put the resting frame back, a tap does nothing.
    sw->on("tap", [sw = sw.get(), show, back, timers, first, second](engine::TouchEvent&) {
        const int now = switchFrame(*sw);
        if (now != 2 && now != 4) return true;
        // Without this the pending timer would bring the old resting frame back over the new one.
        timers->cancel(*back);
        show(now == 4 ? 1 : 3);
        if (now == 4 && first) first();
        if (now == 2 && second) second();
        return true;
    });
    return sw;
}

// The first visible child decides; 0 means that none of the first four is visible.
int switchFrame(const engine::Group& sw) {
    for (size_t i = 0; i < sw.numChildren() && i < 4; ++i)
        if (sw.child(i)->isVisible) return static_cast<int>(i) + 1;
    return 0;
}

// The two unnamed position arguments are ignored: the panel is centred in the background. Only a
// passThrough of exactly 1 lets touches by.
std::shared_ptr<engine::Group> loadingModal(App& app, double, double, engine::Group* group, double offsetX,
                                            double offsetY, double width, double height, bool dim, int passThrough) {
    auto g = indicatorGroup(app, group);
    background(*g, offsetX, offsetY, width, height, dim, passThrough == 1);
    loadingPanel(app, *g, offsetX + width / 2, offsetY + height / 2);
    return g;
}

std::shared_ptr<engine::Group> loadingModal1(App& app, const loadingModal1Options& o) {
    const double w = o.width.value_or(app.g.W), h = o.height.value_or(app.g.H);
    auto g = indicatorGroup(app, o.group);
    background(*g, 0, 0, w, h, o.filter, o.touchFoucs == 1);
    loadingPanel(app, *g, o.x.value_or(w / 2), o.y.value_or(h / 2));
    return g;
}

std::shared_ptr<engine::Group> loadingModal2(App& app, const loadingModal2Options& o) {
    auto g = indicatorGroup(app, o.group);
    // The background is laid only when both sizes are given; with one or none, nothing here holds
    // touches back.
    if (o.width && o.height) background(*g, 0, 0, *o.width, *o.height, false, false);
    const double x = o.x.value_or(o.width.value_or(app.g.W) / 2), y = o.y.value_or(o.height.value_or(app.g.H) / 2);
    // Our own plate and dots in place of the old pictures: two small dots and a larger third.
    g->newRoundedRect({{.left = x - 90, .top = y - 45, .width = 180, .height = 90, .fill = {40, 40, 40, 200}}, 18});
    const struct { double dx, dy, r; } dots[] = {{-34, 5, 9}, {0, 5, 9}, {46, -12, 13}};
    auto dotGroup = g->newGroup();
    for (const auto& d : dots) dotGroup->newCircle({.x = x + d.dx, .y = y + d.dy, .radius = d.r, .fill = {255, 236, 160, 255}});
    kept& k = app.require<kept>();
    auto step = std::make_shared<int>(0);
    // Lights one dot a step: step 0 hides dots 1 and 2 and fades in dot 0, step 1 adds dot 1, step
    // 2 adds dot 2, and step 3 starts over. It returns false once the dots are gone, which tells
    // the timer to stop.
    auto light = [&app, dg = std::weak_ptr(dotGroup), step] {
        auto d = dg.lock();
        if (!d || d->removed()) return false;
        const size_t n = static_cast<size_t>(*step % 3);
        if (n == 0) d->child(1)->isVisible = d->child(2)->isVisible = false;
        d->child(n)->isVisible = true;
        d->child(n)->alpha = 0;
        app.engine().transitions.to(d->child(n), {.timeMs = 100, .alpha = 1.0});
        ++*step;
        return true;
    };
    // The first step runs at once; otherwise all three dots would show until the first tick.
    light();
    k.dotsTimer = app.engine().timers.after(500, [&app, light](engine::TimerEvent& ev) {
        if (!light()) app.engine().timers.cancel(ev.id);
    }, 0);
    return g;
}

// May be called with no indicator up: the weak pointer then gives null and nothing is removed.
void removeLoadingModal(App& app) {
    kept& k = app.require<kept>();
    app.engine().timers.cancel(k.dotsTimer);
    k.dotsTimer = 0;
    if (auto g = k.loading.lock()) g->removeSelf();
    k.loading.reset();
}

// Each call makes a listener with finger positions of its own, so two objects need two listeners.
// One finger drags the target, two scale it, and with three or more on it the target stays as it
// is.
engine::TouchListenerRef pinchAndMove(App& app) {
    struct Fingers {
        std::map<int, std::pair<double, double>> at; // by finger id
        double startDistance = 0, startXScale = 1, startYScale = 1;
    };
    auto f = std::make_shared<Fingers>();
    // Takes the two lowest finger ids and needs at least two entries in the map; both callers test
    // for exactly two first.
    auto distance = [f] {
        auto a = f->at.begin(), b = std::next(a);
        return std::hypot(a->second.first - b->second.first, a->second.second - b->second.second);
    };
    return std::make_shared<engine::TouchListener>([&app, f, distance](engine::TouchEvent& ev) {
        engine::DisplayObject* target = ev.target;
        if (!target) return true;
        switch (ev.phase) {
        case engine::TouchPhase::Began:
            f->at[ev.id] = {ev.x, ev.y};
            // The scale is measured from the moment the second finger lands, so the starting
            // distance and both scales are recorded here.
            if (f->at.size() == 2) {
                f->startDistance = distance();
                f->startXScale = target->xScale;
                f->startYScale = target->yScale;
            }
            break;
        case engine::TouchPhase::Moved: {
            auto it = f->at.find(ev.id);
            if (it == f->at.end()) break;
            const double dx = ev.x - it->second.first, dy = ev.y - it->second.second;
            // Stored for every finger, also while pinching, so that when one lifts, the other
            // drags on from where it is and the target doesn't jump.
            it->second = {ev.x, ev.y};
            if (f->at.size() == 1) {
                // Limits the target's own position, not its edges: at x 630 with W 640, a move of
                // 20 ends at 640.
                target->x = std::clamp(target->x + dx, 0.0, app.g.W);
                target->y = std::clamp(target->y + dy, 0.0, app.g.H);
            } else if (f->at.size() == 2 && f->startDistance > 0) {
                // Worked out from the starting scale rather than the last one, so rounding doesn't
                // add up: from 100 to 150 units apart, a scale of 1.2 becomes 1.8. A starting
                // distance of 0 is kept out above, as it would divide by zero.
                const double ratio = distance() / f->startDistance;
                target->xScale = f->startXScale * ratio;
                target->yScale = f->startYScale * ratio;
            }
            break;
        }
        default: f->at.erase(ev.id); break;
        }
        return true;
    });
}

// The date is read as local time. 59 seconds or a date in the future give the text for a few
// seconds, 3599 seconds give 59 minutes, and exactly 10 days still give 10 days; beyond that the
// month and day are shown as "m.d".
std::string diffTime(const std::string& date, double nowEpochSeconds) {
    std::smatch m;
    if (!dateParts(date, m)) return "";
    std::tm t{};
    t.tm_year = std::stoi(m[1].str()) - 1900;
    t.tm_mon = std::stoi(m[2].str()) - 1;
    t.tm_mday = std::stoi(m[3].str());
    t.tm_hour = std::stoi(m[4].str());
    t.tm_min = std::stoi(m[5].str());
    t.tm_sec = std::stoi(m[6].str());
    // Lets mktime decide whether daylight saving applied on that date; 0 would shift summer times
    // by an hour.
    t.tm_isdst = -1;
    const double elapsed = nowEpochSeconds - static_cast<double>(std::mktime(&t));
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::floor(v))); };
    if (elapsed < 60) return translation("FewSeconds");
    if (elapsed < 3600) return whole(elapsed / 60) + translation("Minute");
    if (elapsed < 86400) return whole(elapsed / 3600) + translation("Hours");
    if (elapsed > 10 * 86400) return m[2].str() + "." + m[3].str();
    return whole(elapsed / 86400) + translation("Day");
}

// Estimates the height from one unwrapped layout: a text 500 wide in lines of 200 takes 3 rows,
// and each newline adds one. With a measured height of 24 at size 20 a row is 28 high, so 3 rows
// give 84. A lineWidth of 0 or less counts as one row.
double getTextHeight(App& app, double lineWidth, const std::string& text, const std::string& font, double size) {
    auto probe = app.engine().stage().newText({.text = text, .size = size, .font = font});
    const double w = probe->width(), h = probe->height();
    // The probe was put on the stage only to be measured and must go again before it is drawn.
    probe->removeSelf();
    const double rows = (lineWidth > 0 ? std::ceil(w / lineWidth) : 1) + std::count(text.begin(), text.end(), '\n');
    return (h + 0.2 * size) * rows;
}

void _mrCheckisBugFixed(App& app, std::function<void()> fn, double delayMs) {
    const std::string rule(50, '-');
    app.print({rule});
    app.print({"delay", delayMs, "function", fn ? "set" : "none"});
    app.print({rule});
    // An empty function is only logged; calling it from the timer would throw
    // std::bad_function_call.
    if (fn) app.engine().timers.after(delayMs, [fn](engine::TimerEvent&) { fn(); });
}

} // namespace Module::legacy
