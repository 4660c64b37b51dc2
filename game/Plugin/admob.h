// The wrapper of the first outside ad network (service "admob"): the dispatcher's slots become
// the network's kinds ("banner", "interstitial"); a show with nothing loaded loads first and
// shows when the ad is in; every "adsRequest" event of the plug-in goes on unchanged.
// It saves nothing; which slots reach it is the server's table's business.
#pragma once

#include "Module/object.h"
#include "platform/AdMob.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin {

class admob : public Module::object {
public:
    explicit admob(App& app);

    // The network's kind of a slot, or nothing when it serves no such slot.
    static std::optional<std::string> kind(const std::string& ads_type);

    // Keeps the slots' records (slot to {appId, testMode}) and starts the plug-in. Loads nothing.
    void init(const std::string& appId, const nlohmann::ordered_json& table);
    // Loads an ad of the slot's kind with the slot's record.
    void prepare(const std::string& ads_type);
    // Shows the slot's ad at the options' x, y (0 when not numbers), loading it first if needed.
    // A slot of no kind here, or without a record, is refused with a log line.
    void show(const std::string& ads_type, const nlohmann::ordered_json& option = nlohmann::ordered_json::object());
    // Hides the plug-in's ad, whatever slot it shows; a show still waiting for its load is dropped.
    void remove();

    // The plug-in the wrapper talks to (the desktop fake unless a test put in its double).
    void usePlugin(std::unique_ptr<platform::AdMob> plugin) { plugin_ = std::move(plugin); }
    platform::AdMob& plugin() { return *plugin_; }

    bool initialized = false;
    nlohmann::ordered_json data = nlohmann::ordered_json::object(); // slot to {appId, testMode}
    std::string ads_type;                                           // the slot of the last show
    nlohmann::ordered_json option = nlohmann::ordered_json::object();
    bool pendingShow = false; // a show found nothing loaded; the next loaded ad shows it

private:
    void onPlugin(const platform::AdNetworkEvent& event);
    std::optional<platform::AdMobParams> record(const std::string& slot) const;

    App& app_;
    std::unique_ptr<platform::AdMob> plugin_;
};

} // namespace Plugin
