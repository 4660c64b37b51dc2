// The game's two sources of time: engine milliseconds (timers, transitions, frames) and the wall
// clock in epoch seconds (waits, visit schedules). Both are injectable; nothing else reads time.
// Headless runs keep both virtual and advance them by hand; the window backend feeds real time.
//
// Time is counted in whole ticks of 1/60 ms, so a 60 fps frame is exactly 1000 ticks and a
// millisecond exactly 60: sixty frames make one second on the dot, and a wait of whole
// milliseconds ends exactly where it says (a sum of 1000/60 in floating point falls short).
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

class Clock {
public:
    static constexpr int64_t kTicksPerMs = 60;
    static constexpr int64_t kTicksPerFrame = 1000; // one frame at 60 fps
    // Milliseconds to whole ticks, to the nearest (a fraction of 1/60 ms is not kept); bounded
    // to some thirty thousand years either way, and NaN reads as that far ahead.
    static int64_t toTicks(double ms) {
        constexpr double kMaxMs = 1e15;
        if (!(ms < kMaxMs)) ms = kMaxMs;
        if (ms < -kMaxMs) ms = -kMaxMs;
        return static_cast<int64_t>(std::llround(ms * kTicksPerMs));
    }
    static double toMs(int64_t ticks) { return static_cast<double>(ticks) / kTicksPerMs; }

    // Engine time since start, in milliseconds. Only ever moves forward.
    double nowMs() const { return toMs(nowTicks_); }
    int64_t nowTicks() const { return nowTicks_; }
    // Wall clock, seconds since the epoch (fractional).
    double wallSeconds() const { return wallBase_ + static_cast<double>(wallOffsetTicks_) / (kTicksPerMs * 1000); }
    // Whole epoch seconds, as the game stores them.
    int64_t wallEpoch() const {
        const int64_t whole = wallOffsetTicks_ / (kTicksPerMs * 1000);
        const int64_t rest = wallOffsetTicks_ % (kTicksPerMs * 1000);
        // Whole seconds are summed as integers, so 60 frames never read as the second before.
        return static_cast<int64_t>(std::floor(wallBase_ + static_cast<double>(rest) / (kTicksPerMs * 1000))) + whole;
    }

    // Advance both clocks by ms (a frame of play), rounded to whole ticks.
    void advance(double ms) { advanceTicks(toTicks(ms)); }
    void advanceTicks(int64_t ticks) {
        if (ticks <= 0) return;
        nowTicks_ += ticks;
        wallOffsetTicks_ += ticks;
    }
    // Advance only the wall clock (time spent away while the engine was suspended).
    void advanceWall(double seconds) {
        if (seconds > 0) wallOffsetTicks_ += toTicks(seconds * 1000.0);
    }
    void setWall(double epochSeconds) {
        wallBase_ = epochSeconds;
        wallOffsetTicks_ = 0;
    }

private:
    int64_t nowTicks_ = 0;
    // The wall clock is a fixed base plus the ticks passed since, so frame steps never get
    // rounded into an epoch near 1.7e9.
    double wallBase_ = 0;
    int64_t wallOffsetTicks_ = 0;
};

} // namespace engine
