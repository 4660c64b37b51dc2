#include "support/Frames.h"

#include "engine/Engine.h"

#include <algorithm>

namespace testsupport {

void advance(engine::Engine& engine, double ms, double frameMs) {
    if (frameMs <= 0) frameMs = kFrameMs;
    // Steps are taken towards a fixed end, so the clock lands on it exactly (a timer due at
    // that very moment fires) however the frames divide the time.
    const double end = engine.clock.nowMs() + ms;
    while (engine.clock.nowMs() < end) {
        const double next = std::min(end, engine.clock.nowMs() + frameMs);
        engine.clock.advance(next - engine.clock.nowMs());
        engine.timers.update();
    }
}

} // namespace testsupport
