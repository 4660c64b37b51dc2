// The web views' page reader on hostile pages of 512 KB (the largest page a view takes): anchors
// without href, one anchor's endless text, deep nesting, deep formatting, a list nested without
// end, stray end tags between formatting, thousands of attributes on one tag, many links; and an
// ordinary small ad page beside them. Each must read in well under a frame's worth of time
// (target: under 20 ms). Prints figures; asserts nothing.
#include "platform/PageReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kPage = 512 * 1024;

std::string repeat(const std::string& s, size_t bytes = kPage) {
    std::string out;
    while (out.size() + s.size() <= bytes) out += s;
    return out;
}

std::string manyAttributes() {
    std::string out = "<a ";
    for (int i = 0; out.size() < kPage - 64; ++i) {
        out += 'h';
        out += std::to_string(i);
        out += ' ';
    }
    return out + "href=x.html>x</a>";
}

std::string ordinaryPage() {
    std::string out =
        "<!doctype html><html><head><title>おすすめのアプリ</title><style>a{color:#28a}</style></head><body>";
    for (int i = 0; i < 12; ++i)
        out += "<div class=\"app\"><img src=\"icons/" + std::to_string(i) +
               ".png\" alt=\"\"><a href=\"store.php?app=" + std::to_string(i) + "&amp;from=ad\">アプリ " +
               std::to_string(i) + " を見る</a></div>";
    return out + "<a href=\"#close\">閉じる</a></body></html>";
}

void read(benchmark::State& state, const std::string& page) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::readPage(page, "http://ads.example/slot.html"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_AnchorsWithoutHref(benchmark::State& s) { read(s, repeat("<a h>")); }
void BM_OneAnchorsEndlessText(benchmark::State& s) { read(s, "<a>" + std::string(kPage - 3, 'h')); }
void BM_DeepNesting(benchmark::State& s) { read(s, repeat("<div>")); }
void BM_DeepFormatting(benchmark::State& s) { read(s, repeat("<b><i>")); }
void BM_NestedLists(benchmark::State& s) { read(s, repeat("<ul><li>")); }
void BM_StrayEndTags(benchmark::State& s) { read(s, repeat("<b></p>")); }
void BM_ManyAttributesOnOneTag(benchmark::State& s) { read(s, manyAttributes()); }
void BM_ManyLinks(benchmark::State& s) { read(s, repeat("<a href=\"x.html\">x</a>")); }
void BM_PlainText(benchmark::State& s) { read(s, repeat("ねこがどんどん生まれてるよ。")); }
void BM_OrdinaryAdPage(benchmark::State& s) { read(s, ordinaryPage()); }

} // namespace

BENCHMARK(BM_AnchorsWithoutHref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneAnchorsEndlessText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepNesting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepFormatting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrayEndTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributesOnOneTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinaryAdPage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
