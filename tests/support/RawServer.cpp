/*
 * Serves one fixed answer to each connection from a background thread. The constructor opens the
 * listening socket and starts run(), which accepts a client, hands it to serve() and closes it
 * before taking the next. The owner and the thread share the atomic counters and stop_, which the
 * loops check between short waits.
 */
#include "support/RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr int kStepMs = 20;     // each wait, so a stop is seen soon
constexpr int kReadSteps = 250; // a request has 5 s to arrive
constexpr size_t kMaxRequest = 4u << 20;

// True also on hang-up or error, so the caller goes on to a recv or send that reports the end.
// False means that nothing happened within one step.
bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, kStepMs) > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

} // namespace

RawAnswer RawAnswer::redirect(int status, const std::string& to) {
    RawAnswer a;
    a.head = "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + to +
             "\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close";
    a.body = "moved";
    return a;
}

RawAnswer RawAnswer::endlessJson() {
    RawAnswer a;
    a.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close";
    // The token's string stays open, and the head gives no Content-Length, so the client can find
    // the end only when the connection closes.
    a.body = R"({"result":"success","profile":{"uid":"u","token":")";
    a.endless = true;
    return a;
}

RawServer::RawServer(RawAnswer answer) : answer_(std::move(answer)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) throw std::runtime_error("raw server: no socket");
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which, so servers
    // running side by side don't collide.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listen_);
        throw std::runtime_error("raw server: cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, once the socket and port are set. A throw above therefore leaves no thread to
    // join.
    thread_ = std::thread([this] { run(); });
}

RawServer::~RawServer() {
    stop_ = true;
    // Joined before the socket is closed, because run() still polls and accepts on it until it
    // sees stop_.
    thread_.join();
    ::close(listen_);
}

std::string RawServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string RawServer::url(const std::string& path) const {
    return "http://" + address() + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

void RawServer::run() {
    while (!stop_) {
        if (!waitFor(listen_, POLLIN)) continue;
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        serve(fd);
        ::close(fd);
    }
}

void RawServer::serve(int fd) {
    // The request: its head, then as much body as it announces.
    std::string in;
    // Total bytes of the request, npos until the blank line after the head has been seen.
    size_t need = std::string::npos;
    char buf[65536];
    // Running out of steps or reaching the size limit ends only the reading; the answer is still
    // sent.
    for (int step = 0; step < kReadSteps && !stop_ && in.size() < kMaxRequest; ++step) {
        if (need != std::string::npos && in.size() >= need) break;
        if (!waitFor(fd, POLLIN)) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        in.append(buf, static_cast<size_t>(n));
        const size_t end = in.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            size_t length = 0;
            for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"})
                if (size_t at = in.find(name); at != std::string::npos && at < end)
                    length = std::strtoul(in.c_str() + at + std::strlen(name), nullptr, 10);
            // Head, the four bytes of the blank line, then the body: a head ending at 100 with
            // Content-Length 20 gives 124. Without that header, length stays 0 and the head alone
            // completes the request.
            need = end + 4 + length;
        }
    }
    auto sendAll = [&](const std::string& data) {
        size_t off = 0;
        // idle counts waits in a row without room to write; each successful send sets it back to
        // 0, so a slow but steady reader isn't cut off.
        for (int idle = 0; off < data.size() && !stop_ && idle < kReadSteps;) {
            if (!waitFor(fd, POLLOUT)) {
                ++idle;
                continue;
            }
            // MSG_NOSIGNAL makes a departed client an error return instead of a SIGPIPE that would
            // kill the test process.
            ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
            idle = 0;
        }
        return off == data.size();
    };
    if (!sendAll(answer_.head + "\r\n\r\n") || !sendAll(answer_.body)) return;
    sent_ += answer_.body.size();
    if (!answer_.endless) return;
    const std::string piece(65536, 'x');
    // The limit is checked before each piece, so the last one may pass it: a 10-byte body and a
    // limit of 100000 send two pieces, 131082 bytes in all.
    for (size_t out = answer_.body.size(); out < answer_.endlessLimit && !stop_; out += piece.size()) {
        if (!sendAll(piece)) return;
        sent_ += piece.size();
    }
}

} // namespace testsupport
