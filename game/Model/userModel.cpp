/*
 * Restores or registers the player's identity and spreads the profile to the rest of the game.
 * restore passes a usable stored profile to init, and otherwise register_ asks the server for a
 * new one. init first replays the stored profile as if it were a reply, then sends its request, so
 * the profile is there before the network answers. Every reply ends in handleReply, which writes
 * the file through setCache and then fills app_.g.userInfoData from that file through getCache.
 */
#include "Model/userModel.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"

#include "App.h"
#include "Module/library.h"
#include "Module/lua.h"
#include "Module/network.h"

#include <cmath>
#include <stdexcept>

namespace Model {

namespace {

using ojson = nlohmann::ordered_json;

// contains has to come first: reading a missing key of a const object with [] is undefined in this
// JSON library.
bool present(const ojson& o, const char* key) { return o.contains(key) && !o[key].is_null(); }

// uid and token go into forms as text, whether the file holds them as text or number (a number
// that JSON can't write back, such as an overflowing 1e400, is no identity).
bool identityValue(const ojson& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        return !s.empty() && s.size() <= userModel::kMaxIdentityBytes;
    }
    return v.is_number() && std::isfinite(v.get<double>());
}

std::string text(const ojson& v) { return lua::tostring(v); }

} // namespace

userModel::userModel(App& app) : app_(app) {}

const std::string& userModel::file() const { return app_.g.userInfoDataFile; }

bool userModel::usable(const ojson& profile) {
    // Also takes null and discarded values, which are no objects, so callers can pass a failed
    // parse straight in.
    return profile.is_object() && profile.contains("uid") && identityValue(profile["uid"]) &&
           profile.contains("token") && identityValue(profile["token"]);
}

void userModel::restore() {
    auto& lib = app_.require<Module::library>();
    // Stays null when the file gives no text. That and a failed parse both fail usable and lead to
    // register_.
    ojson stored;
    if (auto content = lib.readText(file())) stored = engine::parseJson(*content);
    app_.g.userData = stored.is_discarded() ? nlohmann::json() : nlohmann::json(stored);
    if (usable(stored)) init(text(stored["uid"]), text(stored["token"]));
    else register_();
}

ojson userModel::deviceFields() const {
    const Settings& s = app_.settings();
    const auto& device = app_.engine().device();
    ojson f = ojson::object();
    f["app_ver"] = app_.g.app_ver;
    f["platform"] = app_.g.platform;
    // What the engine knows of the device comes first; the settings fill in just where that is
    // empty.
    f["model"] = !device.model.empty() ? device.model : s.text("model");
    f["platform_ver"] = !device.version.empty() ? device.version : s.text("platform_ver");
    return f;
}

void userModel::register_() {
    auto& lib = app_.require<Module::library>();
    // An identity that can't be read is not thrown away: it waits beside the new one.
    // (One that can't be read at all stays as it is: the library writes nothing over it.)
    using engine::files::State;
    const auto stored = lib.readFile(file());
    // Text without a usable identity is spoilt, as is any state other than File, Missing and
    // Unreadable. A usable profile stays in place.
    const bool spoilt = stored.state == State::File
                            ? !usable(engine::parseJson(stored.text))
                            : stored.state != State::Missing && stored.state != State::Unreadable;
    if (spoilt) lib.keepAside(file());
    ojson params = deviceFields();
    // The key differs from the "device_id" that init sends.
    if (!app_.g.device_id.empty()) params["__device_id"] = app_.g.device_id;
    app_.require<Module::network>().request(app_.g.urlBase + "user/register.php", "POST", replyListener(), params);
}

void userModel::init(std::string uid, std::string token) {
    auto& lib = app_.require<Module::library>();
    // Runs to its end before the request goes out, so listeners first get a
    // "user_model-initListener" of type "cacheData" and later the server's.
    if (auto content = lib.readText(file())) {
        ojson stored = engine::parseJson(*content);
        ojson replay = ojson::object();
        replay["result"] = "success";
        replay["profile"] = stored.is_discarded() ? ojson() : stored;
        replay["type"] = "cacheData";
        handleReply(replay);
    }
    ojson params = ojson::object();
    params["token"] = token;
    params["uid"] = uid;
    const ojson device = deviceFields();
    for (auto& [k, v] : device.items()) params[k] = v;
    if (!app_.g.device_id.empty()) params["device_id"] = app_.g.device_id;
    app_.require<Module::network>().request(app_.g.urlBase + "user/init.php", "POST", replyListener(), params);
}

