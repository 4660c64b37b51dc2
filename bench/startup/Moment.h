// What the start-up benchmark reads of a process: the monotonic clock, resident memory and
// CPU time so far; and the line a child prints at its moment. Shared by the benchmark and its
// bare SDL programs.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace startup {

inline double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// VmRSS of a process, in MiB.
inline double rssMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// On-CPU time of every thread of a process so far, in ms (the scheduler's own count, in ns).
inline double cpuMs(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    return ns / 1e6;
}

// "monotonic-ms rss-mb cpu-ms [stage-ms...]" on stdout: the child's moment and the moments its
// stages ended at, for the parent to read.
inline void report(double at, std::initializer_list<double> stages = {}) {
    std::printf("%.3f %.2f %.3f", at, rssMb(getpid()), cpuMs(getpid()));
    for (double s : stages) std::printf(" %.3f", s);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace startup
