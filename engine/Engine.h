// The engine a game stands on: clock, timers, folders, network, and (from the display layer)
// the display tree, input, transitions, scenes, audio, alerts and system events.
// One Engine per game; a test builds a headless one on a virtual clock and throws it away.
#pragma once

#include "engine/Clock.h"
#include "engine/Folders.h"
#include "engine/Timers.h"
#include "engine/net/Http.h"

#include <string>

namespace engine {

struct EngineConfig {
    bool headless = true;
    int contentWidth = 640;   // content units
    int contentHeight = 1136; // the designed height; the actual one may be taller (letterbox)
    int windowWidth = 640;    // pixels (window backend) or surface size (headless)
    int windowHeight = 1136;
    std::string title = "mikedama";
    Folders folders;
    double wallStart = 0;     // epoch seconds the wall clock starts at
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }

    Clock clock;
    Timers timers{clock};
    Folders folders;
    Http http;

private:
    EngineConfig config_;
};

} // namespace engine
