// The bare SDL program the window benchmark sets the game beside: a window of the game's size
// whose whole picture is redrawn every frame at 60 frames a second (one full-window picture
// copied and presented), on the cheapest path SDL has without a GPU (its software renderer on
// the window surface, no GL upload) or on the renderer SDL picks itself. Linked to SDL alone.
// Prints one line: CPU % of a core (all threads), resident MiB, frames, the renderer's name.
//     bench_window_bare dummy|display software|auto SECONDS
#include "startup/Moment.h"

#include <SDL.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_window_bare dummy|display software|auto SECONDS\n");
        return 2;
    }
    const bool software = std::strcmp(argv[2], "software") == 0;
    const double seconds = std::atof(argv[3]);
    if (std::strcmp(argv[1], "dummy") == 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    const int w = 450, h = 800;
    SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) return 1;
    SDL_Renderer* r = software ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE)
                               : SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    // The picture: opaque, a gradient so nothing is uniform.
    std::vector<Uint32> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | Uint32(x % 256) << 16 | Uint32(y % 256) << 8 | 0x80;
    SDL_Texture* picture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(picture, nullptr, pixels.data(), w * 4);
    const Uint64 hz = SDL_GetPerformanceFrequency();
    const double frameTicks = static_cast<double>(hz) / 60;
    // A second to settle, then measured.
    Uint64 start = SDL_GetPerformanceCounter();
    double cpu0 = 0;
    long frames = 0;
    bool measuring = false;
    for (long n = 1;; ++n) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {}
        SDL_RenderCopy(r, picture, nullptr, nullptr);
        SDL_RenderPresent(r);
        const Uint64 now = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(now - start) / static_cast<double>(hz);
        if (!measuring && elapsed >= 1) {
            measuring = true;
            start = now;
            n = 0;
            cpu0 = cpuSeconds();
            continue;
        }
        if (measuring) ++frames;
        if (measuring && elapsed >= seconds) {
            std::printf("%.2f %.1f %ld %s\n", 100 * (cpuSeconds() - cpu0) / elapsed, startup::rssMb(getpid()), frames,
                        info.name);
            break;
        }
        const double due = static_cast<double>(start) + static_cast<double>(n + 1) * frameTicks;
        const double left = (due - static_cast<double>(SDL_GetPerformanceCounter())) * 1000 / static_cast<double>(hz);
        if (left > 0) SDL_Delay(static_cast<Uint32>(left));
    }
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
