/*
 * Builds a visitor's group with its two frames, wires its taps and runs its movement and exit as
 * engine transitions. The sprite holds the group by a handle that must be locked, so gone() and
 * wander() look it up afresh, while growAndFade() takes a group its caller already holds.
 */
#include "View/visitorSprite.h"

#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/seeded.h"

namespace View {

bool visitorSprite::gone() const {
    auto g = group.lock();
    // The handle may still lock after the group has left the stage, so removed() is asked as well.
    return finished_ || !g || g->removed();
}

engine::DisplayObjectRef visitorSprite::standing(Module::display& display, engine::Group& g, const std::string& path) {
    auto img = display.newImage(g, path);
    if (img) {
        img->x = 0;
        // Pictures are placed by their centre: one 120 high gets y = -60 and spans -120 to 0.
        img->y = -img->height() / 2;
    }
    return img;
}

void visitorSprite::onTap(engine::Group& g, std::function<void()> tapped) {
    g.on("tap", [tapped = std::move(tapped)](engine::TouchEvent&) {
        tapped();
        return true;
    });
    g.on("touch", Module::returnTrue);
}

std::shared_ptr<engine::Group> visitorSprite::place(Module::display& display, engine::Group& parent, const char* name,
                                                    const std::string& image, const std::string& image2) {
    auto g = parent.newGroup();
    g->name = name;
    group = g;
    frame1 = standing(display, *g, image);
    frame2 = standing(display, *g, image2);
    return g;
}

void visitorSprite::wander(engine::Transitions& transitions, std::mt19937_64& random, std::function<void()> arrived) {
    const int sign = Module::randomInt(random, 0, 1) ? 1 : -1;
    // A sign of -1 with a distance of 300 gives 0, and +1 gives 600. The draws share the caller's
    // generator, so reordering them changes the walk a given seed yields.
    const double to = 300 + sign * Module::randomInt(random, 0, 300);
    const double ms = Module::randomInt(random, 3000, 5000);
    const double delay = Module::randomInt(random, 0, 100);
    // Two legs running at once would both drive x.
    transitions.cancel(moveTransition_);
    moveTransition_ = transitions.to(group.lock(), {.timeMs = ms,
                                                    .delayMs = delay,
                                                    .x = to,
                                                    .easing = engine::easing::inOutSine,
                                                    .onComplete = std::move(arrived)});
}

void visitorSprite::growAndFade(engine::Transitions& transitions, const std::shared_ptr<engine::Group>& g, double ms,
                                double scale, std::function<void()> done) {
    // The target multiplies the current scale, so a group mirrored at xScale -1 with scale 1.5
    // ends at -1.5 and keeps its facing.
    transitions.to(g, {.timeMs = ms,
                       .alpha = 0,
                       .xScale = g->xScale * scale,
                       .yScale = g->yScale * scale,
                       .onComplete = std::move(done)});
}

} // namespace View
