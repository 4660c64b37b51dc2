#include "Module/remotePopup.h"

#include "App.h"
#include "Module/display.h"
#include "Module/library.h"
#include "Module/lua.h"
#include "Module/multipart.h"
#include "Module/remotePopupFields.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"
#include "engine/net/Url.h"

#include <algorithm>
#include <cctype>

namespace Module {

namespace {

using ojson = nlohmann::ordered_json;
using remotePopupFields::text;

// The ready body and headers that networkRequest2 sends.
ojson requestParams(class_MultipartFormData& form) {
    ojson params = {{"body", form.getBody()}, {"headers", ojson::object()}};
    for (const auto& [name, value] : form.getHeaders()) params["headers"][name] = value;
    return params;
}

// A field of the player's profile mirror as a form value; nothing when absent or null.
std::optional<std::string> profileField(const App& app, const char* key) {
    const auto& profile = app.g.userInfoData;
    if (!profile.is_object() || !profile.contains(key) || profile[key].is_null()) return std::nullopt;
    return lua::tostring(profile[key]);
}

} // namespace

// The callback stored in the request layer captures this, so the destructor has to clear it again.
remotePopup::remotePopup(App& app) : app_(app) {
    app_.require<network>().showRemotePopup = [this](const std::string& url) { showRemotePopup(url); };
}

// The alive flag falls first, so download and HTTP callbacks that still hold it return before they
// touch this object. The popups go last; that loop ends because drop erases the entry it is given.
remotePopup::~remotePopup() {
    *alive_ = false;
    if (app_.loaded<network>()) app_.require<network>().showRemotePopup = nullptr;
    // The timers' callbacks capture this without the alive flag, so cancelling them here is what
    // keeps them from running on a destroyed object.
    for (auto& [id, t] : transfers_) {
        app_.engine().http.cancel(t->attempt);
        app_.engine().timers.cancel(t->timeout);
        app_.engine().timers.cancel(t->retry);
    }
    while (!popups_.empty()) drop(popups_.begin()->first);
}

bool remotePopup::allowed(const std::string& url) const { return app_.require<network>().allowedUrl(url); }

void remotePopup::showRemotePopup(const std::string& url) {
    // The player model mirrors the profile's uid as "id".
    const auto token = profileField(app_, "token"), uid = profileField(app_, "id");
    if (!token || !uid) return;
    class_MultipartFormData form;
    form.addField("token", *token);
    form.addField("uid", *uid);
    form.addField("width", app_.g.W);
    form.addField("height", app_.g.H);
    form.addField("platform", app_.g.platform);
    ojson params = requestParams(form);
    if (app_.settings().has("userAgent")) params["headers"]["User-Agent"] = app_.settings().text("userAgent");
    networkRequest2(
        url, "POST", [this](const NetworkEvent& e) { ResourceManeger(e.response); }, params);
}

// Runs the entries in list order and skips those that aren't objects. The argument's key is
// "parameter" here, but "params" in an element of type "action".
void remotePopup::release(uint64_t id, const ojson& actions) {
    for (const auto& a : actions)
        if (a.is_object()) runAction(id, text(a, "action"), a.contains("parameter") ? a["parameter"] : ojson());
}

void remotePopup::runAction(uint64_t id, const std::string& name, const ojson& params) {
    if (name == "openScheme") {
        const std::string url = params.is_object() ? text(params, "url") : "";
        // Only http and https leave the game: no file:, javascript:, data: or our own scheme.
        if (!engine::originOf(url)) {
            refused.push_back(url);
            return;
        }
        if (openScheme) openScheme(url);
    } else if (name == "closeAll" || name == "closeGroup") {
        auto f = popups_.find(id);
        if (f != popups_.end() && f->second->group) f->second->group->removeSelf();
    }
    // "closeWeb" (the desktop web card goes with the group), "returnTrue" and the rest: nothing.
}

void remotePopup::formRequest(uint64_t id, const ojson& d) {
    std::string method = text(d, "method", "POST");
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string url = text(d, "url");
    if (method != "POST" && method != "GET") {
        refused.push_back(url);
        return;
    }
    class_MultipartFormData form;
    if (auto ps = d.find("params"); ps != d.end() && ps->is_array())
        for (const auto& kv : *ps)
            if (kv.is_object() && kv.contains("key") && kv.contains("value"))
                form.addField(lua::tostring(kv["key"]), lua::tostring(kv["value"]));
    if (const auto token = profileField(app_, "token")) form.addField("token", *token);
    if (const auto uid = profileField(app_, "id")) form.addField("uid", *uid);
    const ojson params = requestParams(form);
    const bool closes = text(d, "endAction") == "close";
    networkRequest2(
        url, method,
        [this, id, closes](const NetworkEvent&) {
            if (closes) close(id, true);
        },
        params);
}

void remotePopup::close(uint64_t id, bool bringAdsBack) {
    auto f = popups_.find(id);
    if (f == popups_.end()) return;
    drop(id);
    if (bringAdsBack && adsUp) adsUp();
}

// Removes a popup at any stage, building or shown. The frame listener, timer and fade are stopped
// before the record goes, and the reference to it is dead after the erase.
void remotePopup::drop(uint64_t id) {
    auto f = popups_.find(id);
    if (f == popups_.end()) return;
    Popup& p = *f->second;
    app_.engine().runtime.removeEnterFrame(p.frame);
    app_.engine().timers.cancel(p.giveUp);
    if (p.group) {
        app_.engine().transitions.cancel(p.group.get());
        p.group->removeSelf();
    }
    popups_.erase(f);
}

} // namespace Module
