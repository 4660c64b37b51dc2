// The wrapper of the second outside ad network (service "chartboost"): interstitials, rewarded
// videos and "more apps" (the slot "wall"). Every answer of the network goes on as an event named
// by it ("cached", "didDisplay", "closed", "reward", "failed", ...), with no other field.
// It starts with whatever credentials it is given; without an app id and a signature the network
// opens no session and answers every show with "failed".
#pragma once

#include "Module/object.h"
#include "platform/Chartboost.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin {

class chartboost : public Module::object {
public:
    explicit chartboost(App& app);

    static std::optional<std::string> kind(const std::string& ads_type);

    // credentials: {chartboost_appID, chartboost_appSignature}; what is missing or not a text
    // is the empty text.
    void init(const nlohmann::ordered_json& credentials);
    void prepare(const std::string& ads_type); // caches an ad of the slot's kind
    void show(const std::string& ads_type);
    void remove(); // closes the impression that shows, whatever slot it was for

    void usePlugin(std::unique_ptr<platform::Chartboost> plugin) { plugin_ = std::move(plugin); }
    platform::Chartboost& plugin() { return *plugin_; }

    bool initialized = false;
    std::string chartboost_appID, chartboost_appSignature; // as init was given them
    // The kind ("interstitial", "rewardedVideo", "moreApps") the network's latest event was
    // about, as it said; the events themselves carry their name alone.
    std::string lastType;

private:
    std::optional<std::string> served(const std::string& ads_type, const char* what);
    void onPlugin(const platform::AdNetworkEvent& event);

    App& app_;
    std::unique_ptr<platform::Chartboost> plugin_;
};

} // namespace Plugin
