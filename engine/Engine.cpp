#include "engine/Engine.h"

namespace engine {

Engine::Engine(EngineConfig config) : folders(config.folders), config_(std::move(config)) {
    clock.setWall(config_.wallStart);
}

Engine::~Engine() = default;

} // namespace engine
