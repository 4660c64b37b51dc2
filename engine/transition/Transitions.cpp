#include "engine/transition/Transitions.h"

#include "engine/Clock.h"

#include <algorithm>
#include <cstdint>

namespace engine {

double Transitions::get(const DisplayObject& o, int p) {
    switch (p) {
    case X: return o.x;
    case Y: return o.y;
    case Alpha: return o.alpha;
    case XScale: return o.xScale;
    case YScale: return o.yScale;
    case Rotation: return o.rotation;
    case Width: return o.width();
    case Height: return o.height();
    }
    return 0;
}

// Width and height share one setter, so changing one passes the other's current value along.
void Transitions::set(DisplayObject& o, int p, double v) {
    switch (p) {
    case X: o.x = v; break;
    case Y: o.y = v; break;
    case Alpha: o.alpha = v; break;
    case XScale: o.xScale = v; break;
    case YScale: o.yScale = v; break;
    case Rotation: o.rotation = v; break;
    case Width: o.setSize(v, o.height()); break;
    case Height: o.setSize(o.width(), v); break;
    }
}

// Progress isn't clamped: with begin 0, target 1 and outBack, alpha gets about 1.088 halfway. A
// final progress other than 1.0, such as the 0 of continuousLoop, goes through the formula and
// lands on begin.
void Transitions::apply(DisplayObject& o, const Item& it, double progress, bool final) {
    for (int p = 0; p < PropCount; ++p) {
        if (!it.has[p]) continue;
        // At the end an easing that lands on 1 gives the target itself, not a rounded sum.
        double v = (final && progress == 1.0) ? it.target[p] : it.begin[p] + (it.target[p] - it.begin[p]) * progress;
        set(o, p, v);
    }
}

TransitionId Transitions::add(const DisplayObjectRef& object, const TransitionDef& def, bool from) {
    if (!object || object->removed()) return 0;
    Item it;
    it.id = next_++;
    it.object = object;
    it.raw = object.get();
    it.startMs = clock_.nowMs() + std::max(0.0, def.delayMs);
    it.timeMs = std::max(0.0, def.timeMs);
    it.easing = def.easing ? def.easing : easing::linear;
    it.onComplete = def.onComplete;
    it.iterations = def.iterations;
    it.delta = def.delta;
    const std::optional<double>* values[PropCount] = {&def.x,      &def.y,        &def.alpha, &def.xScale,
                                                      &def.yScale, &def.rotation, &def.width, &def.height};
    for (int p = 0; p < PropCount; ++p) {
        if (!values[p]->has_value()) continue;
        it.has[p] = true;
        it.target[p] = **values[p];
    }
    if (from) {
        // Jump to the given values now and come back to the values of now.
        for (int p = 0; p < PropCount; ++p) {
            if (!it.has[p]) continue;
            double now = get(*object, p);
            double start = it.delta ? now + it.target[p] : it.target[p];
            it.begin[p] = start;
            it.target[p] = now;
            set(*object, p, start);
        }
        it.started = true;
    }
    items_.push_back(std::move(it));
    return items_.back().id;
}

TransitionId Transitions::to(const DisplayObjectRef& object, const TransitionDef& def) {
    return add(object, def, false);
}
TransitionId Transitions::from(const DisplayObjectRef& object, const TransitionDef& def) {
    return add(object, def, true);
}

void Transitions::end(size_t i) {
    if (!items_[i].alive) return;
    items_[i].alive = false;
    ended_.push_back(i);
    ++dead_;
}

namespace {
// Items are kept in the order made, so their ids rise: the one asked for is found by halving.
template <class Items> auto findId(Items& items, TransitionId id) {
    auto at =
        std::lower_bound(items.begin(), items.end(), id, [](const auto& it, TransitionId v) { return it.id < v; });
    return at != items.end() && at->id == id ? at : items.end();
}
} // namespace

void Transitions::cancel(TransitionId id) {
    if (auto at = findId(items_, id); at != items_.end()) end(static_cast<size_t>(at - items_.begin()));
}

void Transitions::cancel(const DisplayObject* object) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].raw == object) end(i);
}

void Transitions::cancelAll() {
    for (size_t i = 0; i < items_.size(); ++i) end(i);
}

bool Transitions::active(TransitionId id) const {
    auto at = findId(items_, id);
    return at != items_.end() && at->alive;
}

size_t Transitions::size() const { return items_.size() - dead_; }

void Transitions::release() {
    // Letting go of a callback may run code that ends or makes transitions: indices, re-read.
    for (size_t k = 0; k < ended_.size(); ++k) {
        Item& it = items_[ended_[k]];
        auto done = std::move(it.onComplete);
        it.onComplete = nullptr;
        it.object.reset();
    }
    ended_.clear();
    // Compacting moves every item after the first ended one: done only when many have ended.
    if (dead_ > 0 && dead_ * 4 >= items_.size()) {
        items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item& it) { return !it.alive; }),
                     items_.end());
        dead_ = 0;
    }
}

void Transitions::update() {
    const double now = clock_.nowMs();
    // Transitions made by a callback wait for the next frame; indices stay valid even when
    // the list grows (the item is re-read after every callback).
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i) {
        // The objects a few items on are fetched while this one is stepped (at a thousand cats
        // each item is a cache miss otherwise): the control block expired() reads and the fields
        // stepped. Prefetching never faults, so an object gone meanwhile does no harm.
        if (i + 4 < n) {
            const auto at = reinterpret_cast<uintptr_t>(items_[i + 4].raw);
            __builtin_prefetch(reinterpret_cast<const void*>(at - 16));
            __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
        }
        if (!items_[i].alive) continue;
        // Stepping runs no game code until onComplete, after the last step: an object alive
        // now stays alive while it is stepped, so the raw pointer serves without a lock.
        if (items_[i].object.expired() || items_[i].raw->removed()) {
            end(i); // gone: end without a word
            continue;
        }
        if (now < items_[i].startMs) continue;
        Item& it = items_[i];
        DisplayObject& object = *const_cast<DisplayObject*>(it.raw);
        if (!it.started) {
            it.started = true;
            for (int p = 0; p < PropCount; ++p) {
                if (!it.has[p]) continue;
                it.begin[p] = get(object, p);
                if (it.delta) it.target[p] += it.begin[p];
            }
        }
        double t = it.timeMs <= 0 ? 1.0 : (now - it.startMs) / it.timeMs;
        if (t < 1) {
            apply(object, it, it.easing(t), false);
            continue;
        }
        const double last = it.easing(1.0);
        apply(object, it, last, true);
        ++it.done;
        if (it.iterations <= 0 || it.done < it.iterations) {
            // Next round from the same start, on the same grid.
            it.startMs += std::max(it.timeMs, 1e-3);
            continue;
        }
        auto done = std::move(it.onComplete);
        it.onComplete = nullptr;
        end(i);
        if (done) done(); // may add or cancel transitions; `it` is not touched after this
    }
    release();
}

} // namespace engine
