// The server's machinery: binding, the request log, scripted answers, dropped and held
// connections. The game's own answers are in Routes.cpp.
#include "tools/game-server/GameServer.h"

#include "tools/game-server/Players.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>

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
    if (a.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
    return buf;
}

int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// The process's connected sockets whose local end is on localPort, found among its open
// descriptors, each handed to visit(fd, peer) until it returns true: that descriptor, or -1.
template <class Visit>
int findConnection(int localPort, Visit visit) {
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        int fd = -1;
        try {
            fd = std::stoi(it->path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
        if (portOf(local) != localPort) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (visit(fd, peer)) return fd;
    }
    return -1;
}

// The connection a request came on. A handler is never told its socket, so it is found by its
// two ends.
int socketOf(const httplib::Request& req) {
    return findConnection(req.local_port, [&req](int, const sockaddr_storage& peer) {
        return portOf(peer) == req.remote_port && addressText(peer) == req.remote_addr;
    });
}

} // namespace

GameServer::GameServer(GameServerConfig config) : config_(std::move(config)) {
    if (config_.basePath.empty() || config_.basePath.front() != '/') config_.basePath.insert(0, "/");
    if (config_.basePath.back() != '/') config_.basePath += '/';
    players_ = std::make_unique<Players>(config_.dataDir);
}

GameServer::~GameServer() { stop(); }

bool GameServer::tls() const { return !config_.certFile.empty() && !config_.keyFile.empty(); }

bool GameServer::start() {
    if (running()) return true;
    if (tls()) {
        server_ = std::make_unique<httplib::SSLServer>(config_.certFile.c_str(), config_.keyFile.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) {
        error_ = "the certificate or key can't be used";
        server_.reset();
        return false;
    }
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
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
    auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_->Get(".*", h);
    server_->Post(".*", h);
    server_->Put(".*", h);
    server_->Patch(".*", h);
    server_->Delete(".*", h);
    server_->set_tcp_nodelay(true); // answers go out as soon as written, not after a delayed ack
    server_->set_keep_alive_timeout(2);
    server_->set_payload_max_length(16u << 20);

    if (config_.port > 0)
        port_ = server_->bind_to_port(config_.host, config_.port) ? config_.port : -1;
    else
        port_ = server_->bind_to_any_port(config_.host);
    if (port_ <= 0) {
        error_ = "can't listen on " + config_.host + ":" + std::to_string(config_.port);
        server_.reset();
        port_ = 0;
        return false;
    }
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
    return true;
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
    return log_;
}

void GameServer::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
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

void GameServer::handle(const httplib::Request& req, httplib::Response& res) {
    LoggedRequest in;
    in.method = req.method;
    in.path = foldSlashes(req.path);
    in.body = req.body;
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
        auto parts = boundary ? parseMultipart(req.body, *boundary) : std::nullopt;
        in.formValid = parts.has_value();
        if (parts) {
            in.parts = *parts;
            for (const auto& p : in.parts)
                if (!p.filename) in.fields[p.name] = p.content;
        }
    } else if (lower(req.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0) {
        in.fields = parseUrlEncoded(req.body);
    }
    {
        std::lock_guard lock(mutex_);
        in.seq = ++seq_;
        log_.push_back(in);
    }

    if (auto s = takeScript(in.path)) {
        if (s->delayMs > 0 && !pause(s->delayMs)) return drop(req);
        if (s->drop) return drop(req);
        if (s->hold) return hold(req);
        if (s->body) {
            res.status = s->status;
            res.set_content(*s->body, s->contentType);
            return;
        }
        route(in.path, in, res);
        res.status = s->status;
        return;
    }
    route(in.path, in, res);
}

} // namespace gameserver
