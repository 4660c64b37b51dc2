/*
 * Runs the game server as a child process and talks to it over plain sockets. The constructor
 * forks, then reads the child's first output line through a pipe to learn its port. kill9() and
 * stop() both signal the child and end in reap(), which clears pid_ and port_ so that running()
 * turns false. The free functions at the end need only a port or an answer's text.
 */
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace testsupport {

ServerProcess::ServerProcess(const std::filesystem::path& dataDir) {
    int out[2];
    // Close-on-exec drops both pipe ends in the child at exec; the copy dup2 makes on standard
    // output lacks the flag and survives.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    // Another build of the server may be named, for comparing two.
    const char* named = std::getenv("MIKEDAMA_GAME_SERVER");
    const std::string binary = named && *named ? named : std::string(MIKEDAMA_BUILD_DIR) + "/game-server";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::execl(binary.c_str(), binary.c_str(), "--port", "0", "--data", dataDir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Its first line names the port: "listening 127.0.0.1:PORT".
    std::string line;
    // At most 3000 polls of 10 ms, about 30 s. A failed fork skips the loop.
    for (int i = 0; i < 3000 && pid_ > 0 && line.find('\n') == std::string::npos; ++i) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // End of file: the child exited or closed its output without finishing the line, for
        // example when exec failed.
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Searching back from the newline finds the colon before the port and ignores any later output
    // read along with it. If the line doesn't fit, port_ stays 0.
    const size_t colon = line.rfind(':', line.find('\n'));
    if (line.rfind("listening ", 0) == 0 && colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) stop();
}

// The colon in the prefix makes the whole key match. A line "VmRSS:   5120 kB" gives 5120, as atol
// skips the blanks and stops at the unit; an unknown key or a reaped process gives 0.
long ServerProcess::statusKiB(const char* key) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Blocks until the child has ended. Clearing pid_ keeps later calls from signalling a number the
// system may have reused. The result is waitpid's raw status, so exit code 3 comes back as 768 and
// needs WEXITSTATUS; with no child it is 0.
int ServerProcess::reap() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = 0;
    return status;
}

void ServerProcess::kill9() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    reap();
}

int ServerProcess::stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return reap();
}

// The caller owns the returned descriptor and must close it.
int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

std::string exchange(int port, const std::string& request, int rounds) {
    const int fd = connectLoopback(port);
    std::string got;
    if (fd >= 0) {
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            // A failed send doesn't end the exchange: the server may have answered before it
            // stopped reading, so the answer is still collected.
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        char buf[65536];
        for (int i = 0; i < rounds; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    if (fd >= 0) ::close(fd);
    return got;
}

long statusOf(const std::string& answer) {
    // "HTTP/1.1 " takes 9 characters, so the three status digits need at least 12.
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return -1;
    return std::stol(answer.substr(9, 3));
}

std::string bodyOf(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

} // namespace testsupport
