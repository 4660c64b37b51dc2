// How the desktop's fake outside networks behave, from the settings "<network>_fill" (false:
// nothing fills), "<network>_load_ms" and "<network>_video_seconds".
#pragma once

#include "App.h"
#include "platform/AdCards.h"

#include <algorithm>
#include <string>

namespace Plugin {

inline platform::FakeAdNetworkSetup fakeNetworkSetup(const App& app, const std::string& network) {
    const Settings& s = app.settings();
    platform::FakeAdNetworkSetup setup;
    setup.fill = s.flag(network + "_fill", setup.fill);
    // Bounded, so a stray setting can neither stall a load for ever nor make a video endless.
    setup.loadMs = std::clamp(s.number(network + "_load_ms", setup.loadMs), 0.0, 60000.0);
    setup.videoSeconds = std::clamp(s.number(network + "_video_seconds", setup.videoSeconds), 1.0, 600.0);
    return setup;
}

} // namespace Plugin
