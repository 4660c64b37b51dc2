// The old widgets: the cover scale, the two-state switch and the pinch-and-drag listener.
#include "Module/legacy.h"

#include "App.h"
#include "engine/Engine.h"
#include "Module/display.h"
#include "engine/display/Group.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Module::legacy {

// Scales the object evenly until it covers the box, so one side may stick out: 400 by 200 in a box
// of 100 by 100 gets 100 / 200 = 0.5 and becomes 200 by 100.
void mrscale(double width, double height, engine::DisplayObject& object) {
    const double w = object.width(), h = object.height();
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes. The scale then stays as it was.
    if (!(w > 0) || !(h > 0) || !(width > 0) || !(height > 0)) return;
    // Relatively wider than the box: the height decides, else the width.
    const double factor = w / h > width / height ? height / h : width / w;
    object.xScale = factor;
    object.yScale = factor;
}

// Builds a switch from frames 1 to 4: 1 and 3 are the resting states, 2 and 4 their pressed looks.
// A touch shows the pressed frame, and a tap moves to the other state and runs its callback.
// Returns null if a picture can't be loaded.
std::shared_ptr<engine::Group> createSwitch(App& app, const switchFrames& frames, double x, double y, int state,
                                            std::function<void()> first, std::function<void()> second) {
    auto sw = app.engine().stage().newGroup();
    for (const auto& f : frames.files) {
        auto pic = app.require<display>().newImage(*sw, f);
        if (!pic) {
            // Takes the half-built group off the stage, so a failure leaves no stray pictures.
            sw->removeSelf();
            return nullptr;
        }
        pic->setTopLeft(0, 0);
        pic->isVisible = false;
    }
    sw->x = x;
    sw->y = y;
    // Holds the switch weakly, because the timer below may fire after the switch is gone.
    auto show = [w = std::weak_ptr(sw)](int frame) {
        if (auto g = w.lock())
            for (size_t i = 0; i < 4; ++i) g->child(i)->isVisible = static_cast<int>(i) + 1 == frame;
    };
    show(state == 1 ? 1 : 3);
    // Shared by both listeners, so the tap can cancel the return that the touch scheduled.
    auto back = std::make_shared<engine::TimerId>(0);
    auto* timers = &app.engine().timers;
    // The listener belongs to the switch, so a plain pointer is enough; a shared one would keep
    // the switch alive for ever.
    sw->on("touch", [sw = sw.get(), show, back, timers](engine::TouchEvent& ev) {
        if (ev.phase != engine::TouchPhase::Began) return true;
        const int now = switchFrame(*sw);
        // A switch already pressed ignores a further touch, so now is a resting frame when the
        // timer captures it.
        if (now != 1 && now != 3) return true;
        show(now + 1);
        timers->cancel(*back);
        *back = timers->after(500, [show, now](engine::TimerEvent&) { show(now); });
        return true;
    });
    sw->on("tap", [sw = sw.get(), show, back, timers, first, second](engine::TouchEvent&) {
        const int now = switchFrame(*sw);
        // After 500 ms the resting frame is back, and a tap arriving then changes nothing.
        if (now != 2 && now != 4) return true;
        // Without this the timer would put back the old state after the tap.
        timers->cancel(*back);
        // From 4 the switch goes to 1 and runs first; from 2 it goes to 3 and runs second. The
        // frame changes beforehand, so a callback that asks switchFrame gets the new state.
        show(now == 4 ? 1 : 3);
        if (now == 4 && first) first();
        if (now == 2 && second) second();
        return true;
    });
    return sw;
}

// Gives the visible frame as 1 to 4, or 0 if none is visible. The state is kept nowhere else than
// in the pictures' visibility.
int switchFrame(const engine::Group& sw) {
    for (size_t i = 0; i < sw.numChildren() && i < 4; ++i)
        if (sw.child(i)->isVisible) return static_cast<int>(i) + 1;
    return 0;
}

engine::TouchListenerRef pinchAndMove(App& app) {
    struct Fingers {
        std::map<int, std::pair<double, double>> at; // by finger id
        double startDistance = 0, startXScale = 1, startYScale = 1;
    };
    auto f = std::make_shared<Fingers>();
    // Reads the first two entries of the map, so it may be called only while at least two fingers
    // are down.
    auto distance = [f] {
        auto a = f->at.begin(), b = std::next(a);
        return std::hypot(a->second.first - b->second.first, a->second.second - b->second.second);
    };
    return std::make_shared<engine::TouchListener>([&app, f, distance](engine::TouchEvent& ev) {
        engine::DisplayObject* target = ev.target;
        if (!target) return true;
        switch (ev.phase) {
        case engine::TouchPhase::Began:
            f->at[ev.id] = {ev.x, ev.y};
            // The second finger fixes the starting distance and scales that the pinch is measured
            // against.
            if (f->at.size() == 2) {
                f->startDistance = distance();
                f->startXScale = target->xScale;
                f->startYScale = target->yScale;
            }
            break;
        case engine::TouchPhase::Moved: {
            auto it = f->at.find(ev.id);
            // A finger whose start wasn't seen here has no earlier position to move from.
            if (it == f->at.end()) break;
            // The step is taken from the stored position before that is overwritten.
            const double dx = ev.x - it->second.first, dy = ev.y - it->second.second;
            it->second = {ev.x, ev.y};
            if (f->at.size() == 1) {
                // The object's position stays on the screen, though its edges may go past it.
                target->x = std::clamp(target->x + dx, 0.0, app.g.W);
                target->y = std::clamp(target->y + dy, 0.0, app.g.H);
            } else if (f->at.size() == 2 && f->startDistance > 0) {
                // Compared with the start and not the last event, so rounding doesn't add up: from
                // 100 apart to 150 gives 1.5 times the starting scale. Three or more fingers do
                // nothing.
                const double ratio = distance() / f->startDistance;
                target->xScale = f->startXScale * ratio;
                target->yScale = f->startYScale * ratio;
            }
            break;
        }
        // Any other phase forgets the finger. One that remains keeps its last position, so
        // dragging goes on without a jump.
        default: f->at.erase(ev.id); break;
        }
        return true;
    });
}

} // namespace Module::legacy
