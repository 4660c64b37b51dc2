// The headless backend: SDL's dummy video driver and a software renderer drawing into a
// plain surface of the configured size; screenshots save that surface as PNG.
#include "engine/Engine.h"
#include "engine/backend/Backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(const EngineConfig& c) {
        // Set by code so a run never needs a display, whatever the environment says.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("headless SDL video: ") + SDL_GetError());
        videoInit_ = true;
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, c.windowWidth, c.windowHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) throw std::runtime_error(std::string("headless surface: ") + SDL_GetError());
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) throw std::runtime_error(std::string("software renderer: ") + SDL_GetError());
        SDL_RenderSetLogicalSize(renderer_, c.contentWidth, c.contentHeight);
    }
    ~HeadlessBackend() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    SDL_Renderer* renderer() const override { return renderer_; }
    SDL_Surface* canvas() const override { return surface_; }
    bool headless() const override { return true; }
    void present(const std::vector<SDL_Rect>*) override { SDL_RenderFlush(renderer_); }
    // Only a real-time run (run()) waits; advance() never does.
    void wait(int maxMs) override { SDL_Delay(static_cast<Uint32>(std::max(0, maxMs))); }
    bool screenshot(const std::string& path) override {
        SDL_RenderFlush(renderer_);
        return savePng(surface_, path);
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool videoInit_ = false;
};

} // namespace

bool savePng(SDL_Surface* surface, const std::string& path) {
    SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
    if (!out) return false;
    const bool saved = IMG_SavePNG_RW(surface, out, 0) == 0;
    return SDL_RWclose(out) == 0 && saved;
}

std::unique_ptr<Backend> makeHeadlessBackend(const EngineConfig& config) {
    return std::make_unique<HeadlessBackend>(config);
}

} // namespace engine
