/*
 * Builds four kinds of web panel on the stage from a table of page addresses and closes them on
 * links tapped inside. `show` and `remove` route by kind; each form gets its web view from `page`,
 * and the view's requests come back to that kind's handler, whose bool lets the load go on or
 * stops it. `init` has to fill the table first, as a kind without an address shows nothing. A page
 * can fail while it is being requested, so the forms check after `page` that they still stand
 * before they animate and report "showed".
 */
#include "Plugin/vorelAds.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Plugin/ads.h"
#include "Plugin/webViews.h"
#include "engine/Engine.h"
#include "engine/display/Shapes.h"

#include <stdexcept>

namespace Plugin {

namespace {

using ojson = nlohmann::ordered_json;

// A plain search over the whole URL, query included, with letter case counting: "close" is also
// found in "closed.html".
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The options' x, y, width and height over r.
void takeRect(vorelAds::Rect& r, const ojson& o) {
    // Options that are no object leave r as it was.
    if (!o.is_object()) return;
    // Each key is taken by itself, so {"x": 200} moves only the centre and keeps the size; a value
    // that is not a number is passed over.
    for (auto [key, field] : {std::pair{"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}})
        if (o.contains(key) && o[key].is_number()) *field = o[key].get<double>();
}

// Turns a removed group into null, so callers need one test for "never made" and "already gone".
std::shared_ptr<engine::Group> up(const std::shared_ptr<engine::Group>& g) { return g && !g->removed() ? g : nullptr; }

} // namespace

vorelAds::vorelAds(App& app) : app_(app) {
    const auto& g = app.g;
    // Centre and size, not corner: with g.W 640 the interstitial's centre is at x 320 and its left
    // edge at 20.
    interstitial = {g.W / 2, g.H / 2 + 75, 600, 500};
    zunabi = {100, 90, 180, 150};
    app.require<ads>().attach(ads::PageService::vorel, *this);
}

vorelAds::~vorelAds() {
    // The wall has no group member and goes through its view; the others go through their groups.
    // An affiliate or interstitial panel that is already fading has left these members, and its
    // own timer or transition takes it down.
    if (wall_) wall_->removeSelf();
    for (auto& g : {affiliate_, interstitial_, zunabi_})
        if (g) g->removeSelf();
}

void vorelAds::init(const ojson& table) {
    // The old table goes before the new one is looked at, so a table that is no object leaves no
    // kinds at all.
    urls = ojson::object();
    if (!table.is_object()) return;
    // Each address is wrapped: {"wall": "a"} is kept as {"wall": {"url": "a"}}. Values that are
    // not strings are skipped.
    for (const auto& [kind, url] : table.items())
        if (url.is_string()) urls[kind] = {{"url", url}};
}

std::string vorelAds::urlOf(const std::string& kind) const {
    // The test must come first, because reading a missing key of a const JSON object is undefined.
    // The "" it gives means "nothing to show" to every form.
    if (!urls.contains(kind) || !urls[kind].contains("url")) return "";
    return urls[kind]["url"].get<std::string>();
}

void vorelAds::send(const std::string& kind, const char* phase) {
    Event e(kind, {{"type", "vorelAds"}, {"phase", phase}, {"name", kind}});
    dispatchEvent(e);
}

void vorelAds::show(const std::string& kind, const ojson& options) {
    if (kind.empty()) throw std::logic_error("ads_typeを指定して下さい");
    if (kind == "wall") showMrWall(options);
    else if (kind == "affiliate") showAffiliate(options);
    else if (kind == "interstitial") showInterstitial(options);
    else if (kind == "zunabi") showZunabi(options);
    else app_.print({"ads_typeが対応していません", kind});
}

void vorelAds::remove(const std::string& kind) {
    if (kind.empty()) throw std::logic_error("ads_typeを指定して下さい");
    if (kind == "interstitial") removeInterstitial();
    else if (kind == "zunabi") removeZunabi();
    else if (kind != "wall" && kind != "affiliate") app_.print({"ads_typeが対応していません", kind});
    // The wall and the affiliate panel close only from their own page or button.
}

std::shared_ptr<platform::WebView> vorelAds::page(engine::Group& parent, const std::string& kind, double x, double y,
                                                  double width, double height, bool transparent) {
    platform::WebViewDef def{x, y, width, height, kind, transparent};
    using Handler = bool (vorelAds::*)(const platform::WebRequest&);
    // The handler is picked once, by kind; a kind not named here would get the interstitial's.
    const Handler handler = kind == "wall"        ? &vorelAds::onWall
                            : kind == "affiliate" ? &vorelAds::onAffiliate
                            : kind == "zunabi"    ? &vorelAds::onZunabi
                                                  : &vorelAds::onInterstitial;
    // The callback holds `this`, so the service has to outlive the view.
    auto view = app_.require<webViews>().get().newWebView(
        parent, def, [this, handler](const platform::WebRequest& r) { return (this->*handler)(r); });
    view->request(urlOf(kind));
    return view;
}

void vorelAds::closeButton(const std::string& image, engine::Group& group, double x, double y,
                           std::function<void()> action) {
    // x and y count from the group's own origin, so a caller with a centred group subtracts half
    // the screen.
    Module::newPushImageOptions o;
    o.image = image;
    o.focusX = x;
    o.focusY = y;
    o.group = &group;
    o.action = std::move(action);
    app_.require<Module::btn>().newPushImage(o);
}

// --- the wall ---------------------------------------------------------------------------------

void vorelAds::showMrWall(const ojson& options) {
    const std::string url = urlOf("wall");
    if (url.empty()) return;
    if (wall_ && !wall_->removed()) return; // one wall at a time
    const auto& g = app_.g;
    std::string direction = "right";
    if (options.is_object() && options.contains("direction") && options["direction"].is_string())
        direction = options["direction"].get<std::string>();
    // The wall starts one full screen away from the centre. With 640 by 960: right (960, 480),
    // left (-320, 480), top (320, -480), bottom (320, 1440). An unknown direction stays "right".
    // The start is kept in members because `closeWall` slides back to it.
    wallStartX_ = 1.5 * g.W, wallStartY_ = g.H / 2;
    if (direction == "left") wallStartX_ = -g.W / 2, wallStartY_ = g.H / 2;
    else if (direction == "top") wallStartX_ = g.W / 2, wallStartY_ = -g.H / 2;
    else if (direction == "bottom") wallStartX_ = g.W / 2, wallStartY_ = 1.5 * g.H;
    // Left set by the wall before; without this `closeWall` would ignore the new one.
    wallClosing_ = false;
    wall_ = page(app_.engine().stage(), "wall", wallStartX_, wallStartY_, g.W, g.H, false);
    if (!wall_ || wall_->removed()) return; // its page failed at once
    app_.engine().transitions.to(wall_->group(),
                                 {.timeMs = wallMs, .x = g.W / 2, .y = g.H / 2, .easing = engine::easing::inQuad});
    send("wall", "showed");
}

void vorelAds::closeWall(bool slide) {
    // The flag makes a second close during the slide do nothing, so one wall sends one "closed".
    if (!wall_ || wall_->removed() || wallClosing_) return;
    wallClosing_ = true;
    auto view = wall_;
    if (!slide) {
        view->removeSelf();
        send("wall", "closed");
        return;
    }
    auto& transitions = app_.engine().transitions;
    // The opening slide may still be running and would pull the same x and y the other way.
    transitions.cancel(view->group().get());
    transitions.to(view->group(), {.timeMs = wallMs,
                                   .x = wallStartX_,
                                   .y = wallStartY_,
                                   .easing = engine::easing::inQuad,
                                   .onComplete = [this, view] {
                                       // The view is gone before "closed" goes out, so a listener
                                       // that shows the next wall is not turned away by the
                                       // one-wall test.
                                       view->removeSelf();
                                       send("wall", "closed");
                                   }});
}

bool vorelAds::onWall(const platform::WebRequest& r) {
    if (r.errorCode != 0) { // a wall without its page is no use: it goes
        closeWall(false);
        return false;
    }
    if (r.type != "link") return true;
    // Tested ahead of "close": a link with both words goes to the browser, and the wall leaves
    // without its slide.
    if (contains(r.url, "store")) {
        app_.require<Plugin::browser>().open(r.url);
        closeWall(false);
        return false;
    }
    if (contains(r.url, "close")) {
        closeWall(true);
        return false;
    }
    return true;
}

// --- the affiliate panel -----------------------------------------------------------------------

void vorelAds::showAffiliate(const ojson& options) {
    const std::string url = urlOf("affiliate");
    if (url.empty()) return;
    // A second showing replaces the first, which goes without a "closed".
    if (up(affiliate_)) affiliate_->removeSelf();
    const auto& g = app_.g;
    // On a 640 by 960 screen: centre (320, 530), size 540 by 760.
    Rect r{g.W / 2, g.H / 2 + 50, g.W - 100, g.H - 200};
    takeRect(r, options); // for this showing only
    auto& engine = app_.engine();
    affiliate_ = engine.stage().newGroup();
    affiliate_->name = "affiliate";
    engine::RectDef v;
    v.width = g.W;
    v.height = g.H;
    v.fill = {0, 0, 0, 220};
    // The veil has to stay the group's first child, since `removeAffiliate` fades child(0).
    auto veil = affiliate_->newRect(v);
    veil->alpha = 0;
    closeButton("Plugin/ads/Images/closeIcon.png", *affiliate_, g.W - 90, 60, [this] { removeAffiliate(); });
    affiliateView_ = page(*affiliate_, "affiliate", r.x, r.y, r.width, r.height, true);
    if (!up(affiliate_)) return;
    auto view = affiliateView_->group();
    // Starts at a tenth of its size; outBack overshoots a little before it settles at 1.
    view->xScale = view->yScale = 0.1;
    engine.transitions.to(view, {.timeMs = panelMs, .xScale = 1, .yScale = 1, .easing = engine::easing::outBack});
    engine.transitions.to(veil, {.timeMs = panelMs, .alpha = 1});
    send("affiliate", "showed");
}

void vorelAds::removeAffiliate() {
    auto panel = up(affiliate_);
    if (!panel) return;
    // Cleared before the fade, so a second call returns above and a new panel can go up while this
    // one is still fading.
    affiliate_.reset();
    auto& engine = app_.engine();
    if (affiliateView_ && !affiliateView_->removed()) {
        auto view = affiliateView_->group();
        // Without the cancel a growth still running would undo the small scale set next.
        engine.transitions.cancel(view.get());
        view->xScale = view->yScale = 0.1;
    }
    affiliateView_.reset();
    engine.transitions.to(panel->child(0), {.timeMs = panelMs, .alpha = 0});
    // The timer holds the panel itself and not `this`, which keeps the group alive to the end of
    // the fade. "closed" goes out at the start of the fade, unlike the wall's.
    engine.timers.after(panelMs, [panel](engine::TimerEvent&) { panel->removeSelf(); });
    send("affiliate", "closed");
}

bool vorelAds::onAffiliate(const platform::WebRequest& r) {
    if (r.type != "link") return true;
    if (contains(r.url, "product")) {
        app_.require<Plugin::browser>().open(r.url);
        removeAffiliate();
        return false;
    }
    if (contains(r.url, "close")) {
        removeAffiliate();
        return false;
    }
    return true;
}

// --- the interstitial ----------------------------------------------------------------------------

void vorelAds::showInterstitial(const ojson& options) {
    // The flag decides whether one is up, and `removeInterstitial` clears it.
    if (is_shown_interstitial || urlOf("interstitial").empty()) return;
    is_shown_interstitial = true;
    takeRect(interstitial, options);
    if (interstitial_) interstitial_->removeSelf();
    const auto& g = app_.g;
    auto& engine = app_.engine();
    interstitial_ = engine.stage().newGroup();
    interstitial_->name = "interstitial";
    engine::RectDef v;
    v.width = g.W;
    v.height = g.H;
    v.fill = {0, 0, 0, 200};
    auto veil = interstitial_->newRect(v);
    veil->alpha = 0;
    // Tap and touch are answered with true so that they end at the veil and do not reach the
    // screen behind it.
    veil->on("tap", Module::returnTrue);
    veil->on("touch", Module::returnTrue);
    // The effect group's origin is the screen's centre, so it grows about it.
    auto effect = interstitial_->newGroup();
    effect->x = g.W / 2;
    effect->y = g.H / 2;
    double frameTop = g.H / 2 - interstitial.height / 2;
    if (auto frame = app_.require<Module::display>().newImage(*effect, g.ImgDir + "ads/popup.jpg")) {
        frame->x = 0;
        frame->y = 0;
        frameTop = g.H / 2 - frame->height() / 2;
    }
    // Screen coordinates become offsets from the effect group's centre: the default rectangle
    // lands at (0, 75).
    interstitialView_ = page(*effect, "interstitial", interstitial.x - g.W / 2, interstitial.y - g.H / 2,
                             interstitial.width, interstitial.height, true);
    if (!up(interstitial_)) return;
    // The same shift applies here: with 640 by 960 and frameTop 230 the button sits at (240, -330)
    // in the group, which is (560, 150) on the screen.
    closeButton(g.ImgDir + "ads/close.png", *effect, g.W - 80 - g.W / 2, frameTop - 80 - g.H / 2,
                [this] { removeInterstitial(); });
    effect->xScale = effect->yScale = 0.1;
    engine.transitions.to(effect, {.timeMs = panelMs, .xScale = 1, .yScale = 1, .easing = engine::easing::outBack});
    engine.transitions.to(veil, {.timeMs = panelMs, .alpha = 1});
    send("interstitial", "showed");
}

bool vorelAds::removeInterstitial() {
    // Read before the flag is cleared, as the "closed" below depends on it.
    const bool wasUp = is_shown_interstitial;
    is_shown_interstitial = false;
    if (auto panel = up(interstitial_)) {
        interstitial_.reset();
        auto& transitions = app_.engine().transitions;
        // The veil and the effect may still be opening; their transitions stop so that only the
        // panel's fade runs.
        for (const auto& child : panel->children()) transitions.cancel(child.get());
        transitions.to(panel, {.timeMs = panelMs, .alpha = 0, .easing = engine::easing::inBack, .onComplete = [panel] {
                                   panel->removeSelf();
                               }});
    }
    // Only a panel that was up closes: a screen clearing its slots must not hear a "closed".
    if (wasUp) send("interstitial", "closed");
    return true;
}

bool vorelAds::onInterstitial(const platform::WebRequest& r) {
    if (r.type != "link") return true;
    // A link without "html#" leads away from the panel's page. So "ad.html#close" closes,
    // "ad.html#next" loads inside, and "ad.html?close" opens in the browser, closing the panel
    // too.
    if (!contains(r.url, "html#")) {
        app_.require<Plugin::browser>().open(r.url);
        removeInterstitial();
        return false;
    }
    if (contains(r.url, "close")) {
        removeInterstitial();
        return false;
    }
    return true;
}

// --- the zunabi panel -----------------------------------------------------------------------------

void vorelAds::showZunabi(const ojson& options) {
    if (is_shown_zunabi || urlOf("zunabi").empty()) return;
    is_shown_zunabi = true;
    takeRect(zunabi, options);
    if (zunabi_) zunabi_->removeSelf();
    zunabi_ = app_.engine().stage().newGroup();
    zunabi_->name = "zunabi";
    if (auto frame = app_.require<Module::display>().newImage(*zunabi_, app_.g.ImgDir + "ads/ads.png")) {
        frame->x = zunabi.x;
        frame->y = zunabi.y;
    }
    // Added after the frame, and 14 lower: with the default y 90 the page's centre is at 104.
    zunabiView_ = page(*zunabi_, "zunabi", zunabi.x, zunabi.y + 14, zunabi.width, zunabi.height, true);
    if (!up(zunabi_)) return;
    send("zunabi", "showed");
}

bool vorelAds::removeZunabi() {
    const bool wasUp = is_shown_zunabi;
    is_shown_zunabi = false;
    // No fade here: the group is gone before "closed" is sent.
    if (zunabi_) zunabi_->removeSelf();
    zunabi_.reset();
    if (wasUp) send("zunabi", "closed");
    return true;
}

bool vorelAds::onZunabi(const platform::WebRequest& r) {
    if (r.type != "link") return true;
    if (!contains(r.url, "html#")) {
        app_.require<Plugin::browser>().open(r.url); // the panel stays
        return false;
    }
    // Reached only by links with "html#", so a "close" elsewhere goes to the browser instead.
    if (contains(r.url, "close")) {
        removeZunabi();
        return false;
    }
    return true;
}

// --- what is up -------------------------------------------------------------------------------------

std::shared_ptr<engine::Group> vorelAds::wallView() const {
    // The wall stays visible to callers during its closing slide, until the view is removed.
    return wall_ && !wall_->removed() ? wall_->group() : nullptr;
}
// Null as soon as closing starts, because `removeAffiliate` drops the member before the fade.
std::shared_ptr<engine::Group> vorelAds::affiliatePanel() const { return up(affiliate_); }
std::shared_ptr<engine::Group> vorelAds::interstitialPanel() const { return up(interstitial_); }
std::shared_ptr<engine::Group> vorelAds::zunabiPanel() const { return up(zunabi_); }

} // namespace Plugin
