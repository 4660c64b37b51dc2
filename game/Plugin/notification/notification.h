// The notification service (`Plugin.notification.notification`): registers the device with the
// game server ("notification/init.php", the answer kept whole in "info.json"), starts the push
// service with the registration keys of the settings, keeps the device's push tags equal to the
// server's, shows incoming push messages in alerts, and plans the local notifications (through
// localNotification). It dispatches nothing.
#pragma once

#include "Module/object.h"
#include "platform/Push.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class App;

namespace Plugin {

class notification : public Module::object {
public:
    static constexpr const char* infoFile = "info.json";

    explicit notification(App& app);
    ~notification() override;

    // Registers with the server, then starts the push service. The table must hold
    // one_signal_application_key and google_product_number (as text): programming errors else.
    void init(const nlohmann::ordered_json& settings);
    // One local notification seconds from now; options default to {}. No seconds: "ERR : Not Found sec!".
    uint64_t schedule(std::optional<double> seconds,
                      const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    // Cancel nothing (nothing in the game calls them): removeAll only logs "removeAll". A
    // planned notification is cancelled through localNotification itself.
    void cancel(uint64_t id);
    void removeAll();

    // The push messages' handler (the push service calls it).
    void onPush(const platform::PushMessage& message);

    // Tests put the recording double in place before init.
    void setPushService(std::unique_ptr<platform::PushService> service) { push_ = std::move(service); }
    platform::PushService& push() { return *push_; }

    std::string id;                  // the device's id at the server's notification service
    bool is_initialized = false;     // the push service was started
    std::vector<uint64_t> scheduled; // ids planned this run (read by nothing)

private:
    void onAnswer(const std::string& response);
    void replaceTags(const nlohmann::json& serverTags);

    App& app_;
    std::unique_ptr<platform::PushService> push_;
    Listener logLocal_;
};

} // namespace Plugin
