// Timers on the engine clock: a delay, a number of iterations (0 = forever), cancel from anywhere.
// Cancelling is safe on any handle, twice, or from inside the timer's own callback.
// Due timers fire in order of their due time (then creation); nothing here ever sleeps.
// Timers live in slots that are used again once their timer is over, so setting, firing and
// cancelling allocate nothing once the game has had as many timers at once before.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Clock;

struct TimerEvent {
    uint64_t id = 0; // the timer's handle, so a callback can cancel its own timer
    int count = 0;   // 1 on the first firing
};

using TimerId = uint64_t; // 0 is never a timer

class Timers {
public:
    explicit Timers(const Clock& clock) : clock_(clock) {}

    // Calls fn after delayMs, then again every delayMs until it has fired `iterations` times
    // (0 or less: forever). A delay below one tick (1/60 ms) fires on the next update.
    TimerId after(double delayMs, std::function<void(TimerEvent&)> fn, int iterations = 1);
    // Safe on 0, on unknown and on finished handles.
    void cancel(TimerId id);
    bool active(TimerId id) const;
    // Fires every timer due at the clock's current time (timers that become due while firing
    // fire too, in time order). Called once a frame.
    void update();
    // Engine time of the next firing, or a negative number when no timer is set.
    double nextDueMs() const;
    size_t size() const { return live_; }

private:
    // A handle is the timer's creation number above its slot's index: a slot used again gives
    // a new handle, so an old one never reaches the timer that came after it.
    static constexpr int kSlotBits = 24;
    static constexpr uint64_t kSlotMask = (uint64_t{1} << kSlotBits) - 1;

    // In clock ticks, so a timer due at a whole millisecond fires on the frame that reaches it.
    struct Timer {
        TimerId id = 0; // 0: the slot is free
        uint64_t created = 0;
        int64_t delayTicks = 0;
        int64_t dueTicks = 0;
        int iterations = 0;
        int count = 0;
        std::function<void(TimerEvent&)> fn;
    };
    // The slot of a timer that is set, or nullptr.
    const Timer* find(TimerId id) const;
    void release(size_t slot);

    const Clock& clock_;
    std::vector<Timer> slots_;
    std::vector<size_t> free_; // free slots, the last freed taken first
    size_t live_ = 0;
    uint64_t created_ = 0;
};

} // namespace engine
