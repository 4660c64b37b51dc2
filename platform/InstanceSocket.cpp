/*
 * Both ends of a one-message exchange over a local socket. The listener keeps a table of half-read
 * peers and works through it at each poll() without waiting; the sender connects, writes, shuts
 * its side and waits for "ok". That shut side ends the message, so no length is sent. The sender
 * and the listener's own start-up share connectBefore(), whose errno tells an absent game from a
 * busy one. Waits are measured against a fixed deadline, which retries don't extend.
 */
#include "platform/InstanceSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Tells whether dir is a folder of the effective user with no permission for group or others.
// lstat() reports a link as a link, so S_ISDIR refuses it. Mode 0700 passes; 0750 leaves 050 under
// the mask 077 and is refused.
bool privateFolder(const fs::path& dir, std::string& error) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        error = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        error = dir.string() + " is not a private folder of this user";
        return false;
    }
    return true;
}

// The path must be shorter than sun_path, so that the zeroed buffer keeps a NUL after it: of
// Linux's 108 bytes, a path can use 107.
bool addressOf(const fs::path& path, sockaddr_un& addr, std::string& error) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.empty() || p.size() >= sizeof addr.sun_path) {
        error = "the socket path is too long: " + p;
        return false;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size());
    return true;
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as waiting for ever. The cast drops
// fractions, so less than a millisecond counts as none.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false when it passed first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    // After a signal (EINTR) the next round asks only for the time that remains. An error or
    // hang-up on fd also counts as ready; the caller's next call on it finds out.
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// Connects without blocking, so a game that does not take connections (stopped, or its queue
// full) can't hold a second start past the deadline. -1 with errno when there is nobody (ENOENT,
// ECONNREFUSED) or the deadline passed (ETIMEDOUT).
int connectBefore(const fs::path& path, Clock::time_point deadline, std::string& error) {
    sockaddr_un addr{};
    if (!addressOf(path, addr, error)) return -1;
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        const int why = errno;
        if (why == EINPROGRESS) {
            // Writable only means that the attempt ended; SO_ERROR tells how. It stays 0 when the
            // wait ran out, which becomes ETIMEDOUT below.
            int soError = 0;
            socklen_t len = sizeof soError;
            if (waitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                soError == 0)
                return fd;
            ::close(fd);
            // Set after close(), which may change errno; callers choose their case by it.
            errno = soError != 0 ? soError : ETIMEDOUT;
            return -1;
        }
        ::close(fd);
        // A local socket with a full queue says EAGAIN at once instead of waiting: try again.
        if ((why == EAGAIN || why == EINTR) && msLeft(deadline) > 0) {
            ::usleep(20 * 1000);
            continue;
        }
        // A queue still full at the deadline is reported as a timeout, so callers see a busy game
        // and not an absent one.
        errno = why == EAGAIN ? ETIMEDOUT : why;
        return -1;
    }
}

bool samePeerUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::geteuid();
}

} // namespace

std::optional<fs::path> runtimeFolder(std::string& error) {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        std::string why;
        if (privateFolder(xdg, why)) return fs::path(xdg);
    }
    const fs::path dir = fs::path("/tmp") / ("mikedama-" + std::to_string(::geteuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // EEXIST says only that something has that name, and /tmp is open to everyone, so owner, kind
    // and mode are checked for a folder that was already there too.
    if (!privateFolder(dir, error)) return std::nullopt;
    return dir;
}

std::unique_ptr<InstanceListener> InstanceListener::open(const fs::path& path, std::string& error) {
    sockaddr_un addr{};
    if (!addressOf(path, addr, error)) return nullptr;
    // The first round may find a socket left behind and remove it; the second binds in its place.
    // If the name is taken again by then, open() gives up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return nullptr;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            ::chmod(path.c_str(), 0600);
            if (::listen(fd, static_cast<int>(kMaxPeers)) == 0)
                return std::unique_ptr<InstanceListener>(new InstanceListener(fd, path));
            error = std::string("listen: ") + std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return nullptr;
        }
        const int bindError = errno;
        ::close(fd);
        if (bindError != EADDRINUSE || attempt > 0) {
            error = path.string() + ": " + std::strerror(bindError);
            return nullptr;
        }
        // Someone's socket is there: a running game answers, one left behind refuses.
        std::string ignored;
        const int probe = connectBefore(path, std::chrono::steady_clock::now() + kProbeTime, ignored);
        if (probe >= 0 || errno == ETIMEDOUT) { // one that answers, or one too busy to
            if (probe >= 0) ::close(probe);
            error = "another game is running";
            return nullptr;
        }
        struct stat st {};
        // Only a socket of this user may be removed; a plain file, a link or another user's socket
        // at that path stays.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            error = path.string() + " is in the way";
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    return nullptr;
}

