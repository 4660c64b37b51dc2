// The stand-in server as a real child process (build/game-server), for what only a process can
// show: being killed with SIGKILL mid-write, its peak resident memory. Also a bare HTTP exchange
// on a socket of its own, for clients that send what no HTTP library would.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class ServerProcess {
public:
    // Starts build/game-server (or the binary $MIKEDAMA_GAME_SERVER names) on a free port with
    // dataDir; running() tells whether it listens.
    explicit ServerProcess(const std::filesystem::path& dataDir);
    ~ServerProcess(); // stops it (SIGTERM) if it still runs
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Its "VmHWM" (peak resident) or "VmRSS" in KiB, read from /proc while it runs.
    long statusKiB(const char* key) const;
    void kill9(); // SIGKILL, then reaped
    int stop();   // SIGTERM, then reaped: its exit status

private:
    int reap();
    pid_t pid_ = -1;
    int port_ = 0;
};

// A connected socket to 127.0.0.1:port, or -1.
int connectLoopback(int port);
// Sends the bytes on a fresh loopback connection and reads until the server closes it (or
// `rounds` polls of 10 ms pass with nothing); "" when no connection could be made.
std::string exchange(int port, const std::string& request, int rounds = 3000);
// The status of a raw HTTP answer, or -1.
long statusOf(const std::string& answer);
// The body of a raw HTTP answer (what follows the blank line).
std::string bodyOf(const std::string& answer);

} // namespace testsupport
