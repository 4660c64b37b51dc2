#include "engine/Timers.h"

#include "engine/Clock.h"

namespace engine {

TimerId Timers::after(double delayMs, std::function<void(TimerEvent&)> fn, int iterations) {
    if (delayMs < 0) delayMs = 0;
    TimerId id = next_++;
    timers_[id] = Timer{delayMs, clock_.nowMs() + delayMs, iterations,
                        0, std::make_shared<std::function<void(TimerEvent&)>>(std::move(fn))};
    return id;
}

void Timers::cancel(TimerId id) { timers_.erase(id); }

bool Timers::active(TimerId id) const { return timers_.count(id) != 0; }

double Timers::nextDueMs() const {
    double best = -1;
    for (auto& [id, t] : timers_)
        if (best < 0 || t.dueMs < best) best = t.dueMs;
    return best;
}

void Timers::update() {
    const double now = clock_.nowMs();
    // Fire the earliest due timer, one at a time, so what a callback sets or cancels is seen
    // by the rest of this update.
    for (;;) {
        auto pick = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.dueMs <= now && (pick == timers_.end() || it->second.dueMs < pick->second.dueMs))
                pick = it;
        if (pick == timers_.end()) return;
        const TimerId id = pick->first;
        Timer& t = pick->second;
        t.count++;
        TimerEvent ev{id, t.count};
        auto fn = t.fn; // stays alive even if the callback cancels its own timer
        if (t.iterations > 0 && t.count >= t.iterations) {
            timers_.erase(pick);
        } else {
            // A repeating timer keeps its grid; with no delay it fires once per update.
            t.dueMs = t.delayMs > 0 ? t.dueMs + t.delayMs : now + 1e-6;
        }
        (*fn)(ev);
    }
}

} // namespace engine
