// Plays virtual time the way the game loop does: frame by frame the engine clock moves on and
// the timers that fell due fire. Nothing sleeps; a test plays minutes in microseconds.
#pragma once

namespace engine {
class Engine;
}

namespace testsupport {

constexpr double kFrameMs = 1000.0 / 60;

// Advances ms of engine time in frames of at most frameMs, firing due timers after each.
void advance(engine::Engine& engine, double ms, double frameMs = kFrameMs);

} // namespace testsupport
