// The window where players run it: the real window loop (its waits, draws and presents, paced at
// 60 frames a second) on SDL's dummy video driver and, when DISPLAY is set, on that display (an
// X server without a GPU such as Xvfb is the case that matters), each scene in a fresh process:
// - CPU share of a core (every thread) and resident memory over some seconds of the home screen
//   with nobody tapping, a still page (the cat list) and tapping 10 times a second at the cat
//   cap (with the main thread's CPU per frame), beside a bare SDL program redrawing a full-window
//   picture at 60 frames a second on the same display (bench/window/bare.cpp);
// - the paced frame against its floor at 50, 200 and 1000 falling cats: frames are paced at
//   60 a second, and every game frame (update, draw, present) is followed, one frame slot later,
//   by a replay of the SDL calls that frame made (its event poll, which finds nothing, its draw
//   list and present, its plain blends drawn as the game draws them) and nothing else; the
//   median and 90th percentile of game / replay over the pairs, the median of game / the
//   replay without its event poll, and of game / the same list drawn by SDL alone.
// Allocations (operator new) on the main thread per frame of each measured loop are counted too,
// and the share of frames that made any: a steady frame should make none (WINDOW_BENCH_TRACE=N
// prints where the first N come from).
// WINDOW_BENCH_WHOLE=1 runs the game redrawing the whole screen every frame it draws;
// WINDOW_BENCH_WARM=S plays S seconds before a scene is measured (2 by default).
// The renderer each run used is printed. Prints figures; asserts nothing.
//     bench_window_bench [seconds a scene, default 10] [only: home, still, tapping, cats]
#include "App.h"
#include "engine/Engine.h"
#include "BenchGame.h"
#include "View/chara.h"
#include "Model/charaModel.h"
#include "Startup.h"
#include "View/charaView.h"
#include "View/menuView.h"
#include "startup/Moment.h"
#include "engine/backend/Backend.h"

#include <SDL.h>

#include <execinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

// operator new on the thread that counts, while it counts.
thread_local bool counting = false;
std::atomic<unsigned long long> news{0};
// WINDOW_BENCH_TRACE=N prints where the first N counted allocations come from (on stderr).
long traces = 0;

void trace() {
    counting = false; // what printing allocates is not counted
    void* frames[24];
    const int n = backtrace(frames, 24);
    std::fputs("-- operator new\n", stderr);
    backtrace_symbols_fd(frames, n, 2);
    counting = true;
}

} // namespace

// Out of line, so the compiler pairs what it returns with operator delete, not with malloc.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (counting) {
        news.fetch_add(1, std::memory_order_relaxed);
        if (traces > 0 && traces--) trace();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The library's operator delete frees with free().

namespace {

namespace fs = std::filesystem;
using bench::kCatLifeMs;
using bench::kFrameMs;
using bench::ms;
using bench::steady;

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string rendererName(engine::Engine& e) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(e.display.resources().renderer, &info);
    std::string name = info.name ? info.name : "?";
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (window && SDL_GetWindowData(window, engine::kContentSurface)) name += ", scaled onto the window surface";
    return name;
}

AppConfig windowConfig(const fs::path& dir, int tutorialStep, bool dummy) {
    AppConfig config = bench::configFor(dir, tutorialStep);
    config.engine.headless = false;
    config.engine.windowOnDummyVideo = dummy;
    config.engine.windowWidth = 450; // the game's own window
    config.engine.windowHeight = 800;
    // WINDOW_BENCH_WHOLE=1: every frame redrawn and shown whole, to compare with the changed regions.
    const char* whole = std::getenv("WINDOW_BENCH_WHOLE");
    config.engine.drawChangedOnly = !(whole && std::strcmp(whole, "1") == 0);
    return config;
}

