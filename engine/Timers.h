// Timers on the engine clock: a delay, a number of iterations (0 = forever), cancel from anywhere.
// Cancelling is safe on any handle, twice, or from inside the timer's own callback.
// Due timers fire in order of their due time (then creation); nothing here ever sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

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
    size_t size() const { return timers_.size(); }

private:
    // In clock ticks, so a timer due at a whole millisecond fires on the frame that reaches it.
    struct Timer {
        int64_t delayTicks;
        int64_t dueTicks;
        int iterations;
        int count = 0;
        std::shared_ptr<std::function<void(TimerEvent&)>> fn;
    };
    const Clock& clock_;
    std::map<TimerId, Timer> timers_;
    TimerId next_ = 1;
};

} // namespace engine
