// What a second start of the binary hands the running game through the per-user socket: an
// opened URL becomes the system event "applicationOpen", an incoming push goes to the push
// service. The messages are small JSON objects, {"open": URL} or {"push": {...}}; anything else
// is logged and dropped. The socket is polled every pollMs of engine time, between frames.
#pragma once

#include "platform/InstanceSocket.h"

#include "engine/Timers.h"

#include <memory>
#include <optional>
#include <string>

class App;

namespace SecondStart {

std::string openMessage(const std::string& url);
// Nothing when pushJson is not a push ({"message": text, "additionalData": ...}).
std::optional<std::string> pushMessage(const std::string& pushJson);

class listener {
public:
    static constexpr double pollMs = 200;

    listener(App& app, std::unique_ptr<platform::InstanceListener> socket);
    ~listener();
    listener(const listener&) = delete;
    listener& operator=(const listener&) = delete;

    // Takes the waiting messages now (the timer does this on its own).
    void poll();

private:
    void take(const std::string& message);

    App& app_;
    std::unique_ptr<platform::InstanceListener> socket_;
    engine::TimerId timer_ = 0;
};

} // namespace SecondStart