// Home, still page or tapping, in the real loop: settle, then measure for seconds.
void loopScene(const std::string& scene, bool dummy, double seconds) {
    const fs::path dir = fs::temp_directory_path() / ("mikedama-window-bench-" + scene);
    {
        App app(windowConfig(dir, 4, dummy));
        Startup::main(app);
        auto& e = app.engine();
        const bool tapping = scene == "tapping";
        // Tapping: long enough for the cats to reach the cap and the first popups to be gone.
        double settleMs = tapping ? kCatLifeMs + 2000 : 2000;
        // WINDOW_BENCH_WARM=S: S seconds of play before measuring (every cat kind and pose seen).
        if (const char* warm = std::getenv("WINDOW_BENCH_WARM")) settleMs = std::max(settleMs, 1000 * std::atof(warm));
        if (scene == "still") app.require<View::menuView>().tapBtn("level");
        std::function<void(engine::TimerEvent&)> tap = [&](engine::TimerEvent&) {
            e.tap(320, 400);
            e.timers.after(100, tap);
        };
        if (tapping) e.timers.after(100, tap);
        double cpu0 = 0, main0 = 0;
        uint64_t frames0 = 0, draws0 = 0;
        // The share of the screen each drawn frame paints, read at the frame after it.
        double painted = 0;
        uint64_t seenRenders = 0;
        const double screen = e.display.contentWidth() * e.display.contentHeight();
        // Frames that allocated at all (counted at the start of the next).
        unsigned long long newsSeen = 0, allocFrames = 0;
        auto paintedNow =
            std::make_shared<std::function<void(const engine::FrameEvent&)>>([&](const engine::FrameEvent&) {
                const unsigned long long n = news.load();
                if (counting && n != newsSeen) ++allocFrames;
                newsSeen = n;
                if (e.display.renders() == seenRenders) return;
                seenRenders = e.display.renders();
                double a = screen;
                if (const auto* rects = e.display.changedRects()) {
                    a = 0;
                    for (const SDL_Rect& r : *rects) a += static_cast<double>(r.w) * r.h;
                }
                painted += a / screen;
            });
        e.runtime.addEnterFrame(paintedNow);
        steady::time_point wall0;
        e.timers.after(settleMs, [&](engine::TimerEvent&) {
            cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            frames0 = e.frames();
            draws0 = e.display.renders();
            seenRenders = draws0;
            painted = 0;
            news = 0;
            newsSeen = allocFrames = 0;
            wall0 = steady::now();
            e.timers.after(seconds * 1000, [&](engine::TimerEvent&) {
                const double wall = ms(wall0, steady::now()) / 1000;
                counting = false;
                const double frames = std::max(1.0, static_cast<double>(e.frames() - frames0));
                const double draws = static_cast<double>(e.display.renders() - draws0);
                std::printf("%-8s %-8s %10.1f%% %12.3f %9.1f %9.1f %7.1f%% %10.1f %6.2f (%4.1f%%)   %s\n",
                            dummy ? "dummy" : "display", scene.c_str(),
                            100 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall,
                            1000 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0) / frames, frames / wall, draws / wall,
                            100 * painted / std::max(1.0, draws), startup::rssMb(getpid()),
                            static_cast<double>(news.load()) / frames, 100 * static_cast<double>(allocFrames) / frames,
                            rendererName(e).c_str());
                std::fflush(stdout);
                e.exit();
            });
            if (const char* t = std::getenv("WINDOW_BENCH_TRACE")) traces = std::atol(t);
            counting = true; // after arming the end: the benchmark's own timer is not the game's
        });
        e.run();
    }
    fs::remove_all(dir);
}

// Sleeps until the next slot of a 60-a-second pace.
struct Pace {
    steady::time_point next = steady::now();
    void wait() {
        next += std::chrono::microseconds(static_cast<long>(kFrameMs * 1000));
        const auto now = steady::now();
        if (next > now) SDL_Delay(static_cast<Uint32>(ms(now, next)));
        while (steady::now() < next) {}
    }
};

