// What a second start of the binary hands the running game through the per-user socket: a plain
// start brings the window to the front, an opened URL brings it forward and becomes the system
// event "applicationOpen", an incoming push goes to the push service. The messages are small JSON
// objects, {"front": true}, {"open": URL} or {"push": {...}}; anything else is logged and dropped.
// The socket is polled at every frame, a suspended (minimised) game's too, so it still comes forward.
#pragma once

#include "platform/InstanceSocket.h"

#include <memory>
#include <optional>
#include <string>

class App;

namespace SecondStart {

std::string frontMessage();
std::string openMessage(const std::string& url);
// Nothing when pushJson is not a push ({"message": text, "additionalData": ...}).
std::optional<std::string> pushMessage(const std::string& pushJson);

class listener {
public:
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
    uint64_t poll_ = 0;
};

} // namespace SecondStart
