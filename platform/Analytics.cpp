/*
 * Turns each event into one JSON line and picks events by name from the recording double.
 */
#include "platform/Analytics.h"

#include <cmath>

namespace platform {

std::vector<RecordingAnalytics::Logged> RecordingAnalytics::named(const std::string& name) const {
    std::vector<Logged> out;
    for (const auto& e : events)
        if (e.name == name) out.push_back(e);
    return out;
}

DesktopAnalytics::DesktopAnalytics(JsonLinesFile file, std::function<double()> wallNow)
    : file_(std::move(file)), wallNow_(std::move(wallNow)) {}

// An empty key counts the same as none.
void DesktopAnalytics::start(const std::optional<std::string>& key) { hasKey_ = key && !key->empty(); }

void DesktopAnalytics::logEvent(const std::string& name, const AnalyticsParams& params) {
    nlohmann::json p = nlohmann::json::object();
    for (const auto& [k, v] : params) p[k] = v;
    // Without a clock the time is 0; otherwise fractions are dropped, so 12.9 is written as 12.
    const double now = wallNow_ ? wallNow_() : 0;
    appendJsonLine(file_, {{"time", static_cast<long long>(std::floor(now))}, {"name", name}, {"params", p}});
}

} // namespace platform
