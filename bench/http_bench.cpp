// The engine's HTTP pump while a server streams a reply that never ends: how long the longest
// pump() (one a frame) takes before the body is cut at its cap, for the game server's 1 MB cap,
// the downloads' 32 MB and a 100 MB one. Prints figures; asserts nothing.
#include "engine/net/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

struct Figures {
    double longestMs, totalMs;
    int pumps;
    std::string error;
};

// Answers one connection with a 200 head and then 'x' until the client leaves.
Figures run(size_t cap) {
    int ls = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(ls, 1);
    ::getsockname(ls, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread server([ls] {
        int fd = ::accept(ls, nullptr, nullptr);
        char buf[4096];
        (void)::recv(fd, buf, sizeof buf, 0);
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"a\":\"";
        (void)::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string piece(1 << 16, 'x');
        for (size_t out = 0; out < (size_t{4} << 30); out += piece.size())
            if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0) break;
        ::close(fd);
    });
    engine::Http http;
    engine::HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/endless";
    req.maxBytes = cap;
    std::optional<engine::HttpResponse> got;
    http.request(req, [&](const engine::HttpResponse& r) { got = r; });
    Figures f{0, 0, 0, ""};
    const auto start = steady::now();
    while (!got) {
        const auto t0 = steady::now();
        http.pump();
        f.longestMs = std::max(f.longestMs, std::chrono::duration<double, std::milli>(steady::now() - t0).count());
        ++f.pumps;
        if (!got) http.wait(10);
    }
    f.totalMs = std::chrono::duration<double, std::milli>(steady::now() - start).count();
    f.error = got->error;
    server.join();
    ::close(ls);
    return f;
}

} // namespace

int main() {
    std::printf("an endless reply over loopback, cut at its cap\n");
    std::printf("%10s %14s %12s %7s  %s\n", "cap", "longest pump", "until cut", "pumps", "reason");
    for (size_t cap : {size_t{1} << 20, size_t{32} << 20, size_t{100} << 20}) {
        Figures f = run(cap);
        std::printf("%7zu MB %11.3f ms %9.1f ms %7d  %s\n", cap >> 20, f.longestMs, f.totalMs, f.pumps,
                    f.error.c_str());
    }
}
