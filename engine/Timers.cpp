#include "engine/Timers.h"

#include "engine/Clock.h"

#include <algorithm>

namespace engine {

TimerId Timers::after(double delayMs, std::function<void(TimerEvent&)> fn, int iterations) {
    if (delayMs < 0) delayMs = 0;
    TimerId id = next_++;
    const int64_t delay = Clock::toTicks(delayMs);
    timers_[id] = Timer{delay, clock_.nowTicks() + delay, iterations, 0,
                        std::make_shared<std::function<void(TimerEvent&)>>(std::move(fn))};
    return id;
}

void Timers::cancel(TimerId id) { timers_.erase(id); }

bool Timers::active(TimerId id) const { return timers_.count(id) != 0; }

double Timers::nextDueMs() const {
    if (timers_.empty()) return -1;
    int64_t best = timers_.begin()->second.dueTicks;
    for (auto& [id, t] : timers_) best = std::min(best, t.dueTicks);
    return Clock::toMs(best);
}

void Timers::update() {
    const int64_t now = clock_.nowTicks();
    // Fire the earliest due timer, one at a time, so what a callback sets or cancels is seen
    // by the rest of this update.
    for (;;) {
        auto pick = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.dueTicks <= now && (pick == timers_.end() || it->second.dueTicks < pick->second.dueTicks))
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
            t.dueTicks = t.delayTicks > 0 ? t.dueTicks + t.delayTicks : now + 1;
        }
        (*fn)(ev);
    }
}

} // namespace engine