void pacedCats(int cats, bool dummy, double seconds) {
    const fs::path dir = fs::temp_directory_path() / ("mikedama-window-bench-" + std::to_string(cats));
    {
        App app(windowConfig(dir, 2, dummy));
        auto& e = app.engine();
        bench::openField(app, cats);
        auto& model = app.require<Model::charaModel>();
        SDL_Renderer* sdl = e.display.resources().renderer;
        // The window's present, as the backend makes it: its software path keeps the frame in a
        // surface of content size that the present scales onto the window surface.
        SDL_Window* window = SDL_GetWindowFromID(1); // the process's one window
        auto* content =
            window ? static_cast<SDL_Surface*>(SDL_GetWindowData(window, engine::kContentSurface)) : nullptr;
        const double perFrame = cats * kFrameMs / kCatLifeMs;
        double owed = 0;
        Pace pace;
        auto gameFrame = [&] {
            owed += perFrame;
            for (; owed >= 1; owed -= 1) model.appear();
            e.clock.advance(kFrameMs);
            const auto t0 = steady::now();
            e.frame(kFrameMs);
            return ms(t0, steady::now());
        };
        for (int i = 0; i < static_cast<int>(kCatLifeMs / kFrameMs) + 60; ++i) {
            pace.wait();
            gameFrame();
        }
        std::vector<double> ratios, drawRatios, sdlRatios, games, bares;
        const int pairs = static_cast<int>(seconds * 30);
        for (int i = 0; i < pairs; ++i) {
            pace.wait();
            const uint64_t renders = e.display.renders();
            const double game = gameFrame();
            if (e.display.renders() == renders) continue; // not drawn: nothing to replay
            // The same calls: the rectangles the frame drew, or all of it, each in a slot of its
            // own: drawn as the game draws (its own blends into the canvas), then by SDL alone.
            const std::vector<SDL_Rect>* changed = e.display.changedRects();
            // Returns the whole replay and, through polled, its event poll's part of it.
            auto replay = [&](SDL_Surface* canvas, double& polled) {
                pace.wait();
                const auto t0 = steady::now();
                SDL_PollEvent(nullptr); // the frame's poll: pumps the queue, takes nothing from it
                const auto t1 = steady::now();
                if (changed)
                    for (const SDL_Rect& r : *changed) e.display.drawn().replay(sdl, r, canvas);
                else e.display.drawn().replay(sdl, canvas);
                if (content) engine::presentContent(window, content, changed);
                else SDL_RenderPresent(sdl);
                polled = ms(t0, t1);
                return ms(t0, steady::now());
            };
            double polled = 0, sdlPolled = 0;
            const double bare = replay(content, polled), sdlOnly = replay(nullptr, sdlPolled);
            ratios.push_back(game / bare);
            drawRatios.push_back(game / (bare - polled));
            sdlRatios.push_back(game / (sdlOnly - sdlPolled));
            games.push_back(game);
            bares.push_back(bare);
        }
        std::printf("%-8s %4d cats %9.3f %9.3f %10.3f %10.3f %10.3f %10.3f %9.3f %8.3f %6zu   %s\n",
                    dummy ? "dummy" : "display", cats, bench::percentile(ratios, 0.5), bench::percentile(ratios, 0.9),
                    bench::percentile(games, 0.5), bench::percentile(bares, 0.5), bench::percentile(games, 0.9),
                    bench::percentile(bares, 0.9), bench::percentile(drawRatios, 0.5),
                    bench::percentile(sdlRatios, 0.5), ratios.size(), rendererName(e).c_str());
        std::fflush(stdout);
    }
    fs::remove_all(dir);
}

// Runs a scene in a child process of its own (fresh memory, one video driver a process).
void child(const char* self, const std::vector<std::string>& args) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(self)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void bare(bool dummy, const char* mode, double seconds) {
    const std::string cmd = std::string(MIKEDAMA_BUILD_DIR) + "/bench/bench_window_bare " +
                            (dummy ? "dummy" : "display") + " " + mode + " " + std::to_string(seconds);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return;
    double cpu = 0, rss = 0;
    long frames = 0;
    char name[64] = "?";
    if (std::fscanf(p, "%lf %lf %ld %63s", &cpu, &rss, &frames, name) == 4)
        std::printf("%-8s %-8s %10.1f%% %12s %9.1f %9.1f %7.1f%% %10.1f %14s   %s (bare SDL, %s)\n",
                    dummy ? "dummy" : "display", "bare", cpu, "-", static_cast<double>(frames) / seconds,
                    static_cast<double>(frames) / seconds, 100.0, rss, "-", name, mode);
    pclose(p);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound card needed, none wanted
    if (argc > 1 && std::strcmp(argv[1], "--scene") == 0 && argc >= 6) {
        const std::string scene = argv[2];
        const bool dummy = std::strcmp(argv[3], "dummy") == 0;
        const double seconds = std::atof(argv[4]);
        if (scene == "cats") pacedCats(std::atoi(argv[5]), dummy, seconds);
        else loopScene(scene, dummy, seconds);
        return 0;
    }
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const std::string only = argc > 2 ? argv[2] : "";
    std::vector<bool> drivers{true};
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) drivers.push_back(false);
    const std::string secs = std::to_string(seconds);
    std::printf("window loop paced at 60 frames a second, %g s a scene (game window 450 x 800)\n", seconds);
    for (bool dummy : drivers) {
        const std::string driver = dummy ? "dummy" : "display";
        if (only.empty() || only != "cats") {
            std::printf("%-8s %-8s %11s %12s %9s %9s %8s %10s %14s   %s\n", "driver", "scene", "CPU % core",
                        "main ms/fr", "frames/s", "draws/s", "drawn", "RSS MiB", "new/fr (fr %)", "renderer");
            bare(dummy, "software", seconds);
            if (!dummy) bare(dummy, "auto", seconds);
            for (const char* scene : {"home", "still", "tapping"})
                if (only.empty() || only == scene) child(argv[0], {"--scene", scene, driver, secs, "0"});
        }
        if (only.empty() || only == "cats") {
            std::printf("%-8s %9s %9s %9s %10s %10s %10s %10s %9s %8s %6s   %s\n", "driver", "scene", "ratio p50",
                        "ratio p90", "game p50", "bare p50", "game p90", "bare p90", "/draw p50", "/SDL p50", "pairs",
                        "renderer");
            for (int cats : {50, 200, 1000}) child(argv[0], {"--scene", "cats", driver, secs, std::to_string(cats)});
        }
    }
    return 0;
}
