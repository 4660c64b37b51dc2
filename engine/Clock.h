// The game's two sources of time: engine milliseconds (timers, transitions, frames) and the wall
// clock in epoch seconds (waits, visit schedules). Both are injectable; nothing else reads time.
// Headless runs keep both virtual and advance them by hand; the window backend feeds real time.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

class Clock {
public:
    // Engine time since start, in milliseconds. Only ever moves forward.
    double nowMs() const { return nowMs_; }
    // Wall clock, seconds since the epoch (fractional).
    double wallSeconds() const { return wallBase_ + wallOffsetMs_ / 1000.0; }
    // Whole epoch seconds, as the game stores them. Frames of 1000/60 ms add up a hair short of
    // whole seconds; a microsecond of slack keeps 60 frames from reading as the second before.
    int64_t wallEpoch() const { return static_cast<int64_t>(std::floor(wallSeconds() + 1e-6)); }

    // Advance both clocks by ms (a frame of play).
    void advance(double ms) {
        if (ms <= 0) return;
        nowMs_ += ms;
        wallOffsetMs_ += ms;
    }
    // Advance only the wall clock (time spent away while the engine was suspended).
    void advanceWall(double seconds) {
        if (seconds > 0) wallOffsetMs_ += seconds * 1000.0;
    }
    void setWall(double epochSeconds) {
        wallBase_ = epochSeconds;
        wallOffsetMs_ = 0;
    }

private:
    double nowMs_ = 0;
    // The wall clock is a fixed base plus what has passed since, so the small frame steps are
    // summed at a small magnitude instead of being rounded into an epoch near 1.7e9 each time.
    double wallBase_ = 0;
    double wallOffsetMs_ = 0;
};

} // namespace engine
