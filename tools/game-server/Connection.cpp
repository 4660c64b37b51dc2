/*
 * Serves HTTP or HTTPS through httplib while counting the bytes of each request's head.
 * BoundedServer takes over an accepted socket, does the TLS handshake if there is one, and runs
 * the keep-alive loop over one HeadBoundStream per connection. The stream starts each request in
 * head mode; headIsIn, called on the serving thread during the request, ends that mode so the body
 * goes uncounted. The link between the two is the thread-local tServing, set only while a request
 * is processed.
 */
#include "tools/game-server/Connection.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <type_traits>

namespace gameserver {

namespace {

// A hang-up or socket error also counts as ready, so the read or write that follows reports it. A
// signal restarts the wait with the full ms.
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int rc;
    do rc = ::poll(&p, 1, ms);
    while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

// On failure, or for a family other than IPv4 and IPv6, ip stays empty and port is -1.
void endpoint(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ip.clear();
    port = -1;
    if ((peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
              : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len)) != 0)
        return;
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &in.sin_addr, buf, sizeof buf);
        port = ntohs(in.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &in.sin6_addr, buf, sizeof buf);
        port = ntohs(in.sin6_port);
    }
    ip = buf;
}

// A connection's bytes, plain or through TLS, with the head of each request counted.
class HeadBoundStream final : public httplib::Stream {
public:
    HeadBoundStream(int fd, SSL* ssl, int readMs, int writeMs, size_t maxHead)
        : fd_(fd), ssl_(ssl), readMs_(readMs), writeMs_(writeMs), maxHead_(maxHead) {}

    // Only the count starts over. Bytes already in buf_ stay, as they can be the start of this
    // request when a client sends several at once.
    void nextRequest() {
        inHead_ = true;
        headBytes_ = 0;
    }
    void headIn() { inHead_ = false; }
    // Refusal stops reads but not writes, so an error answer can still go out.
    bool refused() const { return refused_; }

    // True once a request's first byte is there within ms, or is already buffered.
    bool buffered() const { return pos_ < end_ || (ssl_ && SSL_pending(ssl_) > 0); }

