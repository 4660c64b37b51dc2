// HTTP through libcurl's multi interface, on the game thread: request() and download() only add a
// transfer, pump() moves every transfer on and delivers what finished. A download goes to a hidden
// temporary file beside its destination (made by the file door: exclusive, no link, a random name)
// and is renamed into place only on a complete 200 answer.
// Every body is counted as it arrives and cut off at its cap, so no reply grows without end.
#include "engine/net/Http.h"

#include "engine/Files.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

// A method goes into the request line as it is, so it must be a plain token.
bool validMethod(const std::string& m) {
    if (m.empty() || m.size() > 16) return false;
    for (char c : m)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// A header line must stay one line: no CR, LF or NUL, and a name without ':' or blanks.
bool validHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

bool iequals(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

struct Http::Impl {
    struct Transfer {
        RequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;  // the request body; curl reads it in place, so it lives here
        std::string reply; // the answer (plain requests)
        FILE* file = nullptr;
        std::filesystem::path dest, temp; // downloads
        bool download = false;
        bool added = false;         // handed to the multi handle
        size_t cap = kHttpReplyCap; // the longest body taken
        size_t received = 0;
        bool overCap = false;
        bool reached = false;   // past the name lookup: a socket to the peer is open
        std::string earlyError; // failed before it could start; delivered by pump()
        char errorBuffer[CURL_ERROR_SIZE] = {};
        HttpCallback done;

        ~Transfer() {
            if (file) std::fclose(file);
            if (!temp.empty()) {
                std::error_code ec;
                std::filesystem::remove(temp, ec);
            }
            if (headers) curl_slist_free_all(headers);
        }
    };

    CURLM* multi = nullptr;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers;
    // Finished transfers not yet delivered, in order; a callback that throws leaves the rest here
    // for the next pump().
    std::deque<std::pair<RequestId, CURLcode>> ready;
    RequestId next = 1;
    std::filesystem::path caFile;
    bool pumping = false;

    ~Impl() {
        for (auto& [id, t] : transfers) release(*t);
        transfers.clear();
        if (!multi) return;
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    // curl is set up at the first transfer (its library is opened then): a game that sends
    // nothing never loads it.
    CURLM* multiHandle() {
        if (!multi && curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
            multi = curl_multi_init();
            if (!multi) curl_global_cleanup();
        }
        return multi;
    }

    void release(Transfer& t) {
        if (!t.easy) return;
        if (t.added) curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        t.added = false;
    }

    // Counts a piece of the body against the cap; false stops the transfer (curl takes a short
    // count as a write error).
    static bool take(Transfer& t, size_t bytes) {
        if (bytes > t.cap - t.received) {
            t.overCap = true;
            return false;
        }
        t.received += bytes;
        return true;
    }
    static size_t toString(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        if (!take(*t, size * n)) return 0;
        t->reply.append(data, size * n);
        return size * n;
    }
    // curl's own opening of a connection's socket, noting that the transfer got that far.
    static curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
        static_cast<Transfer*>(user)->reached = true;
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }
    static size_t toFile(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        if (!take(*t, size * n)) return 0;
        return std::fwrite(data, size, n, t->file) * size;
    }

    // Fails the transfer before it starts: the callback comes from the next pump(), never from
    // inside request() or download().
    RequestId failEarly(std::unique_ptr<Transfer> t, std::string why) {
        release(*t);
        t->earlyError = std::move(why);
        RequestId id = t->id;
        ready.emplace_back(id, CURLE_OK);
        transfers.emplace(id, std::move(t));
        return id;
    }

    RequestId start(std::unique_ptr<Transfer> t, const HttpRequest& req) {
        const std::string& method = req.method.empty() ? std::string("GET") : req.method;
        if (!validMethod(method)) return failEarly(std::move(t), "invalid method");
        if (!multiHandle()) return failEarly(std::move(t), "no HTTP library");
        t->easy = curl_easy_init();
        if (!t->easy) return failEarly(std::move(t), "out of transfers");
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
        // Only the web: no file://, no other scheme. No redirect either: a 307 or 308 would post
        // the same body (a player's uid and token) to wherever the answer points.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // An announced length over the cap is refused before any of the body is read (curl takes
        // 0 as no limit; the write callbacks hold a cap of 0 all the same).
        if (t->cap > 0 && t->cap < static_cast<size_t>(INT64_MAX))
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(t->id)));
        if (req.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutMs));
        if (t->download) {
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::toFile);
        } else {
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::toString);
        }
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Impl::openSocket);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, t.get());

        t->body = req.body;
        if (method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            if (method == "POST") curl_easy_setopt(e, CURLOPT_POST, 1L);
            else curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (method == "POST" || !t->body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
            }
        }

        bool expect = false;
        for (const auto& [name, value] : req.headers) {
            if (!validHeader(name, value)) return failEarly(std::move(t), "invalid header");
            if (iequals(name, "Expect")) expect = true;
            // "Name;" is curl's way to send a header with an empty value.
            std::string line = name;
            line += value.empty() ? ";" : ": ";
            line += value;
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        // No "100-continue" round trip before a body: the server answers at once.
        if (!expect) t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

        if (curl_multi_add_handle(multi, e) != CURLM_OK) return failEarly(std::move(t), "could not start");
        t->added = true;
        RequestId id = t->id;
        transfers.emplace(id, std::move(t));
        return id;
    }

    // Takes a finished transfer apart and says how it ended.
    HttpResponse finish(Transfer& t, CURLcode code) {
        HttpResponse r;
        r.id = t.id;
        long status = 0;
        if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        release(t);
        const bool tooLong = t.overCap || code == CURLE_FILESIZE_EXCEEDED;
        if (!t.earlyError.empty() || code != CURLE_OK || status <= 0) {
            r.status = -1;
            r.isError = true;
            r.error = !t.earlyError.empty() ? t.earlyError
                      : tooLong             ? "reply longer than " + std::to_string(t.cap) + " bytes"
                      : t.errorBuffer[0]    ? std::string(t.errorBuffer)
                                            : std::string(curl_easy_strerror(code));
            return r; // the download's temporary file goes with the transfer
        }
        r.status = status;
        r.isError = false;
        if (!t.download) {
            r.body = std::move(t.reply);
            return r;
        }
        FILE* f = t.file;
        t.file = nullptr;
        bool stored = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
        stored = std::fclose(f) == 0 && stored;
        if (status == 200 && stored) {
            std::error_code ec;
            std::filesystem::rename(t.temp, t.dest, ec);
            if (!ec) {
                t.temp.clear();
                r.file = t.dest;
                return r;
            }
        }
        if (status == 200) {
            // The answer came but could not be kept: nothing is left behind.
            r.isError = true;
            r.error = "could not store the download";
        }
        return r;
    }
};

