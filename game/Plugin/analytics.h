// Analytics: the events the screens report ("live_share", "tutorial1_finish", ...).
// Stand-in until the analytics service exists: it only writes each event to the debug log.
#pragma once

#include "App.h"

#include <string>

namespace Plugin {

class analytics {
public:
    explicit analytics(App& app) : app_(app) {}
    void logEvent(const std::string& name) { app_.print({"analytics:", name}); }

private:
    App& app_;
};

} // namespace Plugin