    bool is_readable() const override { return buffered() || waitFor(fd_, POLLIN, readMs_); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (refused_) return -1;
        if (inHead_) {
            // The test comes before the read, so a head of exactly maxHead_ bytes passes and only
            // asking for one more is refused.
            if (headBytes_ >= maxHead_) {
                refused_ = true;
                return -1;
            }
            // With a bound of 8192 and 8190 bytes counted, a read of 100 is cut to 2. The count
            // can reach the bound but not pass it.
            size = std::min(size, maxHead_ - headBytes_);
        }
        size_t n = 0;
        if (pos_ < end_) {
            n = std::min(size, end_ - pos_);
            std::memcpy(ptr, buf_ + pos_, n);
            // pos_ only moves past what was handed out; the rest waits for the next read.
            pos_ += n;
        } else if (size >= sizeof buf_) {
            // A read at least as large as the buffer goes straight into the caller's memory and
            // saves a copy.
            const ssize_t got = receive(ptr, size);
            if (got <= 0) return got;
            n = static_cast<size_t>(got);
        } else {
            // Small reads fill the whole buffer, which may take in body bytes too. They don't
            // count against the head, because headBytes_ grows by what is handed out, not by what
            // was received.
            const ssize_t got = receive(buf_, sizeof buf_);
            if (got <= 0) return got;
            pos_ = 0;
            end_ = static_cast<size_t>(got);
            n = std::min(size, end_);
            std::memcpy(ptr, buf_, n);
            pos_ = n;
        }
        if (inHead_) headBytes_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        if (ssl_) {
            // SSL_write takes an int, hence the cap; a caller has to go by the returned count.
            const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
            return n > 0 ? n : -1;
        }
        ssize_t n;
        // MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would end the
        // process.
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { endpoint(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endpoint(fd_, false, ip, port); }
    int socket() const override { return fd_; }

private:
    // 0 at the end of the stream, -1 on an error or a read timeout.
    ssize_t receive(char* into, size_t size) {
        // TLS may hold decrypted bytes that poll can't see on the socket, so buffered() is asked
        // before waiting.
        if (!buffered() && !waitFor(fd_, POLLIN, readMs_)) return -1;
        if (ssl_) {
            while (true) {
                const int n = SSL_read(ssl_, into, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
                if (n > 0) return n;
                const int err = SSL_get_error(ssl_, n);
                // The peer closed TLS in the orderly way, which is the end of the stream and not
                // an error.
                if (err == SSL_ERROR_ZERO_RETURN) return 0;
                // WANT_READ means a TLS record is still incomplete, so wait for more and try
                // again.
                if (err != SSL_ERROR_WANT_READ || !waitFor(fd_, POLLIN, readMs_)) return -1;
            }
        }
        ssize_t n;
        do n = ::recv(fd_, into, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    const int fd_;
    SSL* const ssl_;
    const int readMs_, writeMs_;
    const size_t maxHead_;
    bool inHead_ = true;
    bool refused_ = false;
    size_t headBytes_ = 0;
    char buf_[16384];
    size_t pos_ = 0, end_ = 0;
};

// Points at a stream on serve's stack, so it must be null again before serve returns.
thread_local HeadBoundStream* tServing = nullptr;

int millis(time_t sec, time_t usec) {
    // 5 s and 500000 µs give 5500 ms. The cap of one hour keeps the result within the int that
    // poll takes.
    return static_cast<int>(std::min<time_t>(sec * 1000 + usec / 1000, 3600 * 1000));
}

// Base is httplib's plain or TLS server. Its members are reached through this-> because they
// depend on the template parameter.
template <class Base> class BoundedServer final : public Base {
public:
    template <class... Args> explicit BoundedServer(size_t maxHead, Args&&... args)
        : Base(std::forward<Args>(args)...), maxHead_(maxHead) {}

private:
    bool process_and_close_socket(int sock) override {
        SSL* ssl = nullptr;
        bool ret = false;
        if constexpr (std::is_same_v<Base, httplib::SSLServer>) {
            ssl = SSL_new(this->ssl_context());
            // No request is read unless the handshake succeeds; otherwise ret stays false and the
            // socket is just closed.
            if (ssl && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) ret = serve(sock, ssl);
            if (ssl) {
                // The TLS goodbye is sent only after serve succeeded, and SSL_free comes before
                // the socket is closed.
                if (ret) SSL_shutdown(ssl);
                SSL_free(ssl);
            }
        } else {
            ret = serve(sock, nullptr);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ret;
    }

    // httplib's keep-alive loop, each request read through the bounded stream.
    bool serve(int sock, SSL* ssl) {
        // One stream lasts for the whole connection, so bytes read ahead for the next request
        // aren't lost between rounds.
        HeadBoundStream strm(sock, ssl, millis(this->read_timeout_sec_, this->read_timeout_usec_),
                             millis(this->write_timeout_sec_, this->write_timeout_usec_), maxHead_);
        bool ret = false;
        for (size_t left = this->keep_alive_max_count_; left > 0 && nextRequestComes(strm, sock); --left) {
            strm.nextRequest();
            bool closed = false;
            tServing = &strm;
            // left == 1 marks the last request allowed, telling httplib to close the connection
            // after it.
            ret = this->process_request(strm, left == 1, closed, {});
            tServing = nullptr;
            // After a refusal the rest of the head is still unread, so the stream no longer stands
            // at the start of a request.
            if (!ret || closed || strm.refused()) break;
        }
        return ret;
    }

    // Waits for the next request's first byte up to the keep-alive timeout, or until stop().
    bool nextRequestComes(const HeadBoundStream& strm, int sock) const {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::seconds(this->keep_alive_timeout_sec_);
        while (this->svr_sock_ != INVALID_SOCKET) {
            // Waiting in steps of 50 ms lets the loop notice soon that stop() has invalidated
            // svr_sock_.
            if (strm.buffered() || waitFor(sock, POLLIN, 50)) return true;
            if (Clock::now() >= until) return false;
        }
        return false;
    }

    const size_t maxHead_;
};

} // namespace

std::unique_ptr<httplib::Server> makeBoundedServer(const std::filesystem::path& certFile,
                                                   const std::filesystem::path& keyFile, size_t maxHeadBytes) {
    // With only one of the two files given the server is plain HTTP.
    if (!certFile.empty() && !keyFile.empty())
        return std::make_unique<BoundedServer<httplib::SSLServer>>(maxHeadBytes, certFile.c_str(), keyFile.c_str());
    return std::make_unique<BoundedServer<httplib::Server>>(maxHeadBytes);
}

void headIsIn() {
    // Outside a request tServing is null and the call does nothing.
    if (tServing) tServing->headIn();
}

} // namespace gameserver
