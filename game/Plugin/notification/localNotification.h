// The game's door to the platform's local notifications: plans a text some seconds ahead, with
// its record in the documents' ".platform/" folder, and while the game runs tells of a due one
// as "localNotification" {id, alert, payload}. Draws no banner (the screens do); no push here.
#pragma once

#include "Module/object.h"
#include "engine/Runtime.h"
#include "engine/Timers.h"
#include "platform/LocalNotifications.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class App;

namespace Plugin {

class localNotification : public Module::object {
public:
    static constexpr const char* folder = ".platform"; // inside the documents folder

    // Reads the record and follows the game in and out of the foreground.
    explicit localNotification(App& app);
    ~localNotification() override;

    // One notification seconds from now with the options {alert = its text, ...}; the whole
    // options travel as its payload. No seconds at all is a programming error "ERR : Not Found sec!".
    platform::NotificationId schedule(std::optional<double> seconds,
                                      const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    bool cancel(platform::NotificationId id);
    void cancelAll();

    platform::LocalNotifications& service() { return service_; }

private:
    void arm(); // the engine timer for the next due notification
    void due();

    App& app_;
    platform::LocalNotifications service_;
    engine::TimerId timer_ = 0;
    engine::SystemListener system_;
};

} // namespace Plugin
