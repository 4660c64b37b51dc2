/*
 * Keeps one web view per named ad slot, rules on each request its page makes, and runs a rewarded
 * video that plays in the browser and returns through the app's own address. `init` gives the
 * slots their addresses, `show` puts a slot's view on the stage, and `onRequest` sends tapped ad
 * links to the browser and shows the slot afresh. `wallOpen` is shared by all slots: pages of the
 * wall host are shown only while it is set. For a video, `showRewardedVideo` writes a session id
 * to a file and `endedRewardedVideo` compares the returning address with it, so the answer does
 * not depend on the id still being in memory.
 */
#include "Plugin/webviewAds.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Module/library.h"
#include "Module/lua.h"
#include "Module/mrutil.h"
#include "Module/network.h"
#include "Module/textutil.h"
#include "Plugin/ads.h"
#include "Plugin/webViews.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"
#include "engine/net/Url.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Plugin {

namespace {

using ojson = nlohmann::ordered_json;

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

std::optional<double> numberOf(const ojson& o, const char* key) {
    // No object, no key and no number all give nullopt, so the caller keeps its default; a 0
    // counts as given.
    if (!o.is_object() || !o.contains(key) || !o[key].is_number()) return std::nullopt;
    return o[key].get<double>();
}

bool isId(const std::string& s) {
    // The shape `showRewardedVideo` asks for: "ab12cd3" passes, "AB12cd3" or a cut-off "ab12" does
    // not.
    return s.size() == 7 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// The value of key in the query of url, when it is letters and digits only.
std::optional<std::string> queryValue(const std::string& url, const std::string& key) {
    const size_t q = url.find('?');
    if (q == std::string::npos) return std::nullopt;
    // The fragment is cut off: in "x?a=1#b" the "?" is at 1 and the "#" at 5, which leaves three
    // characters, "a=1".
    const std::string query =
        url.substr(q + 1, url.find('#', q) == std::string::npos ? std::string::npos : url.find('#', q) - q - 1);
    std::optional<std::string> found;
    size_t i = 0;
    // The last pair sets i to size + 1, which ends the loop. An empty query gives one empty pair,
    // passed over for want of a "=".
    while (i <= query.size()) {
        size_t amp = query.find('&', i);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(i, amp - i);
        const size_t eq = pair.find('=');
        // Compares the whole name up to the "=", so "session2=x" is not taken for "session".
        if (eq != std::string::npos && pair.compare(0, eq, key) == 0) {
            if (found) return std::nullopt; // a key twice: which one the page meant is unknown
            found = pair.substr(eq + 1);
        }
        i = amp + 1;
    }
    // A bad value is refused whole, not trimmed. Percent-encoded text fails too, because "%" is
    // neither letter nor digit.
    if (!found || found->empty() || found->size() > 128 ||
        !std::all_of(found->begin(), found->end(), [](unsigned char c) { return std::isalnum(c); }))
        return std::nullopt;
    return found;
}

// Equal texts, letter case aside, in time that does not depend on where they differ.
bool sameDigest(const std::string& a, const std::string& b) {
    // Also turns down the "" that `proof` gives on failure, since `queryValue` never hands over an
    // empty hash.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])) ^
                                           std::tolower(static_cast<unsigned char>(b[i])));
    return diff == 0;
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The host a URL leads to, by the one URL reader the game's requests use; "" for no address.
std::string hostOf(const std::string& url) {
    auto origin = engine::originOf(url);
    return origin ? origin->host : "";
}

} // namespace

webviewAds::webviewAds(App& app)
    : app_(app), wallHost_(hostOf("http://" + app.settings().text("adwall_host"))),
      scheme_(lowered(app.settings().text("url_scheme"))), returnKey_(app.settings().text("rewarded_video_key")) {
    // The app may be opened through its address at any time, also before any video was asked for.
    system_ = std::make_shared<std::function<void(const engine::SystemEvent&)>>([this](const engine::SystemEvent& e) {
        if (e.type == "applicationOpen" && !e.url.empty()) endedRewardedVideo(e.url);
    });
    // The pointer is kept as a member because the destructor needs the same one to take the
    // listener off.
    app.engine().runtime.addSystem(system_);
    app.require<ads>().attach(ads::PageService::webview, *this);
}

webviewAds::~webviewAds() {
    // The listener calls into this object, so it has to go with it.
    app_.engine().runtime.removeSystem(system_);
    for (auto& [slot, s] : slots_)
        if (s.view) s.view->removeSelf();
}

void webviewAds::init(const ojson& urls) {
    // The views come down first; once the slots are cleared, nothing here could reach them any
    // more.
    for (auto& [slot, s] : slots_)
        if (s.view) s.view->removeSelf();
    slots_.clear();
    if (!urls.is_object()) return;
    for (const auto& [slot, url] : urls.items()) {
        // Entries past the limit are dropped in the table's own order, which ordered_json keeps.
        if (slots_.size() >= maxSlots) break;
        if (url.is_string()) slots_[slot].url = url.get<std::string>();
    }
}

std::shared_ptr<platform::WebView> webviewAds::view(const std::string& ads_type) const {
    auto it = slots_.find(ads_type);
    // Null means either an unknown slot or one with no view up.
    return it == slots_.end() ? nullptr : it->second.view;
}

webviewAds::Rect webviewAds::rectOf(const std::string& ads_type, const ojson& opts) const {
    const auto& g = app_.g;
    Rect r;
    // x and y are the top left corner here. With g.H 960 the icon strip runs from y 490 to 610. A
    // type not listed starts with nothing set and needs all four values from the options.
    if (ads_type == "icon") r = {0.0, g.H / 2 + 10, g.W, 120.0};
    else if (ads_type == "header") r = {0.0, 0.0, g.W, 100.0};
    else if (ads_type == "footer") r = {0.0, g.H - 100, g.W, 100.0};
    else if (ads_type == "wall" || ads_type == "interstitial") r = {0.0, 0.0, g.W, g.H};
    if (auto v = numberOf(opts, "x")) r.x = v;
    if (auto v = numberOf(opts, "y")) r.y = v;
    if (auto v = numberOf(opts, "width")) r.width = v;
    if (auto v = numberOf(opts, "height")) r.height = v;
    return r;
}

// The test for empty matters: `hostOf` gives "" for a relative page, which would otherwise match
// an unset wall host.
bool webviewAds::onWallHost(const std::string& url) const { return !wallHost_.empty() && hostOf(url) == wallHost_; }

std::optional<std::string> webviewAds::loadable(const std::string& url) const {
    if (engine::originOf(url)) return url;
    if (url.find(':') != std::string::npos) return std::nullopt; // any other scheme
    // A relative address is a page of the resource folder; the web view reads it from there.
    const std::string path = url.substr(0, url.find_first_of("?#"));
    if (!app_.require<Module::library>().resolve(path, engine::Folder::Resource)) return std::nullopt;
    // The query and fragment are dropped: "ad/page.html?x=1" is loaded as "ad/page.html".
    return path;
}

void webviewAds::show(const std::string& ads_type, const ojson& ads_option) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定して下さい");
    const Rect r = rectOf(ads_type, ads_option);
    // Kept so that `onRequest` can show the slot again in the same place; empty options leave the
    // earlier ones standing.
    if (ads_option.is_object() && !ads_option.empty()) option[ads_type] = ads_option;
    Slot& slot = slots_[ads_type];
    slot.isVisible = true;
    if (slot.url.empty()) {
        // Nothing to show; the "fail" answer ends it, so no wait is left behind for the slot.
        prepare(ads_type);
        return;
    }
    // Comes before the rectangle test because the video plays in the browser and needs no place on
    // the stage.
    if (ads_type == "rewardedVideo") {
        showRewardedVideo(slot.url);
        return;
    }
    // Tests whether the values are there, not whether they are zero: the header's x 0 and y 0
    // pass.
    if (!r.x || !r.y || !r.width || !r.height) throw std::logic_error("ERROR : 座標、サイズが指定されていません");
    // Returns without an event; `onRequest` sets `wallOpen` when it lets a wall page through.
    if (onWallHost(slot.url) && !wallOpen) return;
    // Settled before the old view is removed, so a refused address leaves that view up.
    const auto page = loadable(slot.url);
    if (!page) {
        app_.print({"webviewAds : not a page a web view may load, for", ads_type});
        return;
    }
    removeView(ads_type); // a slot holds one view
    platform::WebViewDef def;
    // The definition wants the centre: on 640 by 960 the footer's corner (0, 860) becomes (320,
    // 910).
    def.x = *r.x + *r.width / 2;
    def.y = *r.y + *r.height / 2;
    def.width = *r.width;
    def.height = *r.height;
    def.tag = ads_type;
    def.transparent = true;
    auto view = app_.require<webViews>().get().newWebView(
        app_.engine().stage(), def,
        [this, ads_type](const platform::WebRequest& req) { return onRequest(ads_type, req); });
    // Stored ahead of the request, so that an `onRequest` running during it finds the view in its
    // slot and can remove it.
    slot.view = view;
    view->request(*page);
    send(Event("webviewAds", {{"name", "webviewAds"}, {"phase", "showed"}, {"ads_type", ads_type}}));
}

