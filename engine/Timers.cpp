#include "engine/Timers.h"

#include "engine/Clock.h"

#include <utility>

namespace engine {

TimerId Timers::after(double delayMs, std::function<void(TimerEvent&)> fn, int iterations) {
    if (delayMs < 0) delayMs = 0;
    size_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = slots_.size();
        slots_.emplace_back();
        free_.reserve(slots_.capacity()); // freeing a slot never allocates
    }
    const int64_t delay = Clock::toTicks(delayMs);
    Timer& t = slots_[slot];
    t.created = ++created_;
    t.id = (t.created << kSlotBits) | slot;
    t.delayTicks = delay;
    t.dueTicks = clock_.nowTicks() + delay;
    t.iterations = iterations;
    t.count = 0;
    t.fn = std::move(fn);
    ++live_;
    return t.id;
}

const Timers::Timer* Timers::find(TimerId id) const {
    const size_t slot = static_cast<size_t>(id & kSlotMask);
    if (id == 0 || slot >= slots_.size() || slots_[slot].id != id) return nullptr;
    return &slots_[slot];
}

void Timers::release(size_t slot) {
    Timer& t = slots_[slot];
    t.id = 0;
    t.fn = nullptr; // what the callback holds goes now, as with a timer never set again
    free_.push_back(slot);
    --live_;
}

void Timers::cancel(TimerId id) {
    if (find(id)) release(static_cast<size_t>(id & kSlotMask));
}

bool Timers::active(TimerId id) const { return find(id) != nullptr; }

double Timers::nextDueMs() const {
    bool any = false;
    int64_t best = 0;
    for (const Timer& t : slots_)
        if (t.id && (!any || t.dueTicks < best)) {
            best = t.dueTicks;
            any = true;
        }
    return any ? Clock::toMs(best) : -1;
}

void Timers::update() {
    const int64_t now = clock_.nowTicks();
    // Fire the earliest due timer, one at a time, so what a callback sets or cancels is seen
    // by the rest of this update.
    for (;;) {
        size_t pick = slots_.size();
        for (size_t i = 0; i < slots_.size(); ++i) {
            const Timer& t = slots_[i];
            if (!t.id || t.dueTicks > now) continue;
            if (pick == slots_.size() || t.dueTicks < slots_[pick].dueTicks ||
                (t.dueTicks == slots_[pick].dueTicks && t.created < slots_[pick].created))
                pick = i;
        }
        if (pick == slots_.size()) return;
        Timer& t = slots_[pick];
        t.count++;
        TimerEvent ev{t.id, t.count};
        // The callback runs out of its slot: it may cancel its own timer, whose slot a timer it
        // sets may then take, and the slots may move as they grow.
        auto fn = std::move(t.fn);
        const bool last = t.iterations > 0 && t.count >= t.iterations;
        if (last) {
            release(pick);
        } else {
            // A repeating timer keeps its grid; with no delay it fires once per update.
            t.dueTicks = t.delayTicks > 0 ? t.dueTicks + t.delayTicks : now + 1;
        }
        fn(ev);
        if (!last) {
            // Back into its slot, unless the callback cancelled it.
            if (find(ev.id)) slots_[pick].fn = std::move(fn);
        }
    }
}

} // namespace engine