InstanceListener::~InstanceListener() {
    for (auto& p : peers_) ::close(p.fd);
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

void InstanceListener::drop(size_t index) {
    ::close(peers_[index].fd);
    // Later peers move down one place, so a loop that drops index i looks at i again instead of
    // stepping on.
    peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Reads what peers from index on have sent; a peer that shut its side gets "ok" and its message
// goes to done, one that sent too much or failed is dropped.
void InstanceListener::readPeers(size_t from, std::vector<std::string>& done) {
    char buf[4096];
    for (size_t i = from; i < peers_.size();) {
        Peer& p = peers_[i];
        bool closed = false, failed = false;
        for (;;) {
            ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
            if (n > 0) {
                // Checked before appending, so data never outgrows the bound: 65536 bytes in all
                // pass, one more drops the peer.
                if (p.data.size() + static_cast<size_t>(n) > kMaxMessageBytes) {
                    failed = true;
                    break;
                }
                p.data.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Zero bytes mean that the peer shut its side, which completes the message, even an
            // empty one. With nothing to read for now, or after EINTR, the peer stays and is read
            // again at the next poll().
            if (n == 0) closed = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) failed = true;
            break;
        }
        if (closed && !failed) {
            (void)!::send(p.fd, "ok", 2, MSG_NOSIGNAL);
            done.push_back(std::move(p.data));
        }
        if (closed || failed) drop(i);
        else ++i;
    }
}

std::vector<std::string> InstanceListener::poll() {
    std::vector<std::string> done;
    // Read before the time limits apply, so a message that is complete by now counts even if its
    // peer is overdue after a long frame.
    readPeers(0, done);
    // Peers that outstay their time go, so ones that write slowly (or never) can't keep the
    // others waiting: each has kPeerTimeout, and a full table gives up those past kPeerGrace
    // (a second start writes its message at once, so that is plenty for an honest one).
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < peers_.size();) {
        const auto age = now - peers_[i].since;
        // The size is read afresh for each peer: of 16, the first one past 500 ms goes, and the 15
        // left may stay until 2000 ms. New peers join at the end, so the first is the longest
        // connected.
        if (age > kPeerTimeout || (peers_.size() >= kMaxPeers && age > kPeerGrace)) drop(i);
        else ++i;
    }
    // Peers from this index on are the ones accepted below; reading them in the same call saves a
    // prompt sender a frame.
    const size_t fresh = peers_.size();
    while (peers_.size() < kMaxPeers) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) break;
        if (!samePeerUser(c)) {
            ::close(c);
            continue;
        }
        peers_.push_back({c, {}, now});
    }
    readPeers(fresh, done);
    return done;
}

SendResult sendToRunningGame(const fs::path& path, const std::string& message, std::string& error) {
    if (message.size() > kMaxMessageBytes) {
        error = "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes";
        return SendResult::Failed;
    }
    const auto deadline = Clock::now() + kHandOverTime;
    const std::string late = "the running game did not answer within " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kHandOverTime).count()) +
                             " seconds";
    std::string pathError;
    int fd = connectBefore(path, deadline, pathError);
    if (fd < 0) {
        if (!pathError.empty()) {
            error = pathError;
            return SendResult::Failed;
        }
        // Nothing there, or a socket that nobody listens on.
        if (errno == ENOENT || errno == ECONNREFUSED) return SendResult::NoGame;
        error = errno == ETIMEDOUT ? late : path.string() + ": " + std::strerror(errno);
        return SendResult::Failed;
    }
    size_t sent = 0;
    while (sent < message.size()) {
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline)) continue;
        error = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? late : "the running game did not take the message";
        ::close(fd);
        return SendResult::Failed;
    }
    ::shutdown(fd, SHUT_WR);
    char answer[2] = {};
    size_t got = 0;
    while (got < sizeof answer) {
        ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN, deadline)) continue;
        break;
    }
    ::close(fd);
    if (got == 2 && answer[0] == 'o' && answer[1] == 'k') return SendResult::Delivered;
    // With time left and no byte received, the connection ended without an answer, as happens to a
    // peer the listener drops.
    error = got == 0 && msLeft(deadline) == 0 ? late : "the running game did not answer";
    return SendResult::Failed;
}

} // namespace platform