void webviewAds::removeView(const std::string& ads_type) {
    auto it = slots_.find(ads_type);
    if (it == slots_.end() || !it->second.view) return;
    // Taken out of the slot first, which leaves the slot empty even when removeSelf throws; the
    // error is only printed and the caller goes on.
    auto view = std::move(it->second.view);
    it->second.view.reset();
    try {
        view->removeSelf();
    } catch (const std::exception& e) { app_.print({"webviewAds : could not take the view down:", e.what()}); }
}

void webviewAds::remove(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定して下さい");
    auto it = slots_.find(ads_type);
    if (it == slots_.end()) return;
    // Only the view goes. The slot keeps its address, so a later `show` works without a new
    // `init`.
    removeView(ads_type);
    it->second.isVisible = false;
}

void webviewAds::prepare(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定してください");
    Slot& slot = slots_[ads_type];
    slot.isVisible = true;
    // Loads nothing: the answer is given at once and only says whether an address is known.
    const char* answer = slot.url.empty() ? "fail" : "prepared";
    send(
        Event("webviewAds", {{"name", "webviewAds"}, {"response", answer}, {"phase", answer}, {"ads_type", ads_type}}));
}

void webviewAds::reveal(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定して下さい");
    auto it = slots_.find(ads_type);
    if (it == slots_.end()) return;
    // The page stays loaded and only its group is switched; a slot without a view does not get one
    // here.
    if (it->second.view) it->second.view->group()->isVisible = true;
    it->second.isVisible = false;
}

