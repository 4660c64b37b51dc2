// One running game per user: the game listens on a Unix socket in the user's runtime folder, and
// a second start of the binary hands it a message there (an opened URL, an incoming push) and
// exits. Only a peer of the same user is heard (SO_PEERCRED), a message is at most
// kMaxMessageBytes, and nothing here blocks the game: the listener is polled between frames.
// A message is the bytes the peer sends before it shuts its side; the game answers "ok".
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

constexpr size_t kMaxMessageBytes = 64 * 1024;
constexpr const char* kSocketName = "mikedama.sock";

// $XDG_RUNTIME_DIR when it is an absolute folder of ours, else /tmp/mikedama-UID, made with
// mode 0700 and refused unless it is a real folder (no link) owned by us and closed to others.
std::optional<std::filesystem::path> runtimeFolder(std::string& error);

class InstanceListener {
public:
    // Listens at path. Nothing when another game already listens there (error says so) or the
    // socket can't be made; a socket left behind by a game that ended is replaced.
    static std::unique_ptr<InstanceListener> open(const std::filesystem::path& path, std::string& error);
    ~InstanceListener(); // closes and removes its socket
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // The messages complete by now, without blocking. Peers of another user, messages beyond the
    // bound and peers that take longer than the time limit are dropped unheard.
    std::vector<std::string> poll();
    size_t connections() const { return peers_.size(); }

    static constexpr size_t kMaxPeers = 16;
    // A peer is dropped kPeerTimeout after it connected, or past kPeerGrace when the table is
    // full and others may be waiting.
    static constexpr std::chrono::milliseconds kPeerTimeout{2000};
    static constexpr std::chrono::milliseconds kPeerGrace{500};
    // How long open() tries whether a socket in its place belongs to a running game.
    static constexpr std::chrono::milliseconds kProbeTime{1000};

private:
    struct Peer {
        int fd = -1;
        std::string data;
        std::chrono::steady_clock::time_point since;
    };
    InstanceListener(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    void drop(size_t index);
    void readPeers(size_t from, std::vector<std::string>& done);

    int fd_ = -1;
    std::filesystem::path path_;
    std::vector<Peer> peers_;
};

enum class SendResult {
    Delivered, // the running game took the message
    NoGame,    // no game listens there
    Failed,    // a game listens but did not take it (error says why)
};

// The longest a second start waits for the running game, from connecting to its answer.
constexpr std::chrono::milliseconds kHandOverTime{4000};

// Hands message to the game listening at path within kHandOverTime; a game that does not take
// it in that time (stopped, hung, or kept busy) is Failed, error saying it did not answer.
SendResult sendToRunningGame(const std::filesystem::path& path, const std::string& message, std::string& error);

} // namespace platform
