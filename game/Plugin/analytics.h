// Analytics: the game's door to the analytics service. Loading it starts the service with the
// key of the platform the game runs on (a setting: "analytics_key_ios" or
// "analytics_key_android"; any other platform starts without one); every screen then reports
// its events through logEvent. On the desktop the events go to "<documents>/.platform/
// analytics.jsonl" as {time, name, params}; the key is never written, logged or shown.
#pragma once

#include "platform/Analytics.h"

#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin {

class analytics {
public:
    static constexpr const char* file = ".platform/analytics.jsonl"; // inside the documents folder

    explicit analytics(App& app);

    void logEvent(const std::string& name, const platform::AnalyticsParams& params = {});

    // Puts another service in place (a test's recording double) and starts it with the same key.
    void useService(std::unique_ptr<platform::Analytics> service);
    platform::Analytics& service() { return *service_; }

    // The platform's key as the service gets it: blanks around it trimmed, none when unset.
    // trimmed tells whether blanks had to go.
    static std::optional<std::string> platformKey(const App& app, bool* trimmed = nullptr);

private:
    App& app_;
    std::optional<std::string> key_;
    std::unique_ptr<platform::Analytics> service_;
};

} // namespace Plugin
