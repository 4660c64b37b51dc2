// What a start costs: exec to the end of the first frame of `mikedama --headless`, and exec to
// the first present of the window on SDL's dummy video driver, each beside a bare SDL program
// that does the same init and present (bench_startup_bare, linked to SDL alone), as the median
// of several runs, interleaved. Also the CPU time spent up to that moment (all threads;
// steadier than the wall time on a busy machine), the resident memory then and the peak.
// Prints figures; asserts nothing.
//     bench_startup [runs, default 9] [build folder with mikedama and assets, default this build's]
#include "App.h"
#include "CommandLine.h"
#include "Launch.h"
#include "Startup.h"
#include "engine/Engine.h"
#include "startup/Moment.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path gBuild = MIKEDAMA_BUILD_DIR;

using startup::cpuMs;
using startup::monotonicMs;
using startup::report;
using startup::rssMb;

struct Run {
    double ms = 0;     // exec to the moment
    double cpuMs = 0;  // CPU time of the child up to the moment (robust to a busy machine)
    double rssMb = 0;  // resident at the moment
    double peakMb = 0; // the child's peak resident memory over its whole run
    // The window game's stages, in ms: exec to main, building the App (window, engine, audio
    // opened or started), the start-up script, the first frame (drawn and presented).
    std::vector<double> stages;
};

// Starts argv with its stdout on a pipe; the parent gets the read end.
pid_t spawn(const std::vector<std::string>& args, int& readEnd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

double reap(pid_t pid) {
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "child %d failed (%d)\n", pid, status);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// A child that reports "monotonic-ms rss-mb cpu-ms" on stdout at its moment.
Run childRun(const std::vector<std::string>& args) {
    int in = -1;
    const double t0 = monotonicMs();
    const pid_t pid = spawn(args, in);
    Run r;
    char buf[256] = {};
    size_t got = 0;
    for (ssize_t n; got + 1 < sizeof buf && (n = read(in, buf + got, sizeof buf - 1 - got)) > 0;) got += n;
    close(in);
    double at = 0;
    int used = 0;
    if (std::sscanf(buf, "%lf %lf %lf%n", &at, &r.rssMb, &r.cpuMs, &used) == 3) {
        r.ms = at - t0;
        // Stage moments may follow, each on the same monotonic clock.
        double previous = t0, moment = 0;
        for (int n = 0; std::sscanf(buf + used, " %lf%n", &moment, &n) == 1; used += n) {
            r.stages.push_back(moment - previous);
            previous = moment;
        }
    }
    r.peakMb = reap(pid);
    return r;
}

// The game binary headless: the script writes its state right after the first frame; the
// moment is when that file is closed. The script then waits a little so the memory can be read.
Run headlessGame(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir / "documents");
    const fs::path script = dir / "script.txt", state = dir / "state.json";
    std::ofstream(script) << "state " << state.string() << "\nwait 200\n";
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE);
    int out = -1;
    const double t0 = monotonicMs();
    const pid_t pid = spawn({(gBuild / "mikedama").string(), "--headless", "--documents", (dir / "documents").string(),
                             "--wall", "1700000000", "--seed", "1", "--script", script.string()},
                            out);
    Run r;
    // Its output is drained meanwhile (a full pipe would stop it); its end before the state
    // file means the run failed.
    alignas(inotify_event) char buf[4096];
    bool seen = false, ended = false;
    while (!seen && !ended) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {out, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(watch, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if (ev->len && std::strcmp(ev->name, "state.json") == 0) seen = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        if (!seen && (fds[1].revents & (POLLIN | POLLHUP))) ended = read(out, buf, sizeof buf) <= 0;
    }
    if (seen) {
        r.ms = monotonicMs() - t0;
        r.cpuMs = cpuMs(pid);
        r.rssMb = rssMb(pid);
    } else {
        std::fprintf(stderr, "the headless game ended before its first frame\n");
    }
    close(watch);
    while (read(out, buf, sizeof buf) > 0) {}
    close(out);
    r.peakMb = reap(pid);
    return r;
}

