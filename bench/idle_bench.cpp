// What a game left alone costs: the real window loop (its waits, draws and presents) on SDL's
// dummy video driver with the software renderer, for some seconds of the home screen and of each
// still page (cat list, store, status). Reports the CPU time per second of play, the frames
// drawn (and how many of them drew the same as the frame before) and the resident memory.
// Prints figures; asserts nothing.
//     bench_idle [seconds per page, default 10] [display: the real display instead, e.g. Xvfb]
#include "App.h"
#include "Startup.h"
#include "BenchGame.h"
#include "View/menuView.h"
#include "engine/Engine.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0;
}

struct Page {
    const char* tab;   // the tab bar's name for it
    const char* label; // as printed
};

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound card needed, none wanted
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    constexpr double kSettleMs = 1500; // the page's fade and first draws, not measured

    const fs::path dir = fs::temp_directory_path() / "mikedama-idle-bench";
    // A player past the tutorial, so the pages are what anyone sees after the first minutes.
    AppConfig config = bench::configFor(dir, 4);
    auto& ec = config.engine;
    ec.headless = false;
    const bool realDisplay = argc > 2 && std::string(argv[2]) == "display";
    ec.windowOnDummyVideo = !realDisplay;
    ec.windowWidth = 450; // the game's own window
    ec.windowHeight = 800;

    std::printf("idle window loop, %s, %g s a page\n",
                realDisplay ? "the real display" : "dummy video driver, software renderer", seconds);
    std::printf("%-10s %14s %12s %16s %10s\n", "page", "CPU % of core", "draws/s", "identical/draws", "RSS MB");
    {
        App app(std::move(config));
        Startup::main(app);
        auto& e = app.engine();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(e.display.resources().renderer, &info);
        std::printf("renderer %s\n", info.name ? info.name : "?");
        const std::vector<Page> pages{
            {"game", "home"}, {"level", "cat list"}, {"store", "store"}, {"status", "status"}};
        size_t next = 0;
        double cpu0 = 0;
        uint64_t draws0 = 0, identical0 = 0;
        auto wall0 = std::chrono::steady_clock::now();
        // Each page: open it, let it settle, then measure while nobody touches anything.
        std::function<void()> openNext = [&] {
            if (next == pages.size()) {
                e.exit();
                return;
            }
            app.require<View::menuView>().tapBtn(pages[next].tab);
            e.timers.after(kSettleMs, [&](engine::TimerEvent&) {
                cpu0 = cpuSeconds();
                draws0 = e.display.renders();
                identical0 = e.display.identicalRenders();
                wall0 = std::chrono::steady_clock::now();
                e.timers.after(seconds * 1000, [&](engine::TimerEvent&) {
                    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
                    const uint64_t draws = e.display.renders() - draws0;
                    char identical[32];
                    std::snprintf(identical, sizeof identical, "%llu/%llu",
                                  static_cast<unsigned long long>(e.display.identicalRenders() - identical0),
                                  static_cast<unsigned long long>(draws));
                    std::printf("%-10s %13.1f%% %12.1f %16s %10.1f\n", pages[next].label,
                                100 * (cpuSeconds() - cpu0) / real, static_cast<double>(draws) / real, identical,
                                statusMb("VmRSS"));
                    std::fflush(stdout);
                    ++next;
                    openNext();
                });
            });
        };
        openNext();
        e.run();
        auto& res = e.display.resources();
        std::printf("peak resident %.1f MB; %zu pictures and %zu baked copies in %.1f MB, %zu fonts open\n",
                    statusMb("VmHWM"), res.textures.size(), res.textures.bakedCount(),
                    static_cast<double>(res.textures.bytes()) / (1024 * 1024), res.fonts.openCount());
    }
    fs::remove_all(dir);
    return 0;
}
