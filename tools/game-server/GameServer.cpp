// The server's machinery: binding, the connection threads and the slow-client watchdog, the
// bounded request log, scripted answers, dropped and held connections. The game's own answers
// are in Routes.cpp.
#include "tools/game-server/GameServer.h"
#include "tools/game-server/Connection.h"
#include "tools/game-server/RemotePopup.h"

#include "tools/game-server/Players.h"
#include "tools/game-server/Social.h"
#include "tools/game-server/Store.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <set>

namespace gameserver {

namespace fs = std::filesystem;

namespace {

// httplib parses multipart bodies itself and refuses an empty form; the server reads the raw
// body instead (its own parser keeps every byte), so the form's type is moved aside first.
constexpr const char* kFormTypeHeader = "X-Stand-In-Form-Content-Type";

std::string foldSlashes(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out.empty() ? "/" : out;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string addressText(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
    return buf;
}

int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// The process's sockets whose local end is on localPort, found among its open descriptors, each
// handed to visit(fd) until it returns true: that descriptor, or -1.
template <class Visit> int findSocket(int localPort, Visit visit) {
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        int fd = -1;
        try {
            fd = std::stoi(it->path().filename().string());
        } catch (...) { continue; }
        sockaddr_storage local{};
        socklen_t ll = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || portOf(local) != localPort) continue;
        if (visit(fd)) return fd;
    }
    return -1;
}

// The connected ones among them, handed to visit(fd, peer).
template <class Visit> int findConnection(int localPort, Visit visit) {
    return findSocket(localPort, [&visit](int fd) {
        sockaddr_storage peer{};
        socklen_t pl = sizeof peer;
        return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) == 0 && visit(fd, peer);
    });
}

// The connection a request came on. A handler is never told its socket, so it is found by its
// two ends.
int socketOf(const httplib::Request& req) {
    return findConnection(req.local_port, [&req](int, const sockaddr_storage& peer) {
        return portOf(peer) == req.remote_port && addressText(peer) == req.remote_addr;
    });
}

// httplib listens with a backlog of 5: a burst of clients then has its connections dropped and
// retried a second or more later. The listening socket of localPort gets the system's largest.
void widenBacklog(int localPort) {
    findSocket(localPort, [](int fd) {
        int listening = 0;
        socklen_t ol = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &ol) == 0 && listening) ::listen(fd, SOMAXCONN);
        return false;
    });
}

std::string peerOf(const std::string& addr, int port) { return addr + ":" + std::to_string(port); }

// The connections' threads: one per connection being served, started when none is free, up to a
// bound (then connections wait their turn, and a wait longer than the client timeout closes them).
// A fixed small pool let a few slow clients hold every thread; here they only hold their own until
// the watchdog closes them.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t max) : max_(max < 1 ? 1 : max) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < max_) threads_.emplace_back([this] { work(); });
        else ready_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (jobs_.empty()) return; // stopping, and every connection taken has been served
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const size_t max_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// What a logged request weighs in memory, near enough.
size_t weight(const LoggedRequest& r) {
    size_t n = sizeof r + r.method.size() + r.path.size() + r.body.size();
    for (const auto& [k, v] : r.query) n += k.size() + v.size();
    for (const auto& [k, v] : r.fields) n += k.size() + v.size();
    for (const auto& [k, v] : r.headers) n += k.size() + v.size();
    for (const auto& p : r.parts)
        n += sizeof p + p.name.size() + p.content.size() + p.contentType.size() + (p.filename ? p.filename->size() : 0);
    return n;
}

} // namespace

GameServer::GameServer(GameServerConfig config) : config_(std::move(config)) {
    if (config_.basePath.empty() || config_.basePath.front() != '/') config_.basePath.insert(0, "/");
    if (config_.basePath.back() != '/') config_.basePath += '/';
    store_ = std::make_unique<Store>(config_.dataDir);
    players_ = std::make_unique<Players>(*store_, config_.dataDir);
    social_ = std::make_unique<Social>(*store_, *players_, config_.dataDir, config_.uploads);
}

GameServer::~GameServer() { stop(); }

