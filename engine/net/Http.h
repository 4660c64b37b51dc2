// HTTP for the game: asynchronous requests and downloads through libcurl's multi interface,
// pumped once a frame on the game thread; completions are delivered from pump(), never from
// another thread. A request that got no complete HTTP answer (refused, dropped, timed out, cut
// short, or longer than its cap) completes with status -1 and isError set. Only http and https
// URLs are fetched, https always checks the peer's certificate and host name, and no redirect is
// ever followed: a 3xx is an answer like any other, so a body posted to one server never goes on
// to another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

using RequestId = uint64_t; // 0 is never a request

// Default caps of a reply held in memory and of a download written to a file.
constexpr size_t kHttpReplyCap = size_t{1} << 20;
constexpr size_t kHttpDownloadCap = size_t{32} << 20;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutMs = 0; // 0: no timeout of the transfer itself (callers keep their own timers)
    // The longest reply body taken; a longer one is cut off there and counts as no answer.
    size_t maxBytes = kHttpReplyCap;
};

struct HttpResponse {
    RequestId id = 0;
    long status = -1;           // HTTP status, or -1 when no HTTP answer came
    bool isError = true;        // true when no HTTP answer came
    std::string body;           // reply text (empty for downloads)
    std::string error;          // the transfer's reason when isError (never holds the request body)
    std::filesystem::path file; // downloads: where the body went (only on a complete answer)
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class Http {
public:
    Http();
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    RequestId request(const HttpRequest& req, HttpCallback done);
    // GET url into dest. The body is written to a temporary name beside dest and renamed into
    // place only on a complete 200 answer of at most maxBytes; otherwise nothing is left behind.
    RequestId download(const std::string& url, const std::filesystem::path& dest, HttpCallback done,
                       size_t maxBytes = kHttpDownloadCap);
    // Stops a running request; its callback is never called. Safe on any id.
    void cancel(RequestId id);
    // Drives the transfers and delivers the completions. Called once a frame.
    void pump();
    size_t running() const;
    // Of those, the ones past looking up their host's name: a connection to the peer is being
    // made or used, so an answer can come. (A name that does not resolve is looked up on curl's
    // own thread and ends the transfer at a later pump.)
    size_t connecting() const;
    // Blocks up to maxMs for socket activity of the running transfers; returns at once when
    // none is running or a completion is already waiting for pump().
    void wait(int maxMs);
    // Certificates to trust for https instead of the system's store (a PEM file); an empty path
    // goes back to the system's store. Applies to requests started afterwards.
    void setCaFile(const std::filesystem::path& pemFile);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