void webviewAds::unreveal(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定して下さい");
    auto it = slots_.find(ads_type);
    if (it == slots_.end()) return;
    if (it->second.view) it->second.view->group()->isVisible = false;
    it->second.isVisible = true;
}

void webviewAds::prepare_prev(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定してください");
    Slot& slot = slots_[ads_type];
    slot.isVisible = true;
    slot.prepared = false;
    app_.require<Module::network>().request(
        app_.g.urlBase + "ads/get.php", "POST",
        [this, ads_type](const Module::NetworkEvent& e) {
            // An answer that is no object ends here: `prepared` stays false and no event is sent.
            const ojson answer = engine::parseJson(e.response);
            if (!answer.is_object()) return;
            // Looked up again by name, because an `init` during the request may have cleared the
            // slots and a kept reference would dangle.
            Slot& s = slots_[ads_type];
            // Without a "url" the slot keeps its old address and still reports "prepared".
            if (answer.contains("url") && answer["url"].is_string()) s.url = answer["url"].get<std::string>();
            s.prepared = true;
            send(Event(
                "webviewAds",
                {{"name", "webviewAds"}, {"response", "prepared"}, {"phase", "prepared"}, {"ads_type", ads_type}}));
        },
        {{"type", ads_type}, {"platform", app_.g.platform}});
}

// --- links -----------------------------------------------------------------------------------

