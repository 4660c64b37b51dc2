/*
 * Carries one message from a second process to the game already listening, over a Unix stream
 * socket. runtimeFolder vets a directory for it, and both ends build their address with addressOf.
 * The game calls open once and poll repeatedly; peers_ holds half-received messages between polls,
 * so a message may need several calls. End of stream marks the end of a message, so
 * sendToRunningGame must shut its writing side before it waits for the two-byte answer.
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

// lstat judges a link as itself, so a link to a good folder still fails S_ISDIR. The mask rejects
// any group or other bit: 0700 passes, 0750 leaves 050 and is refused.
bool privateFolder(const fs::path& dir, std::string& error) {
    struct stat st{};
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

// The path must leave room for its closing zero, which the memset supplies. With the 108-byte
// sun_path of Linux, 107 characters fit and 108 are refused; an empty path is refused as well.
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

// A connected socket to path, or -1 (errno tells why).
int connectTo(const fs::path& path, std::string& error) {
    sockaddr_un addr{};
    // This is the one failure that fills error. The later ones leave it empty and speak through
    // errno, which is how sendToRunningGame tells them apart.
    if (!addressOf(path, addr, error)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and sendToRunningGame needs the value from connect to tell
        // NoGame from Failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool samePeerUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::geteuid();
}

} // namespace

std::optional<fs::path> runtimeFolder(std::string& error) {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        // The reason is dropped on purpose of the fallback: an unfit XDG folder leads on to the
        // /tmp one, not to an error.
        std::string why;
        if (privateFolder(xdg, why)) return fs::path(xdg);
    }
    const fs::path dir = fs::path("/tmp") / ("mikedama-" + std::to_string(::geteuid()));
    // An existing folder is fine here because an earlier start may have made it. Another user
    // could have made that name too, so privateFolder decides in both cases.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!privateFolder(dir, error)) return std::nullopt;
    return dir;
}

std::unique_ptr<InstanceListener> InstanceListener::open(const fs::path& path, std::string& error) {
    sockaddr_un addr{};
    if (!addressOf(path, addr, error)) return nullptr;
    // The first round may find a leftover socket and remove it; the second binds again. If the
    // address is in use even then, another process took it in between and this one gives up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Non-blocking, so that accept4 in poll returns at once when nobody is waiting.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return nullptr;
        }
        // A successful bind creates the socket file, so a failure after this point has to unlink
        // it as well as close the descriptor.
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
        if (int probe = connectTo(path, ignored); probe >= 0) {
            ::close(probe);
            error = "another game is running";
            return nullptr;
        }
        // Only a socket owned by this user is removed; a plain file, folder or link at the path
        // stays and ends the attempt.
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            error = path.string() + " is in the way";
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    return nullptr;
}

// Peers still in mid-message get no "ok", so their senders report Failed.
InstanceListener::~InstanceListener() {
    for (auto& p : peers_) ::close(p.fd);
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

// Later peers move down one place, so poll must not advance its index after a drop, nor use its
// reference to the dropped peer.
void InstanceListener::drop(size_t index) {
    ::close(peers_[index].fd);
    peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::string> InstanceListener::poll() {
    std::vector<std::string> done;
    const auto now = std::chrono::steady_clock::now();
    // With all slots taken, further connections wait in the kernel's queue until a later poll has
    // room.
    while (peers_.size() < kMaxPeers) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) break;
        if (!samePeerUser(c)) {
            ::close(c);
            continue;
        }
        peers_.push_back({c, {}, now});
    }
    char buf[4096];
    for (size_t i = 0; i < peers_.size();) {
        Peer& p = peers_[i];
        bool closed = false, failed = false;
        for (;;) {
            ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
            if (n > 0) {
                // Checked before appending, so the buffer never passes the bound: with 65,000
                // bytes held, 536 more make exactly 65,536 and fit, while 537 drop the peer.
                if (p.data.size() + static_cast<size_t>(n) > kMaxMessageBytes) {
                    failed = true;
                    break;
                }
                p.data.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Having nothing to read now, or being interrupted, is no failure: the peer keeps its
            // data and is read again on the next poll.
            if (n == 0) closed = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) failed = true;
            break;
        }
        // The "ok" means received, not acted on. A peer that closes without sending anything, as
        // the probe in open does, yields an empty string, so callers must expect one. The data is
        // moved out first because drop destroys the peer.
        if (closed && !failed) {
            (void)!::send(p.fd, "ok", 2, MSG_NOSIGNAL);
            done.push_back(std::move(p.data));
            drop(i);
        } else if (failed || now - p.since > kPeerTimeout) {
            drop(i);
        } else {
            ++i;
        }
    }
    return done;
}

SendResult sendToRunningGame(const fs::path& path, const std::string& message, std::string& error) {
    if (message.size() > kMaxMessageBytes) {
        error = "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes";
        return SendResult::Failed;
    }
    std::string pathError;
    int fd = connectTo(path, pathError);
    if (fd < 0) {
        if (!pathError.empty()) {
            error = pathError;
            return SendResult::Failed;
        }
        // Nothing there, or a socket that nobody listens on.
        if (errno == ENOENT || errno == ECONNREFUSED) return SendResult::NoGame;
        error = path.string() + ": " + std::strerror(errno);
        return SendResult::Failed;
    }
    // The limit holds for each single send or recv. Running out of time comes back as an error and
    // ends in Failed.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    size_t sent = 0;
    while (sent < message.size()) {
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            error = "the running game did not take the message";
            ::close(fd);
            return SendResult::Failed;
        }
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char answer[2] = {};
    ssize_t got = 0;
    // The answer may arrive one byte at a time, so this reads on until both are there, the stream
    // ends or the wait fails.
    while (got < 2) {
        ssize_t n = ::recv(fd, answer + got, sizeof answer - static_cast<size_t>(got), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (got == 2 && answer[0] == 'o' && answer[1] == 'k') return SendResult::Delivered;
    error = "the running game did not answer";
    return SendResult::Failed;
}

} // namespace platform
