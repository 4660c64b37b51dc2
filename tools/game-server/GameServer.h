// The stand-in game server: a real HTTP (or HTTPS) server on loopback that answers every path the
// game uses under its base path, keeps its players in the data folder, and can be scripted per
// path (status, body, delay, a dropped or held connection). It logs the requests it receives,
// with their form fields, so tests can check what the game sent; the log keeps the latest ones
// within a count and a byte bound. Its threads are its own: one per open connection up to a
// bound, and a watchdog that closes the connections of clients too slow to send a request.
#pragma once

#include "tools/game-server/FormData.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace gameserver {

class Players;
class Social;
class Store;

// Uploaded voices and pictures kept at once; past either bound the oldest are dropped.
struct UploadBounds {
    size_t count = 200;
    size_t bytes = 256u << 20;
};

struct GameServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;                  // 0: any free port
    std::filesystem::path dataDir; // where the store's file lives (Store.h); empty: all in memory
    std::string basePath = "/side/pawstack/";
    std::filesystem::path certFile; // both set: serve https with this certificate (PEM)
    std::filesystem::path keyFile;
    size_t maxBody = 16u << 20;            // a longer body, sized or chunked, is refused with 413
    int clientTimeoutMs = 5000;            // to send a whole request, from connecting or the last answer
    size_t maxHeadBytes = 64u << 10;       // a request's line and headers; a longer head is refused (400)
    size_t maxConnections = 64;            // served at once, each on its own thread; later ones wait
    size_t maxBodiesInFlight = 128u << 20; // body bytes held at once; past it a body is refused (503)
    size_t logMaxRequests = 4096;          // the log keeps the latest requests within both bounds
    size_t logMaxBytes = 8u << 20;
    size_t logBodyBytes = 256u << 10; // of each body (and each part) kept in the log
    UploadBounds uploads;
};

// A scripted answer for one path. Scripts of a path queue up; each answers `times` requests
// (0 or less: every request from then on), then the next one takes over, and with none left the
// path gives its own answer again. Made with the helpers below:
//   server.script("user/init.php", Script::withStatus(500).forTimes(9));
//   server.script("ads/init.php", Script::reply(200, "{}").afterMs(300));
//   server.script("x.php", Script::dropped().always());
struct Script {
    int status = 200;
    std::optional<std::string> body; // none: the path's own answer, sent with `status`
    std::string contentType = "application/json";
    int delayMs = 0;   // real milliseconds before answering (or dropping)
    bool drop = false; // close the connection without any answer
    bool hold = false; // never answer; let go when the client leaves or at stop()
    int times = 1;

    static Script reply(int status, std::string body, std::string contentType = "application/json") {
        Script s;
        s.status = status;
        s.body = std::move(body);
        s.contentType = std::move(contentType);
        return s;
    }
    static Script withStatus(int status) { // the path's own answer with another status
        Script s;
        s.status = status;
        return s;
    }
    static Script dropped() {
        Script s;
        s.drop = true;
        return s;
    }
    static Script held() {
        Script s;
        s.hold = true;
        return s;
    }
    Script& forTimes(int n) {
        times = n;
        return *this;
    }
    Script& always() {
        times = 0;
        return *this;
    }
    Script& afterMs(int ms) {
        delayMs = ms;
        return *this;
    }
};

// One request as the server received it.
struct LoggedRequest {
    uint64_t seq = 0; // 1, 2, ... in order of arrival
    std::string method;
    std::string path; // without the query; runs of '/' folded into one
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> fields;  // form fields of the body (multipart or urlencoded)
    std::vector<FormPart> parts;                // the multipart parts in order, files included
    bool multipart = false;                     // the body was sent as multipart/form-data
    bool formValid = true;                      // false: a multipart body that did not parse
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;                           // the raw body, its first logBodyBytes when longer
    size_t bodySize = 0;                        // bytes the body had
    bool cut = false;                           // the body or a part was longer than the log keeps
};

class GameServer {
public:
    // Opens the data folder's store; throws StoreError (Store.h) when it can't be opened.
    explicit GameServer(GameServerConfig config = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds and starts serving; false when the address can't be had (see error()).
    bool start();
    void stop();
    bool running() const { return thread_.joinable(); }
    const std::string& error() const { return error_; }

    int port() const { return port_; }
    std::string address() const;                    // "127.0.0.1:PORT", the game's server_host
    std::string baseUrl() const;                    // "http://127.0.0.1:PORT/side/pawstack/"
    std::string url(const std::string& path) const; // baseUrl() + a relative path
    bool tls() const;

    // Paths are relative to the base path ("user/init.php") or absolute ("/elsewhere").
    void script(const std::string& path, Script s);
    void clearScripts();

    size_t count(const std::string& path) const;
    std::vector<LoggedRequest> requests(const std::string& path) const;
    std::vector<LoggedRequest> allRequests() const;
    void clearLog();
    size_t logBytes() const; // what the kept requests weigh, bodies and fields included

    Players& players() { return *players_; }
    Social& social() { return *social_; }

private:
    void handle(const httplib::Request& req, std::string body, httplib::Response& res);
    void log(const LoggedRequest& in);
    void watch(); // the slow-client watchdog's loop, until stop()
    void route(const std::string& path, const LoggedRequest& in, httplib::Response& res);
    // The data folder's "remote_popup.json" (RemotePopup.h) on the answer just routed.
    void addRemotePopup(const std::string& path, httplib::Response& res);
    std::string key(const std::string& path) const;
    std::optional<Script> takeScript(const std::string& path);
    // Waits up to ms, or until stop(); false when stopping.
    bool pause(int ms);
    void drop(const httplib::Request& req);
    void hold(const httplib::Request& req);
    std::string picture(const std::string& name); // drawn once per name, the latest few kept

    GameServerConfig config_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Players> players_;
    std::unique_ptr<Social> social_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::string error_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, std::deque<Script>> scripts_;
    std::deque<LoggedRequest> log_;
    size_t logBytes_ = 0;
    uint64_t seq_ = 0;
    size_t bodiesInFlight_ = 0;

    // Peers ("addr:port") whose request is being answered, and when each last had an answer.
    std::map<std::string, int> answering_;
    std::map<std::string, std::chrono::steady_clock::time_point> answered_;
    std::thread watchdog_;

    std::mutex pictureMutex_; // the encoders are not safe to run twice at once
    // Names in order of use, latest first, and their bytes: a bound, since names come from clients.
    std::list<std::string> pictureOrder_;
    std::map<std::string, std::pair<std::string, std::list<std::string>::iterator>> pictures_;
};

} // namespace gameserver
