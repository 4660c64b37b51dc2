// The old loading indicators (one at a time) and their backgrounds.
#include "Module/legacy.h"
#include "Module/legacyState.h"

#include "App.h"
#include "engine/Engine.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

#include <cmath>

namespace Module::legacy {

using namespace detail;

namespace {

// Returning true marks the event as handled, so it goes no further. One listener serves both touch
// and tap, since blocking one of them would still let the other through.
void swallowTouches(engine::DisplayObject& o) {
    auto swallow = std::make_shared<engine::TouchListener>([](engine::TouchEvent&) { return true; });
    o.addEventListener("touch", swallow);
    o.addEventListener("tap", swallow);
}

// The background of an indicator; returns the indicator's group with it inside.
std::shared_ptr<engine::Group> indicatorGroup(App& app, engine::Group* group) {
    // Must come before the new group is stored: it removes whatever loading points to and stops
    // the old dots timer, which keeps the indicators to one at a time.
    removeLoadingModal(app);
    auto g = parentOf(app, group).newGroup();
    // kept holds only a weak pointer. The display tree owns the group, so an indicator removed
    // along with its parent isn't kept alive from here.
    app.require<kept>().loading = g;
    return g;
}

// The panel, its text and the turning icon of our own drawing, centred on cx, cy.
void loadingPanel(App& app, engine::Group& g, double cx, double cy) {
    // The offsets are half of 352 and 253, which puts the panel's middle on cx, cy.
    auto panel = g.newRoundedRect(
        {{.left = cx - 176, .top = cy - 126.5, .width = 352, .height = 253, .fill = {255, 255, 255, 255}}, 4});
    panel->alpha = 0.93;
    auto label = g.newText({.text = translation("Loading"), .size = 31, .color = {55, 55, 55, 255}});
    label->setReferencePoint(engine::refpoint::center);
    label->x = cx;
    label->y = cy + 70;
    auto icon = g.newGroup();
    for (int i = 0; i < 8; ++i) { // eight dots on a ring, fading round it
        // Starts at the top and goes clockwise: i = 0 gives (0, -40), i = 2 gives (40, 0).
        const double a = i * M_PI / 4;
        auto dot =
            icon->newCircle({.x = 40 * std::sin(a), .y = -40 * std::cos(a), .radius = 9, .fill = {120, 120, 120, 255}});
        // Runs from 0.25 for the first dot to 1.0 for the last, which makes the turning visible.
        dot->alpha = 0.25 + 0.75 * i / 7.0;
    }
    // The dots were placed around the group's own origin, so moving the group carries the ring
    // whole and the rotation turns about its centre.
    icon->x = cx;
    icon->y = cy - 32;
    icon->xScale = icon->yScale = 0.76;
    // 18000 degrees in 100 seconds is 50 turns, two seconds each on average; after that the icon
    // stands still.
    app.engine().transitions.to(icon, {.timeMs = 100000, .rotation = 18000.0});
}

} // namespace

void detail::background(engine::Group& g, double left, double top, double w, double h, bool dim, bool passThrough) {
    auto bg = g.newRect({.left = left, .top = top, .width = w, .height = h, .fill = {0, 0, 0, uint8_t(dim ? 180 : 3)}});
    if (!passThrough) swallowTouches(*bg);
}

// The two unnamed numbers are ignored. The panel is centred in the background's area: offsetX 100
// and width 400 put it at x = 300. Only a passThrough of exactly 1 lets touches by.
std::shared_ptr<engine::Group> loadingModal(App& app, double, double, engine::Group* group, double offsetX,
                                            double offsetY, double width, double height, bool dim, int passThrough) {
    auto g = indicatorGroup(app, group);
    background(*g, offsetX, offsetY, width, height, dim, passThrough == 1);
    loadingPanel(app, *g, offsetX + width / 2, offsetY + height / 2);
    return g;
}

// Width and height fall back to the screen's. A given x or y moves the panel alone; the background
// still starts at 0, 0.
std::shared_ptr<engine::Group> loadingModal1(App& app, const loadingModal1Options& o) {
    const double w = o.width.value_or(app.g.W), h = o.height.value_or(app.g.H);
    auto g = indicatorGroup(app, o.group);
    background(*g, 0, 0, w, h, o.filter, o.touchFoucs == 1);
    loadingPanel(app, *g, o.x.value_or(w / 2), o.y.value_or(h / 2));
    return g;
}

std::shared_ptr<engine::Group> loadingModal2(App& app, const loadingModal2Options& o) {
    auto g = indicatorGroup(app, o.group);
    // The touch-blocking background needs both sizes. With one or neither, touches beside the
    // plate are not held back.
    if (o.width && o.height) background(*g, 0, 0, *o.width, *o.height, false, false);
    // A given position wins, then half the given size, then half the screen.
    const double x = o.x.value_or(o.width.value_or(app.g.W) / 2), y = o.y.value_or(o.height.value_or(app.g.H) / 2);
    // Our own plate and dots in place of the old pictures: two small dots and a larger third.
    g->newRoundedRect({{.left = x - 90, .top = y - 45, .width = 180, .height = 90, .fill = {40, 40, 40, 200}}, 18});
    const struct { double dx, dy, r; } dots[] = {{-34, 5, 9}, {0, 5, 9}, {46, -12, 13}};
    auto dotGroup = g->newGroup();
    for (const auto& d : dots)
        dotGroup->newCircle({.x = x + d.dx, .y = y + d.dy, .radius = d.r, .fill = {255, 236, 160, 255}});
    kept& k = app.require<kept>();
    auto step = std::make_shared<int>(0);
    // Lights the next dot and returns false once the dots are gone, which tells the timer to stop.
    // The weak pointer keeps the timer from holding a removed indicator alive.
    auto light = [&app, dg = std::weak_ptr(dotGroup), step] {
        auto d = dg.lock();
        if (!d || d->removed()) return false;
        // Steps 0, 1 and 2 light the dots in turn. Step 3 is 0 again: the other two are hidden and
        // the first fades in anew.
        const size_t n = static_cast<size_t>(*step % 3);
        if (n == 0) d->child(1)->isVisible = d->child(2)->isVisible = false;
        d->child(n)->isVisible = true;
        d->child(n)->alpha = 0;
        app.engine().transitions.to(d->child(n), {.timeMs = 100, .alpha = 1.0});
        ++*step;
        return true;
    };
    // Called once at once, or all three dots would show until the first tick.
    light();
    k.dotsTimer = app.engine().timers.after(
        500,
        [&app, light](engine::TimerEvent& ev) {
            // Cancels by the event's own id, since dotsTimer may by then belong to a newer
            // indicator.
            if (!light()) app.engine().timers.cancel(ev.id);
        },
        0);
    return g;
}

// Can be called with no indicator showing: the timer id is then 0 and the weak pointer empty. The
// timer is stopped before the group goes.
void removeLoadingModal(App& app) {
    kept& k = app.require<kept>();
    app.engine().timers.cancel(k.dotsTimer);
    k.dotsTimer = 0;
    if (auto g = k.loading.lock()) g->removeSelf();
    k.loading.reset();
}

} // namespace Module::legacy
