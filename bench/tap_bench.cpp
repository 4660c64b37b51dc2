// A tapping session in the running game: the whole game started headless (past the tutorial),
// ten taps a second on the play field until the falling cats reach their cap, then measured.
// Reports the update of a frame (a tap in it counts, as the window's input step runs inside the
// frame) with its mean, 99th percentile and worst, the frames that wrote saves apart, and the
// cost of one production tick and of one tap alone. Prints figures; asserts nothing.
//     bench_tap [measured seconds, default 30]
#include "App.h"
#include "BenchGame.h"
#include "View/chara.h"
#include "Model/scoreModel.h"
#include "Module/library.h"
#include "Startup.h"
#include "View/charaView.h"
#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr int kFramesPerTap = 6;           // ten taps a second at 60 frames
constexpr double kTapX = 320, kTapY = 400; // inside the play field's tap area

double us(steady::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
    double mean, p50, p99, worst;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * q))]; };
    return {std::accumulate(v.begin(), v.end(), 0.0) / v.size(), at(0.5), at(0.99), v.back()};
}

void print(const char* what, const Stats& s) {
    std::printf("%-26s %10.1f %10.1f %10.1f %10.1f\n", what, s.mean, s.p50, s.p99, s.worst);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 30.0;

    const fs::path dir = fs::temp_directory_path() / "mikedama-tap-bench";
    {
        App app(bench::configFor(dir, 4));
        Startup::main(app);
        auto& e = app.engine();
        auto& score = app.require<Model::scoreModel>();
        auto& falling = app.require<View::chara>();

        auto& files = app.require<Module::library>();
        std::vector<double> update, taps, ticks, saving; // saving: frames that wrote saves
        long frame = 0;
        auto oneFrame = [&](bool measure) {
            const bool tapNow = frame++ % kFramesPerTap == 0;
            const bool saves = files.pendingWrites() > 0;
            e.clock.advanceTicks(engine::Clock::kTicksPerFrame);
            const auto t0 = steady::now();
            if (tapNow) e.tap(kTapX, kTapY);
            const auto t1 = steady::now();
            e.frame(engine::Clock::toMs(engine::Clock::kTicksPerFrame));
            const auto t2 = steady::now();
            if (!measure) return;
            (saves ? saving : update).push_back(us(t2 - t0));
            if (tapNow) taps.push_back(us(t1 - t0));
        };
        // The start's fades, then tapping until the cats on the field stay at their cap.
        for (int i = 0; i < 180; ++i) oneFrame(false);
        for (int i = 0; i < 600 && falling.live().size() < View::charaView::limit; ++i) oneFrame(false);
        for (int i = 0; i < 120; ++i) oneFrame(false);
        size_t lo = SIZE_MAX, hi = 0;
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            oneFrame(true);
            lo = std::min(lo, falling.live().size());
            hi = std::max(hi, falling.live().size());
            // One production tick of its own every 20 frames, as the score's timer runs it.
            if (i % 20 == 10) {
                const auto t0 = steady::now();
                score.increment();
                ticks.push_back(us(steady::now() - t0));
            }
        }
        // The hit walk alone, as each of a tap's three streams (began, ended, tap) runs it; the tree
        // is warm here, so this is its arithmetic, not its cache misses.
        std::vector<double> walks;
        std::vector<engine::DisplayObjectRef> hits;
        hits.reserve(64);
        for (int i = 0; i < 2000; ++i) {
            hits.clear();
            const auto t0 = steady::now();
            e.display.hitTest(kTapX, kTapY, hits);
            walks.push_back(us(steady::now() - t0));
        }
        std::printf("tapping session, headless, %d taps a second, %g s measured, cats on the field %zu-%zu\n",
                    60 / kFramesPerTap, seconds, lo, hi);
        std::printf("%-26s %10s %10s %10s %10s\n", "us", "mean", "p50", "p99", "worst");
        print("update (frame with taps)", stats(update));
        if (!saving.empty()) print("frames writing saves", stats(saving));
        std::printf("%zu frames wrote pending saves (synced to disk): apart from the update above\n", saving.size());
        print("one tap", stats(taps));
        print("one production tick", stats(ticks));
        print("one hit walk (warm)", stats(walks));
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
