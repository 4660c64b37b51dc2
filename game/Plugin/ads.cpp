/*
 * Routes ad slots such as "banner" or "interstitial" to the service named in a slot-to-service
 * table, and remembers which slots are up. init() asks the server for the table once; the answer
 * fills it, starts the services and sets ready_, and until then show() retries on a timer. show()
 * and remove() keep showing_ads, while hide() takes slots down into hidden_ and display() shows
 * them again. The services' events arrive through listeners made in the constructor, which hide
 * and restore the other slots around certain full-screen ads and pass the events on.
 */
#include "Plugin/ads.h"

#include "App.h"
#include "Module/lua.h"
#include "Module/network.h"
#include "Module/seeded.h"
#include "Plugin/adService.h"
#include "Plugin/admob.h"
#include "Plugin/chartboost.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"

#include <cmath>
#include <stdexcept>

namespace Plugin {

namespace {

constexpr uint64_t kTag = 0x616473ULL; // "ads"

using ojson = nlohmann::ordered_json;

// A missing key and a value of another type both give "", so callers need only test for empty.
std::string textOf(const ojson& o, const char* key) {
    return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// "ads_stage" and "interstitial_stage": numbers or numeric texts, else 0.
double stageOf(const ojson& answer, const char* key) {
    if (!answer.contains(key)) return 0;
    auto n = lua::tonumber(answer[key]);
    return n && std::isfinite(*n) ? *n : 0;
}

} // namespace

ads::ads(App& app)
    : app_(app), admob_(app.require<admob>()), chartboost_(app.require<chartboost>()),
      random_(Module::seeded(app, kTag)) {
    // The routes that hold until the server says otherwise. readEntries() overwrites single slots,
    // so an answer that names only "banner" leaves "header", "footer", "icon" and "wall" as they
    // are here.
    option = {{"service",
               {{"banner", "nend"}, {"header", "nend"}, {"footer", "nend"}, {"icon", "nend"}, {"wall", "wallora"}}}};
    handler_ = makeListener([this](Event& e) { eventHandler(e); });
    fullScreen_ = makeListener([this](Event& e) { onFullScreen(e); });
    // outsideEnded() runs first, so a listener told of the end of a full-screen ad already finds
    // its slot gone from showing_ads and can call hide() or show() on that footing.
    admobHandler_ = makeListener([this](Event& e) {
        outsideEnded("admob", e);
        eventHandler(e);
    });
    chartboostHandler_ = makeListener([this](Event& e) {
        outsideEnded("chartboost", e);
        eventHandler(e);
    });
    admob_.addEventListener(admobHandler_);
    chartboost_.addEventListener(chartboostHandler_);
}

ads::~ads() {
    auto& timers = app_.engine().timers;
    // The timer callbacks capture this, so the ones still pending in all three stores are
    // cancelled before the object goes.
    for (auto& [slot, r] : retries_) timers.cancel(r.timer);
    for (auto& [slot, list] : waiting_)
        for (engine::TimerId t : list) timers.cancel(t);
    for (engine::TimerId t : covers_) timers.cancel(t);
    admob_.removeEventListener(admobHandler_);
    chartboost_.removeEventListener(chartboostHandler_);
    // The page services were loaded after this module, so they are gone already.
}

void ads::attach(PageService which, adService& service) {
    // A reference to the member pointer, so the assignment below fills webview_ or vorel_ itself.
    // Attach before the configuration arrives: startServices() runs once and passes over a service
    // that is not there yet.
    adService*& slot = which == PageService::webview ? webview_ : vorel_;
    if (slot) throw std::logic_error("ERROR : ad service attached twice");
    slot = &service;
    service.addEventListener(handler_);
    // The own network's full-screen panels: heard after eventHandler, so the listeners see each
    // event before the slots go down or come back.
    if (which == PageService::vorel) service.addEventListener(fullScreen_);
}

// --- the ad configuration --------------------------------------------------------------------

void ads::init() {
    // The flag is set before the request goes out, so repeated calls never ask twice.
    if (requested_) return;
    requested_ = true;
    const auto& g = app_.g;
    ojson params = {{"platform", g.platform},
                    {"language", app_.engine().device().language},
                    {"height", g.H},
                    {"ver", 1}, // `__ver`: nothing in the game sets it
                    {"login_num", Module::randomInt(random_, 1, 100)}};
    app_.require<Module::network>().request(
        g.urlBase + "ads/init.php", "POST", [this](const Module::NetworkEvent& e) { onAnswer(e.response); }, params);
}

void ads::readEntries(const ojson& list, ojson& webUrls, ojson& ownUrls, ojson& admobTable) {
    size_t n = 0;
    for (const auto& entry : list) {
        // Rejected rows count towards the bound too. With a bound of 3, the fourth row ends the
        // loop, whatever the first three held.
        if (++n > maxEntries) {
            app_.print({"ads/init.php : rows past", static_cast<unsigned long>(maxEntries), "are not read"});
            break;
        }
        const std::string type = entry.is_object() ? textOf(entry, "type") : "";
        const std::string service = entry.is_object() ? textOf(entry, "service") : "";
        if (type.empty() || service.empty()) {
            app_.print({"ads/init.php : a row without type or service is left out"});
            continue;
        }
        // The last row for a slot wins, since it overwrites the route an earlier row set.
        option["service"][type] = service;
        if (entry.contains("url") && entry["url"].is_string())
            (service == "vorel" ? ownUrls : webUrls)[type] = entry["url"];
        // The app ids in option are single values, so the last row of a service decides them;
        // admobTable keeps one record per slot beside that. "nend_appID" is the key from which
        // startServices() gives admob its id.
        if (service == "chartboost") {
            option["chartboost_appID"] = textOf(entry, "appID");
            option["chartboost_appSignature"] = textOf(entry, "appSignature");
        } else if (service == "admob") {
            option["nend_appID"] = textOf(entry, "appID");
            admobTable[type] = {{"appId", textOf(entry, "appID")},
                                {"testMode", entry.contains("testMode") && lua::truthy(entry["testMode"])}};
        }
    }
}

void ads::onAnswer(const std::string& text) {
    // The first answer counts, even an unusable one: it still starts the services on the default
    // rows and sets ready_, so slots are served rather than retried.
    if (answered_) return;
    answered_ = true;
    ojson webUrls = ojson::object(), ownUrls = ojson::object(), admobTable = ojson::object();
    const ojson answer = engine::parseJson(text);
    if (answer.is_object() && answer.contains("ads") && answer["ads"].is_array()) {
        readEntries(answer["ads"], webUrls, ownUrls, admobTable);
        ads_stage = stageOf(answer, "ads_stage");
        interstitial_stage = stageOf(answer, "interstitial_stage");
        switch_ = answer.contains("ads_switch") ? lua::tostring(answer["ads_switch"]) : "banner";
        hidden_wall = answer.contains("hidden_wall") ? answer["hidden_wall"] : ojson();
        // When the key is missing, the event says false while the member hidden_wall stays null.
        Event e("hidden_wall", {{"result", answer.contains("hidden_wall") ? answer["hidden_wall"] : ojson(false)}});
        if (answer.contains("share") && answer["share"].is_object()) e["share"] = answer["share"];
        // Sent before the services start and before ready_ is set, so a show() called by a
        // listener here takes the retry path.
        dispatchEvent(e);
    } else {
        app_.print({"ads/init.php : not an ad configuration; the default rows stay"});
    }
    startServices(webUrls, ownUrls, admobTable);
    // Set after startServices(): a slot routed to admob would otherwise reach admob::show() before
    // its init(), which throws.
    ready_ = true;
}

void ads::startServices(const ojson& webUrls, const ojson& ownUrls, const ojson& admobTable) {
    bool cb = false, web = false, am = false, own = false;
    // The whole table is read first so that each service starts at most once, however many slots
    // it has. With the default rows alone, only the web-view service is started.
    for (const auto& [slot, key] : option["service"].items()) {
        const std::string k = key.get<std::string>();
        cb |= k == "chartboost";
        web |= k == "nend" || k == "wallora";
        am |= k == "admob";
        own |= k == "vorel";
    }
    if (cb)
        chartboost_.init({{"chartboost_appID", textOf(option, "chartboost_appID")},
                          {"chartboost_appSignature", textOf(option, "chartboost_appSignature")}});
    if (am) admob_.init(textOf(option, "nend_appID"), admobTable);
    if (web) {
        if (webview_) webview_->init(webUrls);
        else app_.print({"ads : the web-view ads are not built in; their slots stay empty"});
    }
    if (own) {
        if (vorel_) vorel_->init(ownUrls);
        else app_.print({"ads : the own ad network is not built in; its slots stay empty"});
    }
}

std::string ads::serviceOf(const std::string& ads_type) const {
    const auto& table = option["service"];
    // An unknown slot gives "", which matches no service, so route() logs it and the other callers
    // do nothing.
    return table.contains(ads_type) ? table[ads_type].get<std::string>() : std::string();
}

int ads::attempts(const std::string& ads_type) const {
    auto it = retries_.find(ads_type);
    return it == retries_.end() ? 0 : it->second.count;
}

adService* ads::pageService(const std::string& key) const {
    if (key == "nend" || key == "wallora") return webview_;
    if (key == "vorel") return vorel_;
    return nullptr;
}

// --- slots -----------------------------------------------------------------------------------

void ads::later(const std::string& ads_type, double ms, std::function<void()> fn) {
    // The callback needs its own timer id, which is known only after the timer is made; the shared
    // pointer carries it in. Filing the id under the slot lets remove() and the destructor cancel
    // the wait.
    auto id = std::make_shared<engine::TimerId>(0);
    *id = app_.engine().timers.after(ms, [this, ads_type, id, fn = std::move(fn)](engine::TimerEvent&) {
        // The fired timer leaves the list before fn() runs, as fn() may put a new one there or
        // remove the slot.
        std::erase(waiting_[ads_type], *id);
        fn();
    });
    waiting_[ads_type].push_back(*id);
}

void ads::show(const std::string& ads_type, const ojson& ads_option) {
    if (ads_type.empty()) throw std::logic_error("指定されたads_typeがありません");
    const ojson opts = ads_option.is_object() ? ads_option : ojson::object();
    if (showing_fads) { // an own full-screen panel is up: again once it may be gone
        // The repeated call tests the flag again, so the slot goes on waiting, fullScreenRetryMs
        // at a time, for as long as the panel is up.
        later(ads_type, fullScreenRetryMs, [this, ads_type, opts] { show(ads_type, opts); });
        return;
    }
    auto& timers = app_.engine().timers;
    if (!ready_) {
        Retry& r = retries_[ads_type];
        timers.cancel(r.timer); // the newest call carries on for the slot
        r.timer = 0;
        // With a limit of 3, the first two calls set a timer and the third logs the drop. The
        // count outlives the drop, so further calls are dropped at once until a configuration is
        // in and the record is erased below.
        if (++r.count < retryLimit) {
            r.timer = timers.after(retryMs, [this, ads_type, opts](engine::TimerEvent&) {
                // This timer has fired, so its id is cleared before show() cancels whatever the
                // record holds.
                retries_[ads_type].timer = 0;
                show(ads_type, opts);
            });
        } else {
            app_.print({"ads : no ad configuration yet, dropped", ads_type});
        }
        return;
    }
    if (auto it = retries_.find(ads_type); it != retries_.end()) {
        timers.cancel(it->second.timer);
        retries_.erase(it);
    }
    route(ads_type, opts);
    showing_ads[ads_type] = opts; // served or not, the slot counts as up
}

void ads::route(const std::string& ads_type, const ojson& opts) {
    const std::string key = serviceOf(ads_type);
    if (key == "chartboost") {
        chartboost_.show(ads_type);
    } else if (key == "admob") {
        admob_.show(ads_type, opts);
    } else if (key == "nend" || key == "wallora" || key == "vorel") {
        adService* s = pageService(key);
        if (!s) {
            app_.print({"ads : no service " + key + " for " + ads_type});
        } else if (key == "vorel" && ads_type == "interstitial") {
            // Waiting through later() lets a remove() within the delay cancel the interstitial
            // before it appears.
            later(ads_type, ownInterstitialMs, [this, ads_type, opts] {
                if (vorel_) vorel_->show(ads_type, opts);
            });
        } else {
            s->show(ads_type, opts);
        }
    } else {
        app_.print({"ads : no service routes " + ads_type});
    }
}

void ads::remove(const std::string& ads_type) {
    if (ads_type.empty() || removing_.count(ads_type)) return; // a service's "closed" may call back in
    removing_.insert(ads_type);
    auto& timers = app_.engine().timers;
    if (auto it = retries_.find(ads_type); it != retries_.end()) {
        // Keeping the count means that a screen which removes and shows a slot over and over still
        // runs into retryLimit.
        timers.cancel(it->second.timer); // the count stays
        it->second.timer = 0;
    }
    if (auto it = waiting_.find(ads_type); it != waiting_.end()) {
        for (engine::TimerId t : it->second) timers.cancel(t);
        waiting_.erase(it);
    }
    const std::string key = serviceOf(ads_type);
    // Neither outside service is told the slot; admob's remove() hides its ad whichever slot it
    // belongs to.
    if (key == "chartboost") chartboost_.remove();
    else if (key == "admob") admob_.remove();
    else if (adService* s = pageService(key)) s->remove(ads_type);
    showing_ads.erase(ads_type);
    // A screen took it down: a later display must not bring it back.
    if (hiding_ == 0) hidden_.erase(ads_type);
    removing_.erase(ads_type);
}

void ads::hide(const std::string& except) {
    // A copy, because remove() erases from showing_ads during the walk.
    const ojson up = showing_ads;
    // While this is above zero, remove() leaves hidden_ alone, so the entry written just before
    // each removal survives. As a counter it also holds when a hide() is called from within
    // another.
    ++hiding_;
    for (const auto& [slot, opts] : up.items()) {
        if (slot == except) continue;
        hidden_[slot] = opts;
        remove(slot);
    }
    --hiding_;
}

void ads::display(const std::string& except) {
    // Taken over and emptied first, so whatever a hide() records during these shows is kept for
    // the next display(). Entries skipped below are forgotten, not kept: with "header" and
    // "rewardedVideo" hidden, only "header" comes back.
    const ojson back = hidden_;
    hidden_ = ojson::object();
    for (const auto& [slot, opts] : back.items())
        if (slot != except && slot != "rewardedVideo") show(slot, opts);
}

void ads::prepare(const std::string& ads_type) {
    // Slots of "wallora", "vorel" or no service are passed over without a word.
    const std::string key = serviceOf(ads_type);
    if (key == "chartboost") chartboost_.prepare(ads_type);
    else if (key == "admob") admob_.prepare(ads_type);
    else if (key == "nend" && webview_) webview_->prepare(ads_type);
}

void ads::reveal(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定して下さい");
    // The slot must be named, but one that belongs to another service, or a web-view service that
    // is not attached, is simply ignored.
    const std::string key = serviceOf(ads_type);
    if ((key == "nend" || key == "wallora") && webview_) webview_->reveal(ads_type);
}

void ads::unreveal(const std::string& ads_type) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeを指定して下さい");
    if (serviceOf(ads_type) == "nend" && webview_) webview_->unreveal(ads_type);
}

// --- the services' events ---------------------------------------------------------------------

void ads::eventHandler(Event& e) {
    // On iOS an outside interstitial keeps the other slots down a moment. Only an interstitial:
    // a banner that took itself down would show, be taken down and come back for ever.
    if (app_.g.platform == "iPhone OS" && e.name == "adsRequest" && e.has("provider") &&
        lua::tostring(e.at("provider")) == platform::AdMob::provider &&
        !(e.has("isError") && lua::truthy(e.at("isError"))) && e.has("phase") &&
        lua::tostring(e.at("phase")) == "shown" && !(e.has("type") && lua::tostring(e.at("type")) == "banner")) {
        // An event without a type gets here too, since only an explicit "banner" is excluded. The
        // slots go down before the event is passed on, so listeners already find them gone.
        hide("interstitial");
        auto id = std::make_shared<engine::TimerId>(0);
        *id = app_.engine().timers.after(coverMs, [this, id](engine::TimerEvent&) {
            std::erase(covers_, *id);
            display("interstitial");
        });
        // Kept apart from waiting_ because this timer belongs to no single slot: remove() leaves
        // it running and only the destructor cancels it.
        covers_.push_back(*id);
    }
    dispatchEvent(e);
}

// A full-screen ad that ends by itself never passes through remove(). Its slot has to leave
// showing_ads here, or the next hide() would record it and display() would show the ad again.
void ads::outsideEnded(const std::string& service, const Event& e) {
    std::string kind;
    if (service == "admob") {
        if (e.name != "adsRequest" || !e.has("phase") || lua::tostring(e.at("phase")) != "closed") return;
        kind = e.has("type") ? lua::tostring(e.at("type")) : "";
    } else {
        if (e.name != "closed" && e.name != "failed") return;
        // The kind is taken from the service's lastType and not from the event.
        kind = chartboost_.lastType;
    }
    if (kind.empty() || kind == "banner") return; // a banner comes and goes with its screen
    // Slots are collected first and erased afterwards, because erasing from the JSON object during
    // the walk would invalidate its iterators.
    std::vector<std::string> ended;
    for (const auto& [slot, opts] : showing_ads.items()) {
        // A slot in removing_ is left to the remove() in progress, which erases it itself.
        if (removing_.count(slot) || serviceOf(slot) != service) continue;
        const auto k = service == "admob" ? admob::kind(slot) : chartboost::kind(slot);
        if (k && *k == kind) ended.push_back(slot);
    }
    for (const auto& slot : ended) showing_ads.erase(slot);
}

void ads::onFullScreen(Event& e) {
    const std::string phase = e.has("phase") ? lua::tostring(e.at("phase")) : "";
    const std::string& name = e.name;
    if (name == "zunabi" || (phase != "showed" && phase != "closed")) return;
    if (phase == "showed") {
        // The event's name doubles as the panel's slot name, so the panel is spared while the
        // others go down.
        hide(name);
        showing_fads = true;
    } else {
        display(name); // each show waits until the flag is down, so the slots come back 500 ms later
        showing_fads = false;
        // The panel closed by itself, so its entry goes too; otherwise a later hide() and
        // display() would open it again.
        showing_ads.erase(name);
    }
}

} // namespace Plugin
