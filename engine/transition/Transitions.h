// Transitions: move an object's properties to given values over time on the engine clock.
// Progress is normalised time through an easing; the last step always lands on t = 1, so the
// final values are exact. onComplete is called once, after the final values are set. An
// object removed (or freed) meanwhile ends its transitions silently: no onComplete is called
// for it. Cancelling is safe on any handle, twice, and from inside a callback.
#pragma once

#include "engine/display/DisplayObject.h"
#include "engine/transition/Easing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

class Clock;

struct TransitionDef {
    double timeMs = 500;
    double delayMs = 0;
    std::optional<double> x{}, y{}, alpha{}, xScale{}, yScale{}, rotation{}, width{}, height{};
    EasingFn easing = easing::linear;
    std::function<void()> onComplete{};
    int iterations = 1; // 0 or less: forever (onComplete never comes)
    bool delta = false; // values are added to the start values
};

using TransitionId = uint64_t; // 0 is never a transition

class Transitions {
public:
    explicit Transitions(const Clock& clock) : clock_(clock) {
        items_.reserve(64);
        ended_.reserve(64);
    }

    // From the object's values when the transition starts (after its delay) to def's.
    TransitionId to(const DisplayObjectRef& object, const TransitionDef& def);
    // From def's values (set at once) back to the object's values of now.
    TransitionId from(const DisplayObjectRef& object, const TransitionDef& def);
    TransitionId to(DisplayObject& object, const TransitionDef& def) { return to(object.shared_from_this(), def); }
    TransitionId from(DisplayObject& object, const TransitionDef& def) { return from(object.shared_from_this(), def); }
    void cancel(TransitionId id);
    // Every transition of the object.
    void cancel(const DisplayObject* object);
    void cancelAll();
    bool active(TransitionId id) const;
    size_t size() const;
    // Steps every transition to the clock's time. Called once a frame.
    void update();

private:
    enum Prop { X, Y, Alpha, XScale, YScale, Rotation, Width, Height, PropCount };
    struct Item {
        TransitionId id = 0;
        std::weak_ptr<DisplayObject> object;
        const DisplayObject* raw = nullptr;
        double startMs = 0, timeMs = 0;
        EasingFn easing = easing::linear;
        std::function<void()> onComplete;
        int iterations = 1, done = 0;
        bool started = false, alive = true, delta = false;
        bool has[PropCount] = {};
        double target[PropCount] = {}, begin[PropCount] = {};
    };
    // Ends item i (no more steps, no onComplete); what it holds is let go at the end of the
    // next update, and the list is compacted once ended items are a good part of it.
    void end(size_t i);
    void release();
    static double get(const DisplayObject& o, int p);
    static void set(DisplayObject& o, int p, double v);
    static void apply(DisplayObject& o, const Item& it, double progress, bool final);
    TransitionId add(const DisplayObjectRef& object, const TransitionDef& def, bool from);

    const Clock& clock_;
    std::vector<Item> items_;   // in the order made (ids rising); ended ones stay until compacted
    std::vector<size_t> ended_; // ended since the last update, still holding their callbacks
    size_t dead_ = 0;           // ended items still in items_
    TransitionId next_ = 1;
};

} // namespace engine