Http::Http() : impl_(std::make_unique<Impl>()) {}
Http::~Http() = default;

RequestId Http::request(const HttpRequest& req, HttpCallback done) {
    auto t = std::make_unique<Impl::Transfer>();
    t->id = impl_->next++;
    t->done = std::move(done);
    t->cap = req.maxBytes;
    return impl_->start(std::move(t), req);
}

RequestId Http::download(const std::string& url, const std::filesystem::path& dest, HttpCallback done,
                         size_t maxBytes) {
    auto t = std::make_unique<Impl::Transfer>();
    t->id = impl_->next++;
    t->done = std::move(done);
    t->cap = maxBytes;
    t->download = true;
    t->dest = dest;
    // Hidden, beside the destination, so the final rename never crosses a file system; made
    // through the file door, so a link planted under the name can't send the body elsewhere.
    auto made =
        dest.filename().empty() ? std::nullopt : files::createTemporary(dest.parent_path(), dest.filename().string());
    if (made) {
        t->temp = made->path;
        t->file = ::fdopen(made->fd, "wb");
        if (!t->file) ::close(made->fd);
    }
    if (!t->file) return impl_->failEarly(std::move(t), "cannot write " + dest.filename().string());
    HttpRequest req;
    req.url = url;
    return impl_->start(std::move(t), req);
}

void Http::cancel(RequestId id) {
    auto it = impl_->transfers.find(id);
    if (it == impl_->transfers.end()) return;
    impl_->release(*it->second);
    impl_->transfers.erase(it); // removes a download's temporary file
}

void Http::pump() {
    Impl& m = *impl_;
    if (m.pumping) return; // a callback that pumps again changes nothing
    m.pumping = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m.pumping};
    int still = 0;
    if (m.multi) curl_multi_perform(m.multi, &still);

    int left = 0;
    while (CURLMsg* msg = m.multi ? curl_multi_info_read(m.multi, &left) : nullptr) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        m.ready.emplace_back(static_cast<RequestId>(reinterpret_cast<uintptr_t>(priv)), msg->data.result);
    }

    while (!m.ready.empty()) {
        auto [id, code] = m.ready.front();
        m.ready.pop_front();
        // A callback earlier in this loop may have cancelled this one.
        auto it = m.transfers.find(id);
        if (it == m.transfers.end()) continue;
        std::unique_ptr<Impl::Transfer> t = std::move(it->second);
        m.transfers.erase(it);
        HttpResponse r = m.finish(*t, code);
        HttpCallback cb = std::move(t->done);
        t.reset();
        if (cb) cb(r);
    }
}

size_t Http::running() const { return impl_->transfers.size(); }

size_t Http::connecting() const {
    size_t n = 0;
    for (const auto& [id, t] : impl_->transfers) n += t->easy && t->reached ? 1 : 0;
    return n;
}

void Http::wait(int maxMs) {
    if (!impl_->multi || impl_->transfers.empty() || !impl_->ready.empty() || maxMs <= 0) return;
    curl_multi_poll(impl_->multi, nullptr, 0, maxMs, nullptr);
}

void Http::setCaFile(const std::filesystem::path& pemFile) { impl_->caFile = pemFile; }

} // namespace engine