bool GameServer::tls() const { return !config_.certFile.empty() && !config_.keyFile.empty(); }

bool GameServer::start() {
    if (running()) return true;
    server_ = makeBoundedServer(tls() ? config_.certFile : fs::path(), tls() ? config_.keyFile : fs::path(),
                                config_.maxHeadBytes);
    if (!server_->is_valid()) {
        error_ = "the certificate or key can't be used";
        server_.reset();
        return false;
    }
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        headIsIn();
        // The request is the server's own object, handed out as const; only its headers change.
        auto& r = const_cast<httplib::Request&>(req);
        r.headers.erase(kFormTypeHeader);
        std::string type = r.get_header_value("Content-Type");
        if (lower(type).rfind("multipart/form-data", 0) == 0) {
            r.headers.erase("Content-Type");
            r.headers.emplace("Content-Type", "application/octet-stream");
            r.headers.emplace(kFormTypeHeader, type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Bodies are read here rather than by httplib, which bounds sized bodies only: a chunked one
    // grew without end.
    auto withBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        int refusal = 0;
        // Every connection has its own thread, so the bodies held at once have a bound of their own.
        size_t held = 0;
        struct Release {
            GameServer& server;
            size_t& held;
            ~Release() {
                std::lock_guard lock(server.mutex_);
                server.bodiesInFlight_ -= held;
            }
        } release{*this, held};
        // Bytes are counted against the bound before they are held: what a sized body announces
        // is taken at once (its one allocation, instead of growing by doubling), the rest as it comes.
        auto charge = [&](size_t need) {
            if (need <= held) return true;
            std::lock_guard lock(mutex_);
            if (need - held > config_.maxBodiesInFlight - bodiesInFlight_) return false;
            bodiesInFlight_ += need - held;
            held = need;
            return true;
        };
        const std::string length = req.get_header_value("Content-Length");
        if (!length.empty() && length.size() <= 12 && length.find_first_not_of("0123456789") == std::string::npos) {
            const size_t announced = std::min<size_t>(std::stoull(length), config_.maxBody);
            if (charge(announced)) body.reserve(announced);
        }
        bool read = reader([&](const char* data, size_t n) {
            if (n > config_.maxBody - body.size()) {
                refusal = 413;
                return false;
            }
            if (!charge(body.size() + n)) {
                refusal = 503;
                return false;
            }
            body.append(data, n);
            return true;
        });
        if (!read) {
            if (!refusal) refusal = res.status == 413 ? 413 : 400;
            res.status = refusal;
            res.set_header("Connection", "close"); // the rest of the body is never read
            const char* why = refusal == 413 ? "body too long" : refusal == 503 ? "busy" : "body not read";
            res.set_content(std::string(R"({"result":false,"reason":")") + why + "\"}", "application/json");
            return;
        }
        handle(req, std::move(body), res);
    };
    server_->Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, std::string(req.body), res); });
    server_->Post(".*", withBody);
    server_->Put(".*", withBody);
    server_->Patch(".*", withBody);
    server_->Delete(".*", withBody);
    server_->set_tcp_nodelay(true); // answers go out as soon as written, not after a delayed ack
    server_->set_keep_alive_timeout(2);
    server_->set_payload_max_length(config_.maxBody);
    const size_t connections = config_.maxConnections;
    server_->new_task_queue = [connections] { return new ConnectionThreads(connections); };

    if (config_.port > 0) port_ = server_->bind_to_port(config_.host, config_.port) ? config_.port : -1;
    else port_ = server_->bind_to_any_port(config_.host);
    if (port_ <= 0) {
        error_ = "can't listen on " + config_.host + ":" + std::to_string(config_.port);
        server_.reset();
        port_ = 0;
        return false;
    }
    widenBacklog(port_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] {
        // A client that leaves mid-answer must not end the process: the worker threads
        // inherit this mask, and a write to a closed socket only fails.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        server_->listen_after_bind();
    });
    // stop() only reaches a server whose accept loop has begun.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watchdog_ = std::thread([this] { watch(); });
    return true;
}

