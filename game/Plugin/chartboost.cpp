/*
 * Turns slot names into the network's ad kinds, forwards cache, show and close requests to the
 * plugin, and republishes its answers as events. init has to come first, since it hands over the
 * credentials and the callback; until then no request reaches the plugin. prepare and show both
 * pass through served, which checks the slot.
 */
#include "Plugin/chartboost.h"

#include "App.h"
#include "Module/lua.h"
#include "Plugin/adNetworkSetup.h"
#include "engine/Engine.h"

#include <stdexcept>

namespace Plugin {

chartboost::chartboost(App& app)
    : app_(app),
      plugin_(std::make_unique<platform::DesktopChartboost>(app.engine(), fakeNetworkSetup(app, "chartboost"))) {}

std::optional<std::string> chartboost::kind(const std::string& ads_type) {
    if (ads_type == "interstitial") return "interstitial";
    if (ads_type == "rewardedVideo") return "rewardedVideo";
    if (ads_type == "wall" || ads_type == "moreApps") return "moreApps";
    return std::nullopt;
}

void chartboost::init(const nlohmann::ordered_json& credentials) {
    auto text = [&](const char* key) {
        return credentials.is_object() && credentials.contains(key) && credentials[key].is_string()
                   ? credentials[key].get<std::string>()
                   : std::string();
    };
    chartboost_appID = text("chartboost_appID");
    chartboost_appSignature = text("chartboost_appSignature");
    // Started all the same: without both the network opens no session and answers "failed",
    // which the player hears about like any other ad that can't be had.
    if (chartboost_appID.empty() || chartboost_appSignature.empty())
        app_.print({"chartboost : appIDかappSignatureがありません"});
    // The callback goes in before startSession, so an answer given while the session starts
    // already reaches onPlugin. A plugin put in by usePlugin after init gets neither callback nor
    // credentials from here.
    plugin_->init(chartboost_appID, chartboost_appSignature,
                  [this](const platform::AdNetworkEvent& e) { onPlugin(e); });
    plugin_->startSession(chartboost_appID, chartboost_appSignature);
    initialized = true;
}

// An empty name throws even before init. A slot without a kind, such as "banner", is logged and
// yields none, so the caller skips the plugin.
std::optional<std::string> chartboost::served(const std::string& ads_type, const char* what) {
    if (ads_type.empty()) throw std::logic_error("ERROR : ads_typeが指定されていません");
    if (!initialized) {
        app_.print({"chartboost : not started,", what, ads_type});
        return std::nullopt;
    }
    auto k = kind(ads_type);
    if (!k) app_.print({"chartboost : 存在しないads_typeです", ads_type});
    return k;
}

void chartboost::prepare(const std::string& ads_type) {
    if (auto k = served(ads_type, "cache")) plugin_->cache(*k);
}

void chartboost::show(const std::string& ads_type) {
    if (auto k = served(ads_type, "show")) plugin_->show(*k);
}

void chartboost::remove() {
    if (initialized) plugin_->closeImpression();
}

void chartboost::onPlugin(const platform::AdNetworkEvent& e) {
    app_.print({"chartboost :", nlohmann::ordered_json(e.fields).dump()});
    const std::string response = e.fields.contains("response") ? lua::tostring(e.fields["response"]) : "";
    if (response == "failed")
        app_.print({"chartboost : 失敗しました。", e.fields.contains("info") ? lua::tostring(e.fields["info"]) : ""});
    // An answer without a response is logged but raises no event and leaves lastType as it was.
    if (response.empty()) return;
    // Set before the dispatch, so a listener can read the kind while it handles the event.
    lastType = e.fields.contains("type") ? lua::tostring(e.fields["type"]) : "";
    dispatchEvent(Event(response));
}

} // namespace Plugin
