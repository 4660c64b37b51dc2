// What display objects share with the engine: the renderer, the texture cache and the fonts.
// Objects hold it by shared_ptr, so one that outlives the engine finds `alive` false and
// draws, measures and frees nothing.
#pragma once

#include "engine/display/Fonts.h"
#include "engine/display/Textures.h"

struct SDL_Renderer;

namespace engine {

struct Resources {
    explicit Resources(SDL_Renderer* r) : renderer(r), textures(r) {}
    SDL_Renderer* renderer;
    Textures textures;
    Fonts fonts;
    bool alive = true;
    // Frees textures and fonts while the renderer still stands.
    void shutdown() {
        textures.clear();
        fonts.close();
        alive = false;
        renderer = nullptr;
    }
};

} // namespace engine
