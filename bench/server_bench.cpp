// The stand-in server as a process of its own (build/game-server, or the binary named as the
// first argument), each phase on a fresh server and data folder:
//   header flood   four connections streaming 8 KB header lines for 5 s
//   pictures       20,000 distinct "images/NAME.png" requests
//   uploads        16 clients at once, each posting three 15 MB pictures
//   storage        10,000 registrations and 1,200 timeline posts, timed; then writers killed
//                  mid-write (SIGKILL) and every answered token tried on a restart
// Prints the peak resident memory (VmHWM) and what stays resident (VmRSS) after each phase, and
// the storage timings. Prints figures; asserts nothing.
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using testsupport::ServerProcess;

std::string form(const std::string& target, const std::string& fields) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(fields.size()) + "\r\nConnection: close\r\n\r\n" + fields;
}

std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

json answerOf(int port, const std::string& request) {
    json j = json::parse(testsupport::bodyOf(testsupport::exchange(port, request, 1000)), nullptr, false);
    return j.is_object() ? j : json::object(); // no answer, or one cut off
}

// Runs job(i) for i in [0, n) on `threads` threads.
template <class Job> void parallel(int threads, int n, Job job) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < n;) job(i);
        });
    for (auto& t : pool) t.join();
}

void report(const char* phase, const ServerProcess& server, long startKiB) {
    std::printf("%-14s start %6.1f MiB  peak %7.1f MiB  resident after %7.1f MiB\n", phase, startKiB / 1024.0,
                server.statusKiB("VmHWM") / 1024.0, server.statusKiB("VmRSS") / 1024.0);
}

void headerFlood() {
    testsupport::TempDir dir{"bench-flood"};
    ServerProcess server(dir / "data");
    const long start = server.statusKiB("VmRSS");
    std::vector<std::thread> floods;
    std::atomic<long> sent{0};
    for (int c = 0; c < 4; ++c)
        floods.emplace_back([&] {
            const int fd = testsupport::connectLoopback(server.port());
            if (fd < 0) return;
            std::string head = "GET /side/pawstack/store.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            const std::string line = "X-Flood: " + std::string(8192 - 13, 'x') + "\r\n";
            const auto until = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < until) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                if (p.revents & (POLLERR | POLLHUP)) break;
                const ssize_t n = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN) break; // refused and closed
                if (n > 0) sent += n;
            }
            ::close(fd);
        });
    for (auto& t : floods) t.join();
    std::printf("header flood: %.1f MiB sent by four clients\n", sent / 1048576.0);
    report("header flood", server, start);
}

void pictures() {
    testsupport::TempDir dir{"bench-pictures"};
    ServerProcess server(dir / "data");
    const long start = server.statusKiB("VmRSS");
    parallel(8, 20000, [&](int i) {
        testsupport::exchange(server.port(), get("/side/pawstack/images/n" + std::to_string(i) + ".png"), 1000);
    });
    report("pictures", server, start);
}

std::pair<std::string, std::string> signIn(int port, const std::string& alias) {
    json j = answerOf(port, form("/murmura/3.0/account/check_login.php", "alias=" + alias + "&password=pw"));
    return {j.value("uid", ""), j.value("token", "")};
}

void uploads() {
    testsupport::TempDir dir{"bench-uploads"};
    ServerProcess server(dir / "data");
    const long start = server.statusKiB("VmRSS");
    const auto [uid, token] = signIn(server.port(), "bench");
    const std::string b = "bench-boundary";
    std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\n" + uid + "\r\n--" + b +
                       "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n--" + b +
                       "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"Picture.jpg\"\r\n"
                       "Content-Type: image/jpeg\r\n\r\n" +
                       std::string(15u << 20, 'p') + "\r\n--" + b + "--\r\n";
    const std::string request = "POST /murmura/3.0/upload/postPictureTimeline.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: multipart/form-data; boundary=" +
                                b + "\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    std::atomic<int> taken{0}, busy{0};
    parallel(16, 48, [&](int) {
        const std::string answer = testsupport::exchange(server.port(), request, 6000);
        const long status = testsupport::statusOf(answer);
        if (status == 200) ++taken;
        else if (status == 503) ++busy;
    });
    std::printf("uploads: %d of 48 taken, %d refused as busy\n", taken.load(), busy.load());
    report("uploads", server, start);
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void storage() {
    testsupport::TempDir dir{"bench-storage"};
    std::vector<std::pair<std::string, std::string>> players;
    std::mutex m;
    size_t answeredPosts = 0;
    {
        ServerProcess server(dir / "data");
        const int port = server.port();
        const std::string reg =
            form("/side/pawstack/user/register.php", "platform=Android&model=Pixel&__device_id=bench");
        auto t0 = Clock::now();
        parallel(8, 10000, [&](int) {
            json j = answerOf(port, reg);
            std::lock_guard lock(m);
            if (j.contains("profile")) players.emplace_back(j["profile"]["uid"], j["profile"]["token"]);
        });
        std::printf("storage: %zu of 10000 registrations in %.2f s\n", players.size(), seconds(t0));
        const auto [uid, token] = signIn(port, "poster");
        const std::string post =
            form("/murmura/3.0/timeline/update.php",
                 "uid=" + uid + "&token=" + token + "&type=3&micType=side_app&tags=bench&duration=1.5");
        t0 = Clock::now();
        parallel(8, 1200, [&](int) {
            if (answerOf(port, post).value("result", "") == "success") {
                std::lock_guard lock(m);
                ++answeredPosts;
            }
        });
        std::printf("storage: %zu of 1200 posts in %.2f s\n", answeredPosts, seconds(t0));
        // Writers at work when the server is killed.
        std::atomic<bool> dead{false};
        std::thread killer([&] {
            while (true) {
                {
                    std::lock_guard lock(m);
                    if (players.size() >= 12000) break;
                }
                std::this_thread::yield();
            }
            server.kill9();
            dead = true;
        });
        parallel(8, 1 << 20, [&](int) {
            if (dead) return;
            json j = answerOf(port, reg);
            std::lock_guard lock(m);
            if (j.contains("profile")) players.emplace_back(j["profile"]["uid"], j["profile"]["token"]);
        });
        killer.join();
    }
    ServerProcess again(dir / "data");
    const auto t0 = Clock::now();
    std::atomic<int> working{0};
    parallel(8, static_cast<int>(players.size()), [&](int i) {
        const auto& [uid, token] = players[static_cast<size_t>(i)];
        if (answerOf(again.port(), form("/side/pawstack/user/init.php", "uid=" + uid + "&token=" + token))
                .value("result", "") == "success")
            ++working;
    });
    std::printf("storage: after SIGKILL mid-write and a restart, %d of %zu answered tokens work (checked in %.2f s)\n",
                working.load(), players.size(), seconds(t0));
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) setenv("MIKEDAMA_GAME_SERVER", argv[1], 1);
    headerFlood();
    pictures();
    uploads();
    storage();
    return 0;
}
