/*
 * Turns slots into the plug-in's ad kinds and bridges the wait for a load. show() notes the slot
 * and its options, then shows at once or sets pendingShow and loads. onPlugin() hears the outcome,
 * repeats the waiting show, loads the next ad after one was shown, and passes the event on. init()
 * has to come first, since it gives the plug-in its callback and the slots their records.
 */
#include "Plugin/admob.h"

#include "App.h"
#include "Module/lua.h"
#include "Plugin/adNetworkSetup.h"
#include "engine/Engine.h"

#include <stdexcept>

namespace Plugin {

admob::admob(App& app)
    : app_(app), plugin_(std::make_unique<platform::DesktopAdMob>(app.engine(), fakeNetworkSetup(app, "admob"))) {}

std::optional<std::string> admob::kind(const std::string& ads_type) {
    if (ads_type == "interstitial") return "interstitial";
    // Three slots share one kind, and loads are asked about by kind, so a loaded banner serves
    // whichever of the three is shown next.
    if (ads_type == "banner" || ads_type == "header" || ads_type == "footer") return "banner";
    return std::nullopt;
}

void admob::init(const std::string& appId, const nlohmann::ordered_json& table) {
    // A table that is not an object leaves no records, so a later prepare() or show() ends in a
    // log line.
    data = table.is_object() ? table : nlohmann::ordered_json::object();
    plugin_->init("admob", appId, [this](const platform::AdNetworkEvent& e) { onPlugin(e); });
    initialized = true;
}

std::optional<platform::AdMobParams> admob::record(const std::string& slot) const {
    // Only a slot without an object in the table gives nothing; a record lacking a text appId
    // still counts.
    if (!data.contains(slot) || !data[slot].is_object()) return std::nullopt;
    const auto& r = data[slot];
    platform::AdMobParams p;
    if (r.contains("appId") && r["appId"].is_string()) p.appId = r["appId"].get<std::string>();
    p.testMode = r.contains("testMode") && lua::truthy(r["testMode"]);
    return p;
}

void admob::prepare(const std::string& slot) {
    auto k = kind(slot);
    auto params = record(slot);
    if (!k || !params) {
        app_.print({"admob : 読み込めないads_typeです", slot});
        return;
    }
    plugin_->load(*k, *params);
}

void admob::show(const std::string& slot, const nlohmann::ordered_json& options) {
    if (!initialized) throw std::logic_error("ERROR : ads.init() をして下さい");
    if (slot.empty()) throw std::logic_error("ERROR : ads_typeが指定されていません");
    auto k = kind(slot);
    if (!k) { // the server's table sent a slot this network can't serve
        app_.print({"admob : 存在しないads_typeです", slot});
        return;
    }
    // Noted before the load check, because onPlugin() repeats the show from these two members.
    ads_type = slot;
    option = options.is_object() ? options : nlohmann::ordered_json::object();
    auto params = record(slot);
    if (!params) {
        app_.print({"admob : no record for", slot});
        return;
    }
    auto coord = [this](const char* key) {
        return option.contains(key) && option[key].is_number() ? option[key].get<double>() : 0.0;
    };
    params->x = coord("x");
    params->y = coord("y");
    if (plugin_->isLoaded(*k)) {
        plugin_->show(*k, *params);
    } else {
        pendingShow = true;
        prepare(slot);
    }
}

void admob::remove() {
    pendingShow = false; // a load that comes in after this must not bring the ad back
    plugin_->hide();
}

void admob::onPlugin(const platform::AdNetworkEvent& e) {
    if (e.name != "adsRequest") return;
    const bool error = e.fields.contains("isError") && lua::truthy(e.fields["isError"]);
    const std::string phase = e.fields.contains("phase") ? lua::tostring(e.fields["phase"]) : "";
    if (error) {
        pendingShow = false; // a failed load shows nothing later by surprise
    } else if (phase == "loaded" && pendingShow) {
        // Cleared before show(), which sets it again if this slot's kind turns out not to be
        // loaded.
        pendingShow = false;
        show(ads_type, option);
    } else if (phase == "shown") {
        pendingShow = false;
        prepare(ads_type); // the next ad of the same slot
    }
    // Listeners are told last, once pendingShow and any follow-up show or load are dealt with.
    dispatchEvent(Event(e.name, e.fields));
}

} // namespace Plugin