bool webviewAds::onRequest(const std::string& ads_type, const platform::WebRequest& r) {
    if (r.errorCode != 0) {
        app_.print({"webviewAds : a page did not load in", ads_type, r.errorMessage});
        wallOpen = false;
        return false;
    }
    const std::string& url = r.url;
    const bool tapped = r.type == "link";
    if (onWallHost(url)) {
        bool result = true;
        const std::string& platform = app_.g.platform;
        // The first matching request opens the wall and loads; the next one finds it open, is
        // stopped, and closes it. On Android only taps count, on iPhone OS every kind of request
        // does.
        if (contains(url, "wall") && ((tapped && platform == "Android") || platform == "iPhone OS")) {
            if (wallOpen) {
                result = false;
                wallOpen = false;
            } else {
                wallOpen = true;
            }
        } else if (contains(url, "open")) {
            result = false;
            wallOpen = false;
            app_.require<Plugin::browser>().open(url);
        }
        if (!result) {
            // Both slots are emptied, whichever of them asked.
            removeView("wall");
            removeView("interstitial");
            wallOpen = false;
        }
        return result;
    }
    if (tapped && !contains(url, "html#")) {
        app_.require<Plugin::browser>().open(url);
        removeView(ads_type);
        // `wallOpen` is cleared only after this call, since `show` reads it and would turn away a
        // slot on the wall host.
        show(ads_type, option.contains(ads_type) ? option[ads_type] : ojson::object()); // a fresh ad in its place
        wallOpen = false;
        return false;
    }
    return true;
}

// --- the web rewarded video -------------------------------------------------------------------

std::string webviewAds::proof(const std::string& id, const std::string& solt) {
    // The id comes first and nothing stands between the two: "ab12cd3" and "xy" are hashed as
    // "ab12cd3xy". The result is the SHA-256 in hex, or "" when hashing fails.
    const std::string text = id + solt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr) != 1) return "";
    return Module::toHex(digest, n);
}

void webviewAds::showRewardedVideo(const std::string& url) {
    const std::string& platform = app_.g.platform;
    if (platform != "iPhone OS" && platform != "Android") return;
    // OS randomness: the id is the only thing that keeps another page from paying.
    const std::string id = app_.require<Module::mrutil>().random(7, "%l%d");
    // Written before the page opens, since a return would have nothing to match without it. Each
    // new video overwrites the id, so only the latest one can be answered.
    if (!app_.require<Module::library>().writeText(sessionFile, id)) {
        app_.print({"webviewAds : the video's session could not be kept; no video"});
        return;
    }
    // "v.html" gets "?session=", while "v.html?a=1" gets "&session=".
    const std::string page = url + (url.find('?') == std::string::npos ? "?session=" : "&session=") + id;
    if (!app_.require<Plugin::browser>().open(page)) app_.print({"webviewAds : the video page could not be opened"});
}

void webviewAds::endedRewardedVideo(const std::string& url) {
    const auto fail = [this] { send(Event("failed", {{"type", "webviewAds"}, {"name", "failed"}})); };
    // Only the game's own address brings a video back: a page elsewhere is no return.
    if (url.size() > maxReturnBytes || scheme_.empty() || lowered(url.substr(0, scheme_.size() + 1)) != scheme_ + ":") {
        fail();
        return;
    }
    const auto solt = queryValue(url, "solt");
    const auto hash = queryValue(url, "hash");
    const auto session = queryValue(url, "session");
    auto& lib = app_.require<Module::library>();
    const auto kept = lib.readText(sessionFile);
    // The optionals are tested before they are read, so this order must stay. A refused return
    // leaves the file in place, and a matching one can still follow.
    if (!solt || !hash || !session || !kept || !isId(*kept) || *session != *kept || paid_.count(*kept) ||
        !sameDigest(proof(*kept, *solt), *hash)) {
        fail();
        return;
    }
    paid_.insert(*kept); // once, even when the file can't be deleted
    // `paid_` lasts only as long as this object; after a restart it is the missing file that keeps
    // the session from paying again.
    if (!lib.deleteDocument(sessionFile)) app_.print({"webviewAds : the paid session's file stayed"});
    send(Event("reward", {{"type", "webviewAds"}, {"name", "reward"}}));
}

} // namespace Plugin
