// A bare HTTP server on loopback for answers the stand-in game server does not give: a redirect
// with its own Location header, a body that never ends. It takes one connection at a time, reads
// the request (its head and a body of its Content-Length), sends the answer and closes. An
// endless body goes out in pieces until the client leaves, `endlessLimit` bytes are out, or the
// server stops; every wait is short and bounded, so it always stops by itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace testsupport {

struct RawAnswer {
    std::string head;     // status line and headers, without the blank line that ends them
    std::string body;     // sent after the head (a fixed body, or the start of an endless one)
    bool endless = false; // then the body goes on with 'x' without end
    size_t endlessLimit = size_t{256} << 20;

    // "HTTP/1.1 307 Temporary Redirect" with Location: to.
    static RawAnswer redirect(int status, const std::string& to);
    // A 200 JSON answer without a length whose one string never closes.
    static RawAnswer endlessJson();
};

class RawServer {
public:
    explicit RawServer(RawAnswer answer);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string address() const; // "127.0.0.1:PORT"
    std::string url(const std::string& path) const;
    size_t connections() const { return connections_.load(); }
    size_t bytesSent() const { return sent_.load(); } // body bytes, all connections

private:
    void run();
    void serve(int fd);

    RawAnswer answer_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> connections_{0}, sent_{0};
    std::thread thread_;
};

} // namespace testsupport
