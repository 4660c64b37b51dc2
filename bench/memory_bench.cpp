// Resident memory of the headless game: at start (start-up and its first drawn frame), then after
// 30 minutes of simulated play with every cat unlocked: taps five a second on the field (cats
// falling and walking), the cat list and the store opened now and then, a frame drawn every
// fourth update. Prints VmRSS and VmHWM with the texture cache's pictures and baked copies and
// the heap's own figures, so the rest can be told apart. Prints figures; asserts nothing.
#include "App.h"
#include "Controller/level.h"
#include "Controller/store.h"
#include "Launch.h"
#include "Model/charaModel.h"
#include "Startup.h"
#include "engine/Engine.h"

#include <SDL.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr double kFrameMs = 1000.0 / 60;

// A "VmRSS:   1234 kB" line of /proc/self/status, in MiB.
double statusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stod(line.substr(prefix.size())) / 1024;
    return 0;
}

// Resident MiB of the process's mappings by kind: the malloc heap, other anonymous memory
// (big blocks malloc maps on its own, stacks), files (code of the libraries, fonts).
struct Resident {
    double heap = 0, anonymous = 0, files = 0;
};
Resident resident() {
    Resident r;
    std::ifstream in("/proc/self/smaps");
    std::string line;
    double* kind = &r.anonymous;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "Rss:") == 0) {
            *kind += std::stod(line.substr(4)) / 1024;
            continue;
        }
        const size_t dash = line.find('-');
        if (dash == std::string::npos || dash == 0 || line.find(':') < dash) continue; // a field line
        // A mapping's header: address perms offset dev inode [path].
        const size_t path = line.find_first_of("/[", line.find(' '));
        if (path == std::string::npos) kind = &r.anonymous;
        else if (line.compare(path, 6, "[heap]") == 0) kind = &r.heap;
        else if (line[path] == '/') kind = &r.files;
        else kind = &r.anonymous;
    }
    return r;
}

void report(const char* when, App& app) {
    auto& tex = app.engine().display.resources().textures;
    const struct mallinfo2 heap = mallinfo2();
    constexpr double MiB = 1024.0 * 1024.0;
    std::printf("%-14s VmRSS %6.1f MiB  VmHWM %6.1f MiB | pictures %3zu (%3zu decoded, %3zu again) %6.1f MiB | baked "
                "%3zu %5.1f MiB | "
                "heap in use %6.1f MiB, free %5.1f MiB, mmapped %5.1f MiB\n",
                when, statusMiB("VmRSS"), statusMiB("VmHWM"), tex.size(), tex.decodedCount(), tex.decodedAgain(),
                tex.pictureBytes() / MiB, tex.bakedCount(), tex.bakedBytes() / MiB, heap.uordblks / MiB,
                heap.fordblks / MiB, heap.hblkhd / MiB);
    const Resident r = resident();
    std::printf("%-14s resident: heap %6.1f MiB, other anonymous %6.1f MiB, files %6.1f MiB\n", "", r.heap, r.anonymous,
                r.files);
}

void draw(App& app) {
    auto& e = app.engine();
    e.display.render();
    SDL_RenderFlush(e.display.resources().renderer);
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / "mikedama-memory-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "tutorial.json") << "4"; // a player past the tutorial

    CommandLine cl;
    cl.headless = true;
    cl.documents = dir.string();
    cl.wall = 1700000000;
    cl.seed = 1;
    std::string error;
    auto cfg = makeAppConfig(cl, MIKEDAMA_BUILD_DIR, error);
    if (!cfg) {
        std::fprintf(stderr, "memory_bench: %s\n", error.c_str());
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    std::printf("resident memory, headless game, software renderer 640 x 1136\n");
    {
        App app(std::move(*cfg));
        auto& e = app.engine();
        Startup::main(app);
        e.advance(0);
        draw(app);
        report("start", app);

        auto& cats = app.require<Model::charaModel>();
        for (int id = 1; id <= 15; ++id)
            if (auto* c = cats.getFromId(id); c && !c->opened) {
                auto record = *c;
                record.opened = true;
                cats.setData(id, record);
            }
        cats.save();

        std::mt19937 random(7);
        const int frames = 30 * 60 * 60;
        for (int f = 0; f < frames; ++f) {
            if (f % 12 == 0) e.tap(random() % 640, 160 + random() % 420);
            const int minute = f / 3600, inMinute = f % 3600;
            // Every third minute the cat list, then the store, stays up for 20 seconds.
            if (minute % 3 == 1 && inMinute == 0) e.scenes.showOverlay(Controller::level::sceneName, {"fade", 100});
            if (minute % 3 == 2 && inMinute == 0) e.scenes.showOverlay(Controller::store::sceneName, {"fade", 100});
            if (minute % 3 != 0 && inMinute == 1200) e.scenes.hideOverlay("fade", 100);
            e.advance(kFrameMs);
            if (f % 4 == 0) draw(app);
            if ((f + 1) % (10 * 3600) == 0) {
                char when[32];
                std::snprintf(when, sizeof when, "after %d min", (f + 1) / 3600);
                report(when, app);
            }
        }
    }
    fs::remove_all(dir);
    return 0;
}