// The game's own start as launch() makes it, with the window backend on the dummy driver, up
// to the first frame of the real loop (which draws and presents).
int gameWindow(const fs::path& dir) {
    std::string error;
    auto cl = parseCommandLine({"mikedama", "--documents", (dir / "documents").string()}, error);
    if (!cl) return 1;
    auto cfg = makeAppConfig(*cl, gBuild, error);
    if (!cfg) return 1;
    cfg->engine.windowOnDummyVideo = true;
    cfg->engine.handleSignals = false;
    const double atMain = monotonicMs();
    App app(std::move(*cfg));
    const double built = monotonicMs();
    Startup::main(app);
    const double started = monotonicMs();
    app.engine().frame(0);
    const double presented = monotonicMs();
    report(presented, {atMain, built, started, presented});
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Column {
    const char* label;
    std::vector<Run> runs;
    double medianMs() const {
        std::vector<double> ms;
        for (const Run& r : runs) ms.push_back(r.ms);
        return std::max(0.001, median(ms));
    }
    void print() const {
        std::vector<double> ms, cpu, rss, peak;
        for (const Run& r : runs) {
            ms.push_back(r.ms);
            cpu.push_back(r.cpuMs);
            rss.push_back(r.rssMb);
            peak.push_back(r.peakMb);
        }
        std::printf("%-34s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f\n", label, median(ms),
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), median(cpu),
                    median(rss), median(peak));
        static const char* const names[] = {"exec->main", "App (window, engine)", "start-up script",
                                            "frame 1 + present"};
        for (size_t i = 0; i < std::size(names); ++i) {
            std::vector<double> stage;
            for (const Run& r : runs)
                if (r.stages.size() > i) stage.push_back(r.stages[i]);
            if (!stage.empty()) std::printf("  %-32s %9.1f\n", names[i], median(stage));
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    // No SDL_AUDIODRIVER of our own: the window start meets whatever sound device the machine
    // has (or has not); the headless game takes the dummy driver itself.
    if (argc > 3 && std::strcmp(argv[1], "--game-window") == 0) {
        gBuild = argv[3];
        return gameWindow(argv[2]);
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (argc > 2) gBuild = fs::absolute(argv[2]);
    const fs::path dir = fs::temp_directory_path() / ("mikedama-startup-bench-" + std::to_string(getpid()));
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string bare = (fs::path(self).parent_path() / "bench_startup_bare").string();
    Column headless{"headless game, exec->frame 1", {}}, bareH{"bare SDL surface + flush", {}};
    Column window{"window game, exec->first present", {}}, bareW{"bare SDL window + present", {}};
    for (int i = 0; i < runs; ++i) {
        headless.runs.push_back(headlessGame(dir / "h"));
        bareH.runs.push_back(childRun({bare, "--headless"}));
        fs::remove_all(dir / "w");
        fs::create_directories(dir / "w" / "documents");
        window.runs.push_back(childRun({self, "--game-window", (dir / "w").string(), gBuild.string()}));
        bareW.runs.push_back(childRun({bare, "--window"}));
    }
    fs::remove_all(dir);
    const char* audio = std::getenv("SDL_AUDIODRIVER");
    std::printf("start-up, %d runs each, interleaved (SDL_AUDIODRIVER=%s for the window)\n", runs, audio ? audio : "");
    std::printf("%-34s %9s %9s %9s %9s %9s %9s\n", "", "median ms", "min ms", "max ms", "CPU ms", "RSS MiB",
                "peak MiB");
    headless.print();
    bareH.print();
    window.print();
    bareW.print();
    std::printf("headless ÷ bare %.2f, window ÷ bare %.2f\n", headless.medianMs() / bareH.medianMs(),
                window.medianMs() / bareW.medianMs());
    return 0;
}
