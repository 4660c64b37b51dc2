// The URL is checked here and then passed as one argument to xdg-open: no shell ever sees it,
// so quotes, semicolons or dollars in it are only characters. URLs are never logged (they
// may carry a player's token in their query).
#include "engine/native/Native.h"

#include <SDL_log.h>

#include <cerrno>
#include <cctype>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace engine {

namespace {

constexpr size_t kMaxUrl = 8192;

bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool Native::isOpenable(const std::string& url) {
    if (url.empty() || url.size() > kMaxUrl) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    size_t rest;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return false;
    // The authority runs to the first '/', '?' or '#'; its host (after any user@) can't be empty.
    size_t end = url.find_first_of("/?#", rest);
    std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    size_t at = authority.rfind('@');
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    if (hostPort.empty() || hostPort[0] == ':') return false;
    return true;
}

Native::Native(NativeConfig config) : config_(std::move(config)) {}

Native::~Native() {
    // Launchers still running are left to init; collect the ones already done.
    pump();
}

bool Native::openURL(const std::string& url) {
    pump();
    if (!isOpenable(url)) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "openURL: refused a URL that is not http(s) with a host");
        return false;
    }
    if (!config_.headless) {
        std::string program = config_.launcher;
        std::string arg = url;
        char* argv[] = {program.data(), arg.data(), nullptr};
        // The browser starts with default signal handling and nothing blocked, whatever the
        // game has set up for its own exit signals.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        int err = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
        posix_spawnattr_destroy(&attr);
        if (err != 0) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "openURL: cannot start %s (errno %d)", program.c_str(), err);
            return false;
        }
        children_.push_back(pid);
    }
    opened_.push_back(url);
    return true;
}

void Native::pump() {
    for (size_t i = 0; i < children_.size();) {
        int status = 0;
        pid_t r = waitpid(children_[i], &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++i; // still running
            continue;
        }
        children_[i] = children_.back(); // exited, or no longer ours to wait for
        children_.pop_back();
    }
}

} // namespace engine
