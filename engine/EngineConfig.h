// How an Engine is made: headless or in a window, its content and window sizes, its folders, the
// device it reports and what it delivers at start. Apart from Engine.h, so a game can hold one
// without the engine's subsystems.
#pragma once

#include "engine/Folders.h"

#include <string>

namespace engine {

// What the game may ask of the device; filled from the game's settings.
struct DeviceInfo {
    std::string platformName = "Android"; // or "iPhone OS"
    std::string model;
    std::string version; // operating-system version
    std::string language = "ja";
};

struct EngineConfig {
    bool headless = true;
    int contentWidth = 640; // content units
    // The designed height going in; after the Engine is made, the actual content height:
    // at least 1136, taller when the window is taller than 1136/640 of its width (wider
    // windows get black bands left and right instead).
    int contentHeight = 1136;
    int windowWidth = 640; // pixels (window backend) or surface size (headless)
    int windowHeight = 1136;
    std::string title = "mikedama";
    Folders folders;
    double wallStart = 0; // epoch seconds the wall clock starts at (headless)
    DeviceInfo device;
    std::string openUrl;        // delivered as "applicationOpen" after "applicationStart"
    bool handleSignals = false; // SIGINT/SIGTERM become "applicationExit" (always on in a window)
    // The window backend on SDL's dummy video driver instead of refusing it: the real loop with
    // its waits and presents, for benchmarks on a machine without a display.
    bool windowOnDummyVideo = false;
    // The window's renderer: "auto" (SDL's accelerated one, unless its OpenGL draws on the CPU:
    // then SDL's software renderer on the window surface), "software" or "accelerated".
    std::string renderer = "auto";
    // Where the screen keeps its pixels (the software renderer's), a frame redraws and shows only
    // the rectangles where it differs from the last; false redraws the whole screen each time.
    bool drawChangedOnly = true;
};

} // namespace engine