void GameServer::watch() {
    using Clock = std::chrono::steady_clock;
    const auto timeout = std::chrono::milliseconds(std::max(1, config_.clientTimeoutMs));
    const int tick = std::clamp(config_.clientTimeoutMs / 4, 5, 250);
    std::map<ino_t, Clock::time_point> opened; // connections by socket inode, since first seen
    while (pause(tick)) {
        const auto now = Clock::now();
        std::set<ino_t> open;
        std::set<std::string> peers;
        findConnection(port_, [&](int fd, const sockaddr_storage& peer) {
            struct stat st {};
            if (::fstat(fd, &st) != 0) return false;
            open.insert(st.st_ino);
            auto since = opened.emplace(st.st_ino, now).first->second;
            std::string who = peerOf(addressText(peer), portOf(peer));
            peers.insert(who);
            std::lock_guard lock(mutex_);
            if (answering_.count(who)) return false; // its request is in, however long the answer takes
            auto last = answered_.find(who);
            if (last != answered_.end()) since = std::max(since, last->second);
            if (now - since > timeout) ::shutdown(fd, SHUT_RDWR);
            return false;
        });
        std::erase_if(opened, [&](const auto& e) { return !open.count(e.first); });
        std::lock_guard lock(mutex_);
        std::erase_if(answered_, [&](const auto& e) { return !peers.count(e.first); });
    }
}

void GameServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Idle keep-alive connections would hold the workers until their timeout: end them now.
    if (server_ && port_ > 0) {
        findConnection(port_, [](int fd, const sockaddr_storage&) {
            ::shutdown(fd, SHUT_RDWR);
            return false;
        });
    }
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    if (watchdog_.joinable()) watchdog_.join();
    server_.reset();
}

std::string GameServer::address() const { return config_.host + ":" + std::to_string(port_); }

std::string GameServer::baseUrl() const {
    return std::string(tls() ? "https://" : "http://") + address() + config_.basePath;
}

std::string GameServer::url(const std::string& path) const {
    return baseUrl() + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

std::string GameServer::key(const std::string& path) const {
    return foldSlashes(path.rfind('/', 0) == 0 ? path : config_.basePath + path);
}

void GameServer::script(const std::string& path, Script s) {
    std::lock_guard lock(mutex_);
    scripts_[key(path)].push_back(std::move(s));
}

void GameServer::clearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

std::optional<Script> GameServer::takeScript(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(path);
    if (it == scripts_.end() || it->second.empty()) return std::nullopt;
    Script s = it->second.front();
    if (s.times > 0 && --it->second.front().times == 0) it->second.pop_front();
    return s;
}

size_t GameServer::count(const std::string& path) const {
    std::string k = key(path);
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& r : log_) n += r.path == k;
    return n;
}

std::vector<LoggedRequest> GameServer::requests(const std::string& path) const {
    std::string k = key(path);
    std::lock_guard lock(mutex_);
    std::vector<LoggedRequest> out;
    for (const auto& r : log_)
        if (r.path == k) out.push_back(r);
    return out;
}

std::vector<LoggedRequest> GameServer::allRequests() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void GameServer::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
    logBytes_ = 0;
}

size_t GameServer::logBytes() const {
    std::lock_guard lock(mutex_);
    return logBytes_;
}

void GameServer::log(const LoggedRequest& request) {
    // Long bodies and parts are kept by their beginning only, so the log's weight stays bounded
    // however much a client sends; the copy takes no more than that beginning.
    auto head = [this](const std::string& text, bool& cut) {
        cut = text.size() > config_.logBodyBytes || cut;
        return text.substr(0, config_.logBodyBytes);
    };
    LoggedRequest in;
    in.method = request.method;
    in.path = request.path;
    in.query = request.query;
    in.multipart = request.multipart;
    in.formValid = request.formValid;
    in.headers = request.headers;
    in.bodySize = request.bodySize;
    in.cut = request.body.size() < request.bodySize;
    in.body = head(request.body, in.cut);
    for (const auto& [k, v] : request.fields) in.fields[k] = head(v, in.cut);
    for (const auto& p : request.parts)
        in.parts.push_back({p.name, p.filename, p.contentType, head(p.content, in.cut)});
    const size_t bytes = weight(in);
    std::lock_guard lock(mutex_);
    in.seq = ++seq_;
    log_.push_back(std::move(in));
    logBytes_ += bytes;
    while (!log_.empty() && (log_.size() > config_.logMaxRequests || logBytes_ > config_.logMaxBytes)) {
        logBytes_ -= weight(log_.front());
        log_.pop_front();
    }
}

