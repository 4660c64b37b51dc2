// The economy's hot paths, each far below a frame (16.7 ms): one production tick (three a
// second), one tap (the tool read, the multiplier, the count, the cats added) and one level price.
// A real App on a headless engine in a temporary folder; no listeners, so only the models' work.
#include "App.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "support/AppOnFolders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct BenchApp {
    std::filesystem::path dir;
    std::unique_ptr<App> app;

    BenchApp() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mikedama-bench-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) std::abort();
        dir = buf.data();
        app = std::make_unique<App>(testsupport::appOnFolders(dir));
    }
    ~BenchApp() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_ProductionTick(benchmark::State& state) {
    BenchApp b;
    auto& score = b.app->require<Model::scoreModel>();
    b.app->require<Model::charaModel>().open(1e9, 2);
    score.getAutoIncrementRate();
    score.get();
    for (auto _ : state) benchmark::DoNotOptimize(score.increment());
}
BENCHMARK(BM_ProductionTick);

void BM_Tap(benchmark::State& state) {
    BenchApp b;
    auto& score = b.app->require<Model::scoreModel>();
    score.get();
    for (auto _ : state) score.add(score.getTapScore());
}
BENCHMARK(BM_Tap);

void BM_LevelUpPrice(benchmark::State& state) {
    BenchApp b;
    auto& cats = b.app->require<Model::charaModel>();
    cats.get();
    for (auto _ : state) benchmark::DoNotOptimize(cats.getLevelupCost(1));
}
BENCHMARK(BM_LevelUpPrice);

} // namespace

BENCHMARK_MAIN();
