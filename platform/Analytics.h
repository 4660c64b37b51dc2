// The analytics service, in our own form: started once with the platform's key (or none), then
// told of named events with flat text parameters. The desktop service appends each event as
// {time, name, params} to a JSON-lines file in the platform's folder; the key is kept in memory
// only, never written. A recording double keeps what it was told for tests.
#pragma once

#include "platform/JsonLines.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using AnalyticsParams = std::map<std::string, std::string>;

class Analytics {
public:
    virtual ~Analytics() = default;
    // key: none on a platform without one.
    virtual void start(const std::optional<std::string>& key) = 0;
    virtual void logEvent(const std::string& name, const AnalyticsParams& params) = 0;
};

class RecordingAnalytics : public Analytics {
public:
    struct Logged {
        std::string name;
        AnalyticsParams params;
    };
    void start(const std::optional<std::string>& key) override {
        started = true;
        this->key = key;
    }
    void logEvent(const std::string& name, const AnalyticsParams& params) override { events.push_back({name, params}); }
    // The events of one name, in order.
    std::vector<Logged> named(const std::string& name) const;

    bool started = false;
    std::optional<std::string> key;
    std::vector<Logged> events;
};

class DesktopAnalytics : public Analytics {
public:
    // wallNow: epoch seconds of each event.
    DesktopAnalytics(JsonLinesFile file, std::function<double()> wallNow);
    void start(const std::optional<std::string>& key) override;
    void logEvent(const std::string& name, const AnalyticsParams& params) override;
    const JsonLinesFile& file() const { return file_; }
    bool hasKey() const { return hasKey_; }

private:
    JsonLinesFile file_;
    std::function<double()> wallNow_;
    bool hasKey_ = false; // the key itself is a real service's business: we keep only that it came
};

} // namespace platform
