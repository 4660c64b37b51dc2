// One frame of the game scene on the headless engine with many cats falling and walking at once:
// 50 (the game's own cap), then 200 and 1000 with the cap raised, to see how the cost grows.
// Reports the mean and 99th percentile of a whole frame (update with its physics step, then a
// render to the software renderer) and of the update alone. Prints figures; asserts nothing.
#include "App.h"
#include "engine/Engine.h"
#include "BenchGame.h"
#include "Controller/game.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "View/charaView.h"
#include "View/headerView.h"

#include "View/chara.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kCatLifeMs = 400 + 1600 + 5400; // drop-in, fall, walk

struct Figures {
    double frameMean, frameP99, updateMean, updateP99, renderMean;
    size_t liveMin, liveMax;
};

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
}

Figures run(int cats, int measuredFrames) {
    const fs::path dir = fs::temp_directory_path() / ("mikedama-frame-bench-" + std::to_string(cats));
    {
        App app(bench::configFor(dir, 2));
        auto& e = app.engine();
        bench::openField(app, cats);
        auto& model = app.require<Model::charaModel>();
        auto& falling = app.require<View::chara>();

        // A steady stream: `cats` made over one cat's life keeps about that many alive, spread
        // over every stage of the fall and the walk.
        const double perFrame = cats * kFrameMs / kCatLifeMs;
        double owed = 0;
        auto oneFrame = [&](std::vector<double>* update, std::vector<double>* whole, std::vector<double>* render) {
            owed += perFrame;
            for (; owed >= 1; owed -= 1) model.appear();
            e.clock.advance(kFrameMs);
            const auto t0 = steady::now();
            e.frame(kFrameMs);
            const auto t1 = steady::now();
            e.display.render();
            SDL_RenderFlush(e.display.resources().renderer);
            const auto t2 = steady::now();
            if (update) {
                const double u = std::chrono::duration<double, std::milli>(t1 - t0).count();
                const double r = std::chrono::duration<double, std::milli>(t2 - t1).count();
                update->push_back(u);
                render->push_back(r);
                whole->push_back(u + r);
            }
        };
        for (int i = 0; i < static_cast<int>(kCatLifeMs / kFrameMs) + 60; ++i) oneFrame(nullptr, nullptr, nullptr);
        std::vector<double> update, whole, render;
        size_t lo = SIZE_MAX, hi = 0;
        for (int i = 0; i < measuredFrames; ++i) {
            oneFrame(&update, &whole, &render);
            lo = std::min(lo, falling.live().size());
            hi = std::max(hi, falling.live().size());
        }
        Figures f{mean(whole), p99(whole), mean(update), p99(update), mean(render), lo, hi};
        fs::remove_all(dir);
        return f;
    }
}

} // namespace

int main() {
    std::printf("frame of the game scene, headless, %g ms frames, software renderer 640 x 1136\n", kFrameMs);
    std::printf("%6s %11s %12s %12s %12s %12s %12s %12s\n", "cats", "live", "frame mean", "frame p99", "update mean",
                "update p99", "render mean", "frame/cat");
    for (int cats : {50, 200, 1000}) {
        const Figures f = run(cats, 600);
        char live[32];
        std::snprintf(live, sizeof live, "%zu-%zu", f.liveMin, f.liveMax);
        std::printf("%6d %11s %9.3f ms %9.3f ms %9.3f ms %9.3f ms %9.3f ms %9.4f ms\n", cats, live, f.frameMean,
                    f.frameP99, f.updateMean, f.updateP99, f.renderMean, f.frameMean / cats);
    }
    return 0;
}
