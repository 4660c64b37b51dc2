// Opening web pages in the system's browser: http and https only, through `xdg-open` started
// by argument vector (never a shell), without waiting for it. Keeps a record of the URLs it
// opened; headless it only records. It saves nothing and shows nothing itself.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

struct NativeConfig {
    bool headless = true;              // record URLs, start nothing
    std::string launcher = "xdg-open"; // looked up on PATH unless it holds a '/'
};

class Native {
public:
    explicit Native(NativeConfig config = {});
    ~Native();
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // Hands an http or https URL with a host to the browser. False, with nothing started or
    // recorded, for any other scheme, a URL without a host, spaces or control characters, or
    // when the browser could not be started.
    bool openURL(const std::string& url);
    // The rule openURL applies, for callers that want to check first.
    static bool isOpenable(const std::string& url);

    // Collects browser launchers that have exited. Called once a frame (and by openURL).
    void pump();

    const std::vector<std::string>& openedURLs() const { return opened_; }
    void clearOpenedURLs() { opened_.clear(); }

private:
    NativeConfig config_;
    std::vector<std::string> opened_;
    std::vector<pid_t> children_;
};

} // namespace engine
