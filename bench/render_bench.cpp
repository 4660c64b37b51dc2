// Drawing 200 sprites of 150 x 150 on the headless 640 x 1136 surface, as the falling cats do:
// opaque copies, alpha-blended pictures, pictures fading, scaled ones, mirrored ones, and scaled
// ones of which a tenth are new images at every frame (a cat changing its pose).
#include "engine/Engine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

// Paints a solid square and saves it as a PNG under dir. With withAlpha, SDL_FillRect overwrites
// the corner rather than blending into it, so those 40 x 40 pixels end up with alpha 0.
std::string picture(const std::filesystem::path& dir, const char* name, bool withAlpha) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 150, 150, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 120, 40, 255));
    if (withAlpha) {
        SDL_Rect corner{0, 0, 40, 40};
        SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    }
    std::string path = (dir / name).string();
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

// Engine, picture and the first 200 sprites are made before the timed loop; replacing sprites
// happens inside it and counts towards the frame.
void drawSprites(benchmark::State& state, bool withAlpha, double alpha, double scale, int newPerFrame = 0) {
    const auto dir = std::filesystem::temp_directory_path() / "mikedama-render-bench";
    std::filesystem::create_directories(dir);
    engine::EngineConfig c;
    engine::Engine e(c);
    const std::string path = picture(dir, withAlpha ? "alpha.png" : "opaque.png", withAlpha);
    // A fixed seed gives the same sequence of positions on each run, so runs stay comparable.
    std::mt19937 rng(1);
    auto sprite = [&] {
        engine::ImageDef d;
        d.path = path;
        d.left = rng() % 500;
        d.top = rng() % 1000;
        auto img = e.stage().newImage(d);
        img->alpha = alpha;
        img->xScale = img->yScale = scale;
        return img;
    };
    std::vector<std::shared_ptr<engine::Image>> sprites;
    for (int i = 0; i < 200; ++i) sprites.push_back(sprite());
    int frame = 0;
    for (auto _ : state) {
        // Replacement goes round the vector: at 20 a frame, frame 0 renews slots 0 to 19, frame 9
        // slots 180 to 199, and frame 10 starts again at 0.
        for (int i = 0; i < newPerFrame; ++i) {
            auto& s = sprites[(frame * newPerFrame + i) % sprites.size()];
            s->removeSelf();
            s = sprite();
        }
        // One step left on even frames, one right on odd ones: each frame differs from the last,
        // yet sprites don't drift away.
        for (auto& s : sprites) s->x += (frame & 1) ? 1 : -1;
        ++frame;
        e.display.render();
        // SDL may queue draw calls; flushing here keeps their cost within the iteration that
        // issued them.
        SDL_RenderFlush(e.display.resources().renderer);
    }
    std::filesystem::remove_all(dir);
}

void BM_Opaque(benchmark::State& s) { drawSprites(s, false, 1, 1); }
void BM_AlphaBlended(benchmark::State& s) { drawSprites(s, true, 1, 1); }
void BM_Fading(benchmark::State& s) { drawSprites(s, true, 0.5, 1); }
void BM_ScaledDown(benchmark::State& s) { drawSprites(s, true, 1, 0.3); }
// The scale goes to both axes, so -1 flips across and down.
void BM_Mirrored(benchmark::State& s) { drawSprites(s, true, 1, -1); }
void BM_NewScaledSprites(benchmark::State& s) { drawSprites(s, true, 1, 0.3, 20); }

} // namespace

// Each iteration is one frame of 200 sprites, so 2 ms would mean 0.01 ms a sprite.
BENCHMARK(BM_Opaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirrored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewScaledSprites)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
