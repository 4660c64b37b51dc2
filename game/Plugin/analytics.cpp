/*
 * Picks the setting that holds the platform's key, trims it and starts an analytics service with
 * it, then passes each event on to that service. The constructor fills key_ before it calls
 * useService, because useService starts whatever service it gets with key_. logEvent uses service_
 * without a check and relies on the constructor having set it.
 */
#include "Plugin/analytics.h"

#include "App.h"
#include "engine/Engine.h"

namespace Plugin {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

std::optional<std::string> analytics::platformKey(const App& app, bool* trimmed) {
    if (trimmed) *trimmed = false;
    const std::string& platform = app.g.platform;
    const char* setting = platform == "iPhone OS" ? "analytics_key_ios"
                          : platform == "Android" ? "analytics_key_android"
                                                  : nullptr;
    if (!setting) return std::nullopt;
    const std::string raw = app.settings().text(setting);
    // For " ab \n" begin stops at 1 and end at 3, so the key is "ab" and trimmed is true. Blanks
    // alone give trimmed true but no key.
    size_t begin = 0, end = raw.size();
    while (begin < end && blank(raw[begin])) ++begin;
    while (end > begin && blank(raw[end - 1])) --end;
    if (trimmed) *trimmed = begin > 0 || end < raw.size();
    if (begin == end) return std::nullopt;
    return raw.substr(begin, end - begin);
}

analytics::analytics(App& app) : app_(app) {
    bool trimmed = false;
    key_ = platformKey(app, &trimmed);
    // Once, at the start: the key itself is never part of the line.
    if (trimmed) app_.print({"analytics: blanks around the platform's key were trimmed"});
    platform::JsonLinesFile out;
    out.within = app.engine().folders.documents;
    out.relative = file;
    engine::Clock& clock = app.engine().clock;
    useService(std::make_unique<platform::DesktopAnalytics>(out, [&clock] { return clock.wallSeconds(); }));
}

void analytics::useService(std::unique_ptr<platform::Analytics> service) {
    service_ = std::move(service);
    service_->start(key_);
}

void analytics::logEvent(const std::string& name, const platform::AnalyticsParams& params) {
    app_.print({"analytics:", name});
    service_->logEvent(name, params);
}

} // namespace Plugin
