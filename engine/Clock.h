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
    double wallSeconds() const { return wallSeconds_; }
    // Whole epoch seconds, as the game stores them.
    // Frames of 1000/60 ms add up a hair short of whole seconds; a microsecond of slack keeps
    // 60 frames from reading as the second before.
    int64_t wallEpoch() const { return static_cast<int64_t>(std::floor(wallSeconds_ + 1e-6)); }

    // Advance both clocks by ms (a frame of play).
    void advance(double ms) {
        if (ms <= 0) return;
        nowMs_ += ms;
        wallSeconds_ += ms / 1000.0;
    }
    // Advance only the wall clock (time spent away while the engine was suspended).
    void advanceWall(double seconds) {
        if (seconds > 0) wallSeconds_ += seconds;
    }
    void setWall(double epochSeconds) { wallSeconds_ = epochSeconds; }

private:
    double nowMs_ = 0;
    double wallSeconds_ = 0;
};

} // namespace engine
