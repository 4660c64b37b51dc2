// The floor: what the game pays to draw a frame against bare SDL drawing the same frame. Each
// game frame (the update, then what the window's frame does to draw: the display's
// drawIfChanged on the headless software renderer, flushed) is followed by a replay of its
// draw list (the frame's SDL calls) and nothing else, on the same renderer in the same process;
// a frame the game did not draw (the same as the one before) costs the replay nothing.
// Printed per scene: the median over repetitions of (game frame time) / (bare replay time),
// both means, the update's mean, the draw list's length (clears, clips, copies, geometry) and
// the share of frames not drawn. Scenes: the frame benchmark's cats falling and walking (50, the
// game's cap, then 200 and 1000 with the cap raised) and a real tapping session at the cap (a
// tap 10 times a second on the play field: cats coming, "+N" popups fading), whose update p99
// is printed too. Prints figures; asserts nothing.
//     bench_floor_bench [repetitions, default 7] [frames a repetition, default 240] [only: 50, 200,
//                       1000 or tapping, for profiling one scene]
#include "App.h"
#include "BenchGame.h"
#include "View/chara.h"
#include "Controller/game.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "Startup.h"
#include "View/charaView.h"
#include "View/headerView.h"
#include "engine/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::kCatLifeMs;
using bench::kFrameMs;
using bench::ms;
using bench::steady;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double ratio = 0, gameMs = 0, bareMs = 0, updateMs = 0, ops = 0;
    double updateP99 = 0, updateMax = 0;
    double skipped = 0; // share of frames not drawn: the same as the one before
};

// A fresh game in a temporary folder at the given tutorial step.
// Plays warm-up frames, then repetitions of measured frames: each a game frame and a bare
// replay of it. step runs before each frame (it drops cats, taps).
Figures measure(engine::Engine& e, const std::function<void(int)>& step, int warmup, int reps, int frames) {
    SDL_Renderer* sdl = e.display.resources().renderer;
    int frame = 0;
    auto gameFrame = [&] {
        step(frame++);
        e.clock.advance(kFrameMs);
        const auto t0 = steady::now();
        e.frame(kFrameMs);
        const auto t1 = steady::now();
        const bool drew = e.display.drawIfChanged(); // what the window's frame does
        SDL_RenderFlush(sdl);
        const auto t2 = steady::now();
        return std::tuple{ms(t0, t1), ms(t0, t2), drew};
    };
    for (int i = 0; i < warmup; ++i) gameFrame();
    std::vector<double> ratios, games, bares, updates, allUpdates;
    double ops = 0, skipped = 0;
    for (int r = 0; r < reps; ++r) {
        double game = 0, bare = 0, update = 0;
        for (int i = 0; i < frames; ++i) {
            const auto [u, g, drew] = gameFrame();
            // A frame the game found unchanged costs the bare program nothing either.
            if (drew) {
                const auto t0 = steady::now();
                e.display.drawn().replay(sdl, e.display.canvas()); // drawn as the game draws
                SDL_RenderFlush(sdl);
                bare += ms(t0, steady::now());
            } else {
                ++skipped;
            }
            game += g;
            update += u;
            allUpdates.push_back(u);
            ops += static_cast<double>(e.display.drawn().size());
        }
        ratios.push_back(game / bare);
        games.push_back(game / frames);
        bares.push_back(bare / frames);
        updates.push_back(update / frames);
    }
    Figures f;
    f.ratio = median(ratios);
    f.gameMs = median(games);
    f.bareMs = median(bares);
    f.updateMs = median(updates);
    f.ops = ops / (static_cast<double>(reps) * frames);
    f.skipped = skipped / (static_cast<double>(reps) * frames);
    f.updateP99 = bench::percentile(allUpdates, 0.99);
    f.updateMax = bench::percentile(allUpdates, 1.0);
    return f;
}

// The frame benchmark's scene: the game scene alone, cats dropped in a steady stream so about
// `cats` are alive at every stage of the fall and the walk.
Figures fallingCats(int cats, int reps, int frames) {
    const fs::path dir = fs::temp_directory_path() / ("mikedama-floor-bench-" + std::to_string(cats));
    Figures f;
    {
        App app(bench::configFor(dir, 2));
        auto& e = app.engine();
        bench::openField(app, cats);
        auto& model = app.require<Model::charaModel>();
        const double perFrame = cats * kFrameMs / kCatLifeMs;
        double owed = 0;
        auto drop = [&](int) {
            owed += perFrame;
            for (; owed >= 1; owed -= 1) model.appear();
        };
        f = measure(e, drop, static_cast<int>(kCatLifeMs / kFrameMs) + 60, reps, frames);
    }
    fs::remove_all(dir);
    return f;
}

// The whole game from its start-up, a returning player tapping the play field 10 times a second.
Figures tapping(int reps, int frames) {
    const fs::path dir = fs::temp_directory_path() / "mikedama-floor-bench-tap";
    Figures f;
    {
        App app(bench::configFor(dir, 4));
        auto& e = app.engine();
        Startup::main(app);
        e.advance(0);
        auto tap = [&](int frame) {
            if (frame % 6 == 0) e.tap(320, 400);
        };
        // Long enough for the cats to reach the cap and the first popups to be gone.
        f = measure(e, tap, static_cast<int>(kCatLifeMs / kFrameMs) + 120, reps, frames);
    }
    fs::remove_all(dir);
    return f;
}

void print(const char* scene, const Figures& f, bool withUpdate) {
    std::printf("%-14s %9.3f %9.3f ms %9.3f ms %9.3f ms %8.0f %7.1f%%", scene, f.ratio, f.gameMs, f.bareMs, f.updateMs,
                f.ops, 100 * f.skipped);
    if (withUpdate) std::printf("   update p99 %.3f ms, worst %.3f ms", f.updateP99, f.updateMax);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 240;
    std::printf("floor: game frame (update + drawIfChanged + flush) / bare SDL replay of its draw list (+ flush)\n");
    std::printf("headless software renderer 640 x 1136, median of %d repetitions of %d frames\n", reps, frames);
    std::printf("%-14s %9s %12s %12s %12s %8s %8s\n", "scene", "ratio", "game frame", "bare replay", "update",
                "draw ops", "unDrawn");
    const std::string only = argc > 3 ? argv[3] : "";
    for (int cats : {50, 200, 1000}) {
        if (!only.empty() && only != std::to_string(cats)) continue;
        char scene[32];
        std::snprintf(scene, sizeof scene, "%d cats", cats);
        print(scene, fallingCats(cats, reps, frames), false);
    }
    if (only.empty() || only == "tapping") print("tapping, cap", tapping(reps, frames), true);
    return 0;
}
