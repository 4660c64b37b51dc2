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

void Transitions::cancel(TransitionId id) {
    for (auto& it : items_)
        if (it.id == id) it.alive = false;
}

void Transitions::cancel(const DisplayObject* object) {
    for (auto& it : items_)
        if (it.raw == object) it.alive = false;
}

void Transitions::cancelAll() {
    for (auto& it : items_) it.alive = false;
}

bool Transitions::active(TransitionId id) const {
    for (auto& it : items_)
        if (it.id == id) return it.alive;
    return false;
}

size_t Transitions::size() const {
    size_t n = 0;
    for (auto& it : items_) n += it.alive ? 1 : 0;
    return n;
}

void Transitions::update() {
    const double now = clock_.nowMs();
    // Transitions made by a callback wait for the next frame; indices stay valid even when
    // the list grows (the item is re-read after every callback).
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i) {
        // The objects a few items on are fetched while this one is stepped (at a thousand cats
        // each item is a cache miss otherwise): the control block lock() reads and the fields
        // stepped. Prefetching never faults, so an object gone meanwhile does no harm.
        if (i + 4 < n) {
            const auto at = reinterpret_cast<uintptr_t>(items_[i + 4].raw);
            __builtin_prefetch(reinterpret_cast<const void*>(at - 16));
            __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
        }
        if (!items_[i].alive) continue;
        auto object = items_[i].object.lock();
        if (!object || object->removed()) {
            items_[i].alive = false; // gone: end without a word
            continue;
        }
        if (now < items_[i].startMs) continue;
        Item& it = items_[i];
        if (!it.started) {
            it.started = true;
            for (int p = 0; p < PropCount; ++p) {
                if (!it.has[p]) continue;
                it.begin[p] = get(*object, p);
                if (it.delta) it.target[p] += it.begin[p];
            }
        }
        double t = it.timeMs <= 0 ? 1.0 : (now - it.startMs) / it.timeMs;
        if (t < 1) {
            apply(*object, it, it.easing(t), false);
            continue;
        }
        const double last = it.easing(1.0);
        apply(*object, it, last, true);
        ++it.done;
        if (it.iterations <= 0 || it.done < it.iterations) {
            // Next round from the same start, on the same grid.
            it.startMs += std::max(it.timeMs, 1e-3);
            continue;
        }
        it.alive = false;
        if (it.onComplete) {
            auto done = std::move(it.onComplete);
            done(); // may add or cancel transitions; `it` is not touched after this
        }
    }
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item& it) { return !it.alive; }), items_.end());
}

} // namespace engine