bool GameServer::pause(int ms) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void GameServer::drop(const httplib::Request& req) {
    int fd = socketOf(req);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void GameServer::hold(const httplib::Request& req) {
    int fd = socketOf(req);
    while (pause(20)) {
        if (fd < 0) continue;
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break; // the client left
    }
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void GameServer::handle(const httplib::Request& req, std::string body, httplib::Response& res) {
    // The whole request is in: the watchdog leaves this connection alone until it is answered.
    const std::string who = peerOf(req.remote_addr, req.remote_port);
    {
        std::lock_guard lock(mutex_);
        ++answering_[who];
    }
    struct Answered {
        GameServer& server;
        const std::string& who;
        ~Answered() {
            std::lock_guard lock(server.mutex_);
            if (--server.answering_[who] <= 0) server.answering_.erase(who);
            server.answered_[who] = std::chrono::steady_clock::now();
        }
    } answered{*this, who};

    LoggedRequest in;
    in.method = req.method;
    in.path = foldSlashes(req.path);
    in.bodySize = body.size();
    for (const auto& [k, v] : req.headers) {
        if (k == kFormTypeHeader) continue;
        std::string name = lower(k);
        auto& slot = in.headers[name];
        slot = slot.empty() ? v : slot + ", " + v;
    }
    std::string formType = req.get_header_value(kFormTypeHeader);
    if (!formType.empty()) in.headers["content-type"] = formType;
    size_t q = req.target.find('?');
    if (q != std::string::npos) in.query = parseUrlEncoded(req.target.substr(q + 1));
    if (!formType.empty()) {
        in.multipart = true;
        auto boundary = multipartBoundary(formType);
        auto parts = boundary ? parseMultipart(body, *boundary) : std::nullopt;
        in.formValid = parts.has_value();
        if (parts) {
            in.parts = std::move(*parts);
            for (const auto& p : in.parts)
                if (!p.filename) in.fields[p.name] = p.content;
        }
    } else if (lower(req.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0) {
        in.fields = parseUrlEncoded(body);
    }
    // The raw body is done with once its form is read: only its beginning stays, for the log.
    in.body = body.substr(0, config_.logBodyBytes);
    std::string().swap(body);
    log(in);
    if (auto s = takeScript(in.path)) {
        if (s->delayMs > 0 && !pause(s->delayMs)) return drop(req);
        if (s->drop) return drop(req);
        if (s->hold) return hold(req);
        if (s->body) {
            res.status = s->status;
            res.set_content(*s->body, s->contentType);
            return;
        }
        store_->transaction([&] { route(in.path, in, res); });
        res.status = s->status;
        return;
    }
    // One transaction a request: what it changes is kept whole or not at all.
    store_->transaction([&] { route(in.path, in, res); });
    addRemotePopup(in.path, res);
}

void GameServer::addRemotePopup(const std::string& path, httplib::Response& res) {
    const std::string& base = config_.basePath;
    if (path.compare(0, base.size(), base) != 0) return;
    const std::string rel = path.substr(base.size());
    if (rel != "remote_popup.php" && res.status != 200) return;
    const auto file = readRemotePopup(config_.dataDir);
    if (!file) return;
    if (rel == "remote_popup.php") {
        res.status = 200;
        res.set_content(file->popup.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        "application/json; charset=utf-8");
        return;
    }
    if (!remotePopupApplies(*file, rel) || res.get_header_value("Content-Type").find("json") == std::string::npos)
        return;
    res.set_content(withRemotePopup(res.body, url("remote_popup.php")), "application/json; charset=utf-8");
}

} // namespace gameserver