// Both endpoints answer alike; the request layer has decoded the reply already.
Module::NetworkListener userModel::replyListener() {
    return [this](const Module::NetworkEvent& e) {
        // A failed request or a reply that is no object changes nothing: the profile replayed from
        // the file stays in use.
        if (!e.isError && e.reply.is_object()) handleReply(e.reply);
    };
}

void userModel::setCache(const ojson& profile) {
    // handleReply lets no null through, as usable wants an object; this stops a direct caller from
    // writing "null" over the file.
    if (profile.is_null()) throw std::logic_error("Fatal Error : not found data");
    // With the replace handler, text that is not valid UTF-8 is written with replacement
    // characters; by default dump would throw.
    app_.require<Module::library>().writePrivateText(file(),
                                                     profile.dump(-1, ' ', false, ojson::error_handler_t::replace));
    dispatchEvent(Event("user_model-setCache", {{"data", profile}}));
}

void userModel::getCache() {
    auto content = app_.require<Module::library>().readText(file());
    if (!content) return;
    ojson profile = engine::parseJson(*content);
    if (!profile.is_object()) return;
    fill(profile);
    dispatchEvent(Event("user_model-getCache", {{"data", profile}}));
}

void userModel::fill(const ojson& p) {
    nlohmann::json& u = app_.g.userInfoData;
    // Stays the same object between profiles, so each field below must be set or erased, or the
    // former profile's value would remain.
    if (!u.is_object()) u = nlohmann::json::object();
    auto copy = [&](const char* to, const char* from) {
        if (present(p, from)) u[to] = nlohmann::json(p[from]);
        else u.erase(to);
    };
    auto number = [&](const char* key, std::optional<double> fallback) {
        // Text that reads as a number is stored as a number. Otherwise the fallback applies, and
        // without one the key is erased: a missing "interstitial" becomes 0, a missing "item"
        // disappears.
        std::optional<double> n = present(p, key) ? lua::tonumber(p[key]) : std::nullopt;
        if (!n) n = fallback;
        if (n) u[key] = *n;
        else u.erase(key);
    };
    copy("id", "uid");
    copy("token", "token");
    number("item", std::nullopt);
    number("rare_item", std::nullopt);
    copy("is_share", "is_share");
    copy("is_review", "is_review");
    copy("is_incentive", "is_incentive");
    if (present(p, "ads_type") && lua::truthy(p["ads_type"])) u["ads_type"] = nlohmann::json(p["ads_type"]);
    else u["ads_type"] = "banner";
    number("interstitial", 0.0);
    number("ads_stage", 0.0);
    if (present(p, "is_block") && lua::truthy(p["is_block"])) u["is_block"] = nlohmann::json(p["is_block"]);
    else u["is_block"] = true;
    copy("is_debug", "is_debug");
    copy("is_tested", "is_tested");
    // Set here but not cleared: a later profile without is_tested leaves it true.
    if (present(p, "is_tested") && lua::truthy(p["is_tested"])) app_.g.isTested = true;
}

void userModel::initListener(const std::string& response) {
    auto reply = engine::parseJson(response);
    if (reply.is_object()) handleReply(reply);
}

void userModel::handleReply(const ojson& reply) {
    if (!(reply.contains("result") && lua::truthy(reply["result"]))) return;
    if (!reply.contains("profile")) return;
    const ojson& profile = reply["profile"];
    // A profile without a working identity would replace the one the player has.
    if (!usable(profile)) {
        app_.print({"user_model: a reply without uid and token is ignored"});
        return;
    }
    // The order matters, because getCache reads the file that setCache writes. The event below
    // comes last, so its listeners run after the globals were filled.
    setCache(profile);
    getCache();
    ojson type = reply.contains("type") ? reply["type"] : ojson();
    dispatchEvent(Event("user_model-initListener", {{"type", type}, {"data", profile}}));
}

} // namespace Model
