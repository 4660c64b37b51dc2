/*
 * Drives the game server over loopback HTTP and then compares what the client got with what the
 * server recorded. The fixture's restart() builds a server from its config on one temporary data
 * folder, so a changed setting takes effect only after another restart(), while the stored players
 * stay. Ordinary requests go through post(), postJson() and get(); torn, endless or trickled ones
 * go through a plain socket. The server's side is then read from its request log, players and
 * social store. The certificate and form parsing tests call their functions directly, and the last
 * test runs the server as a child process so that it can be killed.
 */
#include "tools/game-server/Certificate.h"
#include "tools/game-server/Digest.h"
#include "tools/game-server/FormData.h"
#include "tools/game-server/GameServer.h"
#include "tools/game-server/Players.h"
#include "tools/game-server/Social.h"
#include "tools/game-server/Wav.h"

#include "support/HttpWait.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <set>
#include <string_view>

namespace {

using json = nlohmann::json;
using gameserver::Script;
using testsupport::FormFields;
using testsupport::statusOf;

// A client on a plain socket, for what the game's HTTP client never does: send a request in
// pieces, stop halfway, or send a chunked body. Waits are bounded rounds of poll, never sleeps.
struct RawClient {
    // A negative descriptor means there is nothing to close, which is what the destructor checks.
    int fd = -1;
    explicit RawClient(int port) : fd(testsupport::connectLoopback(port)) {}
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    // The descriptor has one owner: a copy would close it a second time, perhaps after the number
    // was given to another socket. This is why the tests keep their clients in vectors of
    // unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends everything or returns false. One ::send may take only part of the bytes, so the loop
    // drops what was taken and goes on. MSG_NOSIGNAL turns a write to a closed connection into an
    // error return; without it SIGPIPE would end the whole test program, and several tests expect
    // the server to close while they are still sending.
    bool send(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // What came until the server closed the connection; nothing more once `rounds` waits of
    // `ms` passed without it closing (then closed() is false).
    std::string readToClose(int rounds = 3000, int ms = 10) {
        std::string got;
        char buf[65536];
        // A round is used up by a read as well as by an idle wait. With the defaults, idle waiting
        // ends after 3000 rounds of 10 ms, about 30 seconds, so a server that never closes makes a
        // test fail instead of hang.
        for (int i = 0; i < rounds; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative result a reset; both count as closed by the
            // server, and the bytes that came before are still returned.
            if (n <= 0) {
                closedByServer = true;
                break;
            }
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // True when the server has closed the connection, waiting at most one poll of `ms`.
    bool closedNow(int ms = 0) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char c;
        // MSG_PEEK leaves a waiting byte in place for a later readToClose(), and MSG_DONTWAIT
        // keeps the call from blocking. While unread bytes are waiting the peek succeeds, and the
        // result is then the flag as it was set before.
        ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n <= 0) closedByServer = true;
        return closedByServer;
    }
    // Set once and never cleared, so a test can go over many clients later and ask which of them
    // were cut without touching their sockets again.
    bool closedByServer = false;
};

// A request as raw bytes, for a RawClient.
std::string rawRequest(const engine::HttpRequest& req, const std::string& target, bool close = true) {
    // Takes the request line from `target` and ignores req.url, which is why callers may build the
    // form with an empty address. Content-Length is worked out here from the body, so the headers
    // passed in must not bring their own. "Connection: close" makes the server end the connection
    // after its answer; without it readToClose() would wait out its rounds.
    std::string out = req.method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [k, v] : req.headers) out += k + ": " + v + "\r\n";
    out += "Content-Length: " + std::to_string(req.body.size()) + "\r\n";
    if (close) out += "Connection: close\r\n";
    return out + "\r\n" + req.body;
}

// Gives the permission bits alone, without the file type. A file that cannot be examined gives 0,
// so a missing file fails a comparison with 0600 or 0644 instead of passing unnoticed.
mode_t modeOf(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// One server, one client and one data folder for each test. Members are destroyed in reverse
// order, so the client goes first, then the server, and the folder last, when nothing writes into
// it any more.
struct ServerFixture : ::testing::Test {
    testsupport::TempDir dir{"server"};
    std::unique_ptr<gameserver::GameServer> server;
    engine::Http http;
    gameserver::GameServerConfig config; // what restart() starts with, the data folder aside

    void SetUp() override { restart(); }
    void restart() {
        // The old server has to be gone before the new one opens the same folder. Assigning the
        // new pointer alone would construct the second server while the first still lived.
        server.reset();
        gameserver::GameServerConfig c = config;
        c.dataDir = dir / "data";
        server = std::make_unique<gameserver::GameServer>(c);
        // A failed ASSERT returns from this function only. From SetUp() that keeps the test body
        // from running, but a test that calls restart() itself goes on after the failure.
        ASSERT_TRUE(server->start()) << server->error();
    }
    engine::HttpResponse post(const std::string& path, const FormFields& fields) {
        return testsupport::fetch(http, testsupport::formPost(server->url(path), fields));
    }
    // The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. Parsing without exceptions turns a malformed body into a discarded value, for which
    // is_object() and contains() are false, so the caller's own checks fail instead of an
    // exception ending the test.
    json postJson(const std::string& path, const FormFields& fields) {
        engine::HttpResponse r = post(path, fields);
        EXPECT_EQ(r.status, 200) << path;
        return json::parse(r.body, nullptr, false);
    }
    engine::HttpResponse get(const std::string& path) {
        engine::HttpRequest req;
        req.url = server->url(path);
        return testsupport::fetch(http, req);
    }
    // Sends the same device fields at every call, so any difference between two registered
    // identities comes from the server and not from the input.
    json registerPlayer() {
        return postJson("user/register.php", {{"app_ver", "1"},
                                              {"platform", "Android"},
                                              {"model", "Pixel"},
                                              {"platform_ver", "14"},
                                              {"__device_id", "dev-1"}});
    }
};

TEST_F(ServerFixture, RegisterThenInitWithTheSamePair) {
    json reg = registerPlayer();
    ASSERT_TRUE(reg.is_object());
    EXPECT_EQ(reg["result"], "success");
    EXPECT_TRUE(reg["type"].is_string());
    const json& p = reg["profile"];
    ASSERT_TRUE(p["uid"].is_string() && p["token"].is_string());
    EXPECT_GE(p["token"].get<std::string>().size(), 32u);

    std::string uid = p["uid"], token = p["token"];
    json ok = postJson("user/init.php", {{"uid", uid}, {"token", token}, {"device_id", "dev-1"}});
    EXPECT_EQ(ok["result"], "success");
    EXPECT_EQ(ok["profile"]["uid"], uid);
    EXPECT_EQ(ok["profile"]["token"], token);

    // Two registrations never share an identity.
    json again = registerPlayer();
    EXPECT_NE(again["profile"]["uid"], uid);
    EXPECT_NE(again["profile"]["token"], token);

    // Three ways to be wrong: a real uid with a wrong token, an unknown uid with a real token, and
    // a real uid with an empty token.
    for (auto [u, t] : {std::pair{uid, std::string("wrong")}, {std::string("nobody"), token}, {uid, std::string()}}) {
        SCOPED_TRACE(u + "/" + t);
        json bad = postJson("user/init.php", {{"uid", u}, {"token", t}});
        // The default is true, so an answer that leaves "result" out fails here: a refusal has to
        // say false outright.
        EXPECT_FALSE(bad.value("result", true));
        EXPECT_FALSE(bad.contains("profile"));
    }
}

TEST_F(ServerFixture, PlayersSurviveARestartAndTheStoreHoldsNoToken) {
    json reg = registerPlayer();
    std::string uid = reg["profile"]["uid"], token = reg["profile"]["token"];
    restart();
    json ok = postJson("user/init.php", {{"uid", uid}, {"token", token}});
    EXPECT_EQ(ok["result"], "success");

    // The store's file and its journal, owner-only, hold the player but never the token.
    const std::string file = dir.read("data/game-server.sqlite") + dir.read("data/game-server.sqlite-wal");
    // Finding the uid first proves that the text read is the store that holds this player. Without
    // it, the absence of the token would also hold for two empty strings. Both files are read
    // because SQLite's write-ahead log can hold rows that have not yet reached the main file.
    EXPECT_NE(file.find(uid), std::string::npos);
    EXPECT_EQ(file.find(token), std::string::npos);
    for (const char* name : {"data/game-server.sqlite", "data/game-server.sqlite-wal"})
        EXPECT_EQ(modeOf(dir / name), 0600u) << name;
}

TEST_F(ServerFixture, UnreadablePlayersFileIsKeptAside) {
    server.reset();
    // Written while no server runs, so that the next start is what meets the torn file.
    dir.write("data/players.json", "{torn");
    restart();
    EXPECT_EQ(server->players().size(), 0u);
    // rfind with position 0 is a starts-with test; the rest of the name is left open. The torn
    // content must still be readable under that name, and the server must go on with an empty set
    // of players that accepts new ones.
    EXPECT_EQ(server->players().keptAside().rfind("players.json.corrupt-", 0), 0u);
    EXPECT_EQ(dir.read("data/" + server->players().keptAside()), "{torn");
    registerPlayer();
    EXPECT_EQ(server->players().size(), 1u);
}

TEST_F(ServerFixture, TheAdTableInTheDataFolderDecidesTheRouting) {
    // By default: what a free game shows, and nothing over the play field or the icon row.
    std::map<std::string, std::string> routed;
    const json table = postJson("ads/init.php", {{"platform", "Android"}});
    for (const json& e : table["ads"]) routed[e["type"]] = e["service"];
    EXPECT_EQ(routed, (std::map<std::string, std::string>{{"footer", "admob"},
                                                          {"footer_idol", "nend"},
                                                          {"footer_shop", "nend"},
                                                          {"footer_status", "nend"},
                                                          {"interstitial", "chartboost"},
                                                          {"rewardedVideo", "chartboost"},
                                                          {"wall", "chartboost"}}));
    // Written under a running server with no restart after it: the next answer already follows the
    // file, so the table is read again for requests. The first address is relative and the second
    // absolute, to show that only the relative one is completed with the server's own.
    dir.write("data/ads_table.json",
              R"({"ads":[{"type":"footer","service":"nend","url":"ads/banner.php?slot=footer"},
                         {"type":"zunabi","service":"vorel","url":"http://example.invalid/z"}],
                  "hidden_wall":true})");
    json ads = postJson("ads/init.php", {{"platform", "Android"}});
    ASSERT_EQ(ads["ads"].size(), 2u);
    EXPECT_EQ(ads["ads"][0]["url"], server->url("ads/banner.php?slot=footer")) << "under the base path";
    EXPECT_EQ(ads["ads"][1]["url"], "http://example.invalid/z");
    EXPECT_EQ(ads["hidden_wall"], true);
    EXPECT_TRUE(ads["share"].is_object()) << "what the table leaves out stays as it was";
    // A table that cannot be parsed brings back the built-in one, not the last good one: the first
    // entry is the default footer again, where the file before had named another service for it.
    dir.write("data/ads_table.json", "[not a table");
    EXPECT_EQ(postJson("ads/init.php", {})["ads"][0]["service"], "admob");
}

TEST_F(ServerFixture, EveryGamePathAnswersWellFormed) {
    json reg = registerPlayer();
    std::string uid = reg["profile"]["uid"], token = reg["profile"]["token"];

    json ads =
        postJson("ads/init.php",
                 {{"platform", "Android"}, {"language", "ja"}, {"height", "1136"}, {"ver", "1"}, {"login_num", "7"}});
    ASSERT_TRUE(ads["ads"].is_array());
    ASSERT_FALSE(ads["ads"].empty());
    for (const json& e : ads["ads"]) {
        SCOPED_TRACE(e.dump());
        EXPECT_TRUE(e["type"].is_string());
        std::string service = e["service"];
        if (service == "admob" || service == "chartboost") {
            EXPECT_FALSE(e.contains("url")) << "the fakes of the outside networks need no page";
        } else {
            // Web-view and own-network slots show the stand-in's own pages.
            EXPECT_TRUE(service == "nend" || service == "vorel") << service;
            ASSERT_TRUE(e["url"].is_string());
            EXPECT_EQ(e["url"].get<std::string>().rfind(server->url("ads/"), 0), 0u);
        }
    }
    EXPECT_TRUE(ads["hidden_wall"].is_boolean());
    EXPECT_FALSE(ads["hidden_wall"].get<bool>());
    // Dumped without escaping non-ASCII characters, so the search runs over the templates' text as
    // it is.
    std::string templates = ads["share"].dump(-1, ' ', false);
    // Only "@score" is filled by every caller of the game: a cat's name or rarity never comes.
    for (const char* ph : {"@name", "@rarity"}) EXPECT_EQ(templates.find(ph), std::string::npos) << ph;
    for (const char* type : {"game", "chara_open", "chara", "status"})
        EXPECT_NE(ads["share"][type].dump().find("@score"), std::string::npos) << type;
    for (const char* type : {"game", "chara_open", "chara", "status"})
        EXPECT_TRUE(ads["share"][type]["comment"].is_string() || ads["share"][type]["comment"].is_array()) << type;

    // Without an id the server hands one out; the second call sends that id back and must get the
    // same one.
    json first = postJson("notification/init.php", {{"platform", "Android"}, {"language", "ja"}, {"app_ver", "1"}});
    ASSERT_TRUE(first["id"].is_string());
    EXPECT_TRUE(first["tags"].is_object());
    json known = postJson("notification/init.php", {{"platform", "Android"}, {"id", first["id"]}});
    EXPECT_EQ(known["id"], first["id"]);

    json reward = postJson("store/reward.php", {{"uid", uid}, {"token", token}, {"platform", "Android"}});
    for (const char* k : {"id", "url", "image", "name", "price"}) EXPECT_TRUE(reward["reward"].contains(k)) << k;
    std::string image = reward["reward"]["image"];
    // The picture's address is absolute while get() adds the base itself, so the base is cut off
    // the front first.
    engine::HttpResponse icon = get(image.substr(server->baseUrl().size()));
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.body.substr(0, 4), "\x89PNG");

    json posted = postJson("ranking/post_score.php", {{"uid", uid}, {"token", token}, {"score", "50000"}});
    EXPECT_EQ(posted["result"], "success");
    // The wrong token comes with a score that would lead the board. Had it been stored, the player
    // would stand first and the checks below for rank 2 and 50000 would fail.
    json refused = postJson("ranking/post_score.php", {{"uid", uid}, {"token", "x"}, {"score", "1e9"}});
    EXPECT_NE(refused["result"], "success");
    json board = postJson("ranking/ranking.php", {{"uid", uid}, {"token", token}});
    ASSERT_TRUE(board["ranking"].is_array());
    int place = 0;
    for (const json& row : board["ranking"]) {
        // The places must count 1, 2, 3 and so on in the order of the rows, without gaps or
        // repeats.
        EXPECT_EQ(row["ranking"], ++place);
        EXPECT_TRUE(row["username"].is_string());
        EXPECT_TRUE(row["score"].is_number());
    }
    // 120000 of the first rival is ahead, 45000 behind.
    EXPECT_EQ(board["rank"], 2);
    // Index 1 is the second row: 120000, then the player's 50000, then 45000.
    EXPECT_EQ(board["ranking"][1]["score"], 50000.0);
}

TEST_F(ServerFixture, PagesAndPictures) {
    engine::HttpResponse store = get("store.php");
    EXPECT_EQ(store.status, 200);
    EXPECT_NE(store.body.find("<html"), std::string::npos);
    // The game writes "/store.php" after a base that ends with "/".
    engine::HttpRequest doubled;
    doubled.url = server->baseUrl() + "/store.php";
    EXPECT_EQ(testsupport::fetch(http, doubled).status, 200);

    // The LINE page shows the message as text, never as markup.
    engine::HttpResponse line = get("line.php?line_message=%3Cscript%3E%E3%81%AD%E3%81%93");
    EXPECT_EQ(line.status, 200);
    // The message arrives percent-encoded and has to leave in two forms. The visible text is
    // decoded and then escaped for HTML, while the link keeps the percent-encoding, so neither
    // place carries a raw tag.
    EXPECT_EQ(line.body.find("<script>"), std::string::npos);
    EXPECT_NE(line.body.find("&lt;script&gt;ねこ"), std::string::npos);
    EXPECT_NE(line.body.find("line://msg/text/%3Cscript%3E%E3%81%AD%E3%81%93"), std::string::npos);

    engine::HttpResponse review = get("images/review.jpg");
    EXPECT_EQ(review.status, 200);
    EXPECT_EQ(review.body.substr(0, 3), "\xFF\xD8\xFF"); // a JPEG
    doubled.url = server->baseUrl() + "/images/review.jpg";
    EXPECT_EQ(testsupport::fetch(http, doubled).body, review.body);

    EXPECT_EQ(get("images/../players.json").status, 404);
    EXPECT_EQ(get("nothing.php").status, 404);
}

TEST_F(ServerFixture, LogsFormFieldsQueryAndRawBody) {
    // The line break inside "note" must survive, since only a CRLF followed by the delimiter ends
    // a part. A field with an empty value must still be logged as a field.
    post("user/register.php", {{"platform", "iPhone OS"}, {"note", "two\r\nlines"}, {"empty", ""}});
    auto seen = server->requests("user/register.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].multipart);
    EXPECT_TRUE(seen[0].formValid);
    EXPECT_EQ(seen[0].fields,
              (std::map<std::string, std::string>{{"empty", ""}, {"note", "two\r\nlines"}, {"platform", "iPhone OS"}}));
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].headers["content-type"], "multipart/form-data; boundary=test-boundary-7578");

    engine::HttpRequest urlencoded;
    urlencoded.method = "POST";
    urlencoded.url = server->url("ads/init.php?from=query");
    // Pairs have to be split before they are decoded: "a+b%26c" becomes "a b&c". Decoding first
    // would turn %26 into a separator, cutting the note to "a b" and making a field "c" out of the
    // rest.
    urlencoded.body = "platform=Android&language=ja&note=a+b%26c";
    urlencoded.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    testsupport::fetch(http, urlencoded);
    auto ads = server->requests("ads/init.php");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].fields.at("note"), "a b&c");
    // Query parameters are logged apart from the form fields, so the same name in both would not
    // collide.
    EXPECT_EQ(ads[0].query.at("from"), "query");
    EXPECT_EQ(ads[0].body, urlencoded.body);

    // An empty form is a form; a torn one is refused with 400 and logged as such.
    engine::HttpRequest empty = testsupport::formPost(server->url("notification/init.php"), {});
    EXPECT_EQ(testsupport::fetch(http, empty).status, 200);
    engine::HttpRequest torn = testsupport::formPost(server->url("notification/init.php"), {{"a", "1"}});
    // Ten bytes off the end leave the closing delimiter unfinished, so the form can no longer be
    // told to be complete.
    torn.body.resize(torn.body.size() - 10);
    EXPECT_EQ(testsupport::fetch(http, torn).status, 400);
    auto notes = server->requests("notification/init.php");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].formValid);
    EXPECT_TRUE(notes[0].fields.empty());
    EXPECT_FALSE(notes[1].formValid);
    // Numbers follow each other across the good and the refused request: a form answered with 400
    // takes its place in the log like any other.
    EXPECT_EQ(notes[0].seq + 1, notes[1].seq);
}

TEST_F(ServerFixture, ScriptsQueueUpPerPathThenTheOwnAnswerReturns) {
    // Scripts of one path are used up in the order they were added. The four requests below meet
    // 500 and 500 from the first script, the scripted body from the second, and then the path's
    // own answer. The script marked always() is not used up and lasts until clearScripts().
    server->script("user/register.php", Script::withStatus(500).forTimes(2));
    server->script("user/register.php", Script::reply(200, "{\"scripted\":1}"));
    server->script("ads/init.php", Script::reply(503, "busy").always());

    std::vector<long> statuses;
    std::vector<std::string> bodies;
    for (int i = 0; i < 4; ++i) {
        engine::HttpResponse r = post("user/register.php", {});
        statuses.push_back(r.status);
        bodies.push_back(r.body);
    }
    EXPECT_EQ(statuses, (std::vector<long>{500, 500, 200, 200}));
    // A status-only script keeps the path's own answer.
    EXPECT_TRUE(json::parse(bodies[0], nullptr, false).contains("profile"));
    EXPECT_EQ(bodies[2], "{\"scripted\":1}");
    EXPECT_TRUE(json::parse(bodies[3], nullptr, false).contains("profile"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("ads/init.php", {}).status, 503);
    // Any path can be scripted, also outside the base path.
    server->script("/popup/1", Script::reply(200, "[]"));
    // A path that starts with "/" is taken from the root of the server, while names without it lie
    // under the base path. The address is therefore built from server->address() and not with
    // url().
    EXPECT_EQ(testsupport::fetch(http, testsupport::formPost("http://" + server->address() + "/popup/1", {})).body,
              "[]");
    EXPECT_EQ(server->count("/popup/1"), 1u);

    server->clearScripts();
    EXPECT_EQ(post("ads/init.php", {}).status, 200);
}

TEST_F(ServerFixture, DelayedDroppedAndHeldAnswers) {
    server->script("store/reward.php", Script::withStatus(200).afterMs(50));
    EXPECT_EQ(post("store/reward.php", {}).status, 200);

    server->script("store/reward.php", Script::dropped().always());
    engine::HttpResponse dropped = post("store/reward.php", {});
    EXPECT_TRUE(dropped.isError);
    EXPECT_EQ(dropped.status, -1);

    server->script("user/init.php", Script::held());
    engine::HttpRequest req = testsupport::formPost(server->url("user/init.php"), {});
    // The held answer never comes, so the request's own limit of 100 ms is what ends the wait,
    // with the same status of -1 as a dropped connection.
    req.timeoutMs = 100;
    engine::HttpResponse held = testsupport::fetch(http, req);
    EXPECT_EQ(held.status, -1);
    EXPECT_EQ(held.error.find("test bound"), std::string::npos);
}

TEST_F(ServerFixture, StopEndsHeldConnections) {
    server->script("user/init.php", Script::held().always());
    std::optional<engine::HttpResponse> got;
    http.request(testsupport::formPost(server->url("user/init.php"), {}),
                 [&](const engine::HttpResponse& r) { got = r; });
    // The server must have the request in hand before it is stopped. Stopping earlier would test a
    // connection that was never served, not one that is being held.
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return server->count("user/init.php") == 1; }));
    server->stop();
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return got.has_value(); }));
    EXPECT_EQ(got->status, -1);
}

TEST_F(ServerFixture, LargeUploadsLeaveTheLogAndThePlayersFileSmall) {
    // Ten registrations of 14 MB each: each is answered, the log keeps their beginnings within its
    // bound, and the players' file only the first bytes of each device field.
    const std::string seven(7u << 20, 'm');
    std::string uid;
    for (int i = 0; i < 10; ++i) {
        json reg = postJson("user/register.php", {{"platform", "Android"}, {"model", seven}, {"__device_id", seven}});
        ASSERT_EQ(reg["result"], "success");
        uid = reg["profile"]["uid"];
    }
    const gameserver::GameServerConfig defaults;
    EXPECT_LE(server->logBytes(), defaults.logMaxBytes);
    auto seen = server->requests("user/register.php");
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.size(), 10u); // the oldest gave way
    // Fewer than ten requests are kept, yet the last one carries number 10: seq counts the
    // requests that came, not those still in the log.
    EXPECT_EQ(seen.back().seq, 10u);
    EXPECT_TRUE(seen.back().cut);
    // bodySize keeps the true size while the logged body is cut to logBodyBytes. Two fields of 7
    // MiB make 14 MiB, and the other field and the form's framing put the total above that.
    EXPECT_GT(seen.back().bodySize, 14u << 20);
    EXPECT_EQ(seen.back().body.size(), defaults.logBodyBytes);
    EXPECT_EQ(seen.back().fields.at("model").size(), defaults.logBodyBytes);
    EXPECT_EQ(seen.back().fields.at("platform"), "Android");

    auto record = server->players().find(uid);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["model"].get<std::string>().size(), 256u);
    EXPECT_EQ((*record)["device_id"].get<std::string>().size(), 256u);
    // About 140 MiB went in; with each device field cut to 256 bytes, ten players stay under 1 MiB
    // even with the journal counted.
    EXPECT_LT(std::filesystem::file_size(dir / "data/game-server.sqlite") +
                  std::filesystem::file_size(dir / "data/game-server.sqlite-wal"),
              1u << 20);

    // The count bound too: of eight requests the latest five stay.
    config.logMaxRequests = 5;
    restart();
    // The values sent are 0 to 7, so the five that stay are 3 to 7. Numbering began again with the
    // restart, which makes the last one 8.
    for (int i = 0; i < 8; ++i) post("ads/init.php", {{"n", std::to_string(i)}});
    auto kept = server->requests("ads/init.php");
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept.front().fields.at("n"), "3");
    EXPECT_EQ(kept.back().seq, 8u);
    EXPECT_FALSE(kept.back().cut);
}

TEST_F(ServerFixture, BodiesOverTheCapAreRefusedSizedOrChunked) {
    config.maxBody = 1u << 20;
    restart();
    EXPECT_EQ(post("user/register.php", {{"model", std::string(2u << 20, 'x')}}).status, 413);

    // A chunked request announces no length, so the server can only find out that the cap is
    // passed by counting what arrives.
    const std::string head = "POST /side/pawstack/user/register.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    RawClient endless(server->port());
    ASSERT_TRUE(endless.send(head));
    // Chunk sizes are hexadecimal: 10000 stands for 65536 bytes, the length of the run of 'c' that
    // follows.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
    size_t sent = 0;
    while (sent < (64u << 20) && endless.send(chunk)) sent += 0x10000; // stops when the server lets go
    // 64 MiB would be 1024 chunks against a cap of 1 MiB. Staying below it means that a send
    // failed, so the server let go instead of reading on to the end.
    EXPECT_LT(sent, 64u << 20);
    std::string answer = endless.readToClose();
    EXPECT_TRUE(endless.closedByServer);
    // The answer can be lost when the connection is reset under a client that is still sending, so
    // it is checked only if something came. That the connection ended is required either way.
    if (!answer.empty()) { EXPECT_EQ(statusOf(answer), 413) << answer.substr(0, 200); }
    // Both requests over the cap, the sized one and the chunked one, went to this path, and
    // neither is counted.
    EXPECT_EQ(server->count("user/register.php"), 0u);

    // A chunked body within the cap is read whole.
    RawClient small(server->port());
    // The chunks hold 5, 9 and 2 bytes, "platf", "orm=Andro" and "id", and the cuts fall inside
    // the name and inside the value. Only a body joined before it is parsed gives
    // platform=Android.
    ASSERT_TRUE(small.send("POST /side/pawstack/ads/init.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "5\r\nplatf\r\n9\r\norm=Andro\r\n2\r\nid\r\n0\r\n\r\n"));
    EXPECT_EQ(statusOf(small.readToClose()), 200);
    auto ads = server->requests("ads/init.php");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].fields.at("platform"), "Android");
}

TEST_F(ServerFixture, SlowClientsAreTimedOutWhileOthersAreServed) {
    config.clientTimeoutMs = 300;
    restart();
    // More trickling clients than a small pool has threads, each sending a header line at every
    // round, so that no single read ever waits long.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_TRUE(slow.back()->send("POST /side/pawstack/user/register.php HTTP/1.1\r\n"));
    }
    // An answer that takes longer than the timeout is not cut: the request is in.
    server->script("ads/init.php", Script::withStatus(200).afterMs(600));
    std::optional<engine::HttpResponse> quick, delayed;
    http.request(testsupport::formPost(server->url("user/register.php"), {{"platform", "Android"}}),
                 [&](const engine::HttpResponse& r) { quick = r; });
    http.request(testsupport::formPost(server->url("ads/init.php"), {}),
                 [&](const engine::HttpResponse& r) { delayed = r; });
    int line = 0;
    // Sends one more header line to each client that is still connected. closedNow() also records
    // a close in the client, which is what the all_of below reads.
    auto trickle = [&] {
        ++line;
        for (auto& c : slow)
            if (!c->closedNow()) c->send("X-Line-" + std::to_string(line) + ": 1\r\n");
    };
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] {
        trickle();
        return quick.has_value();
    }));
    EXPECT_EQ(quick->status, 200);
    // Then every slow client is cut, though each read of theirs got a line in time.
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] {
        trickle();
        return std::all_of(slow.begin(), slow.end(), [](auto& c) { return c->closedByServer; });
    }));
    // More than one round means that the clients did keep sending. Otherwise they might have been
    // cut for silence, and not for the total time their request took.
    EXPECT_GT(line, 1);
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return delayed.has_value(); }));
    EXPECT_EQ(delayed->status, 200);
    // The twenty slow clients had named the same path in their request line, so only the quick
    // request accounts for the one counted.
    EXPECT_EQ(server->count("user/register.php"), 1u); // no slow request ever reached a handler

    // A client that stops halfway is cut the same way.
    RawClient silent(server->port());
    ASSERT_TRUE(silent.send("GET /side/pawstack/store.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    silent.readToClose();
    EXPECT_TRUE(silent.closedByServer);
}

TEST_F(ServerFixture, ManyConcurrentRegistrationsAreAllAnswered) {
    // Every request is sent before any answer is read.
    std::string request = rawRequest(testsupport::formPost("", {{"platform", "Android"}, {"model", "Pixel"}}),
                                     "/side/pawstack/user/register.php");
    std::vector<std::unique_ptr<RawClient>> clients;
    // All the connections stay open together, and both of their ends belong to this process. The
    // run can therefore need up to about 2000 descriptors.
    for (int i = 0; i < 1000; ++i) {
        clients.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_TRUE(clients.back()->send(request)) << i;
    }
    std::set<std::string> uids;
    for (auto& c : clients) {
        std::string answer = c->readToClose();
        ASSERT_EQ(statusOf(answer), 200) << answer.substr(0, 200);
        // The four bytes skipped are the blank line between the head and the body.
        json reply = json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
        uids.insert(reply["profile"]["uid"].get<std::string>());
    }
    // A set drops repeats, so its size shows that all the identities differ, even though the
    // requests arrived together.
    EXPECT_EQ(uids.size(), 1000u);
    EXPECT_EQ(server->players().size(), 1000u);
    restart();
    EXPECT_EQ(server->players().size(), 1000u); // every answered one was saved
}

TEST_F(ServerFixture, StaleTemporaryPlayersFilesAreRemovedAtStart) {
    server.reset();
    // A writer that is gone for sure: no process can have the pid the kernel never hands out
    // (a reaped child's pid may be taken again at once on a busy machine).
    std::ifstream pidMax("/proc/sys/kernel/pid_max");
    long long never = 0;
    ASSERT_TRUE(pidMax >> never);
    const std::string dead = "data/players.json.tmp-" + std::to_string(never);
    // The parent of the test program is a running process other than this one, so its file has to
    // be taken for one still being written.
    const std::string living = "data/players.json.tmp-" + std::to_string(::getppid());
    dir.write(dead, "{\"players\":{");
    dir.write(living, "{\"players\":{");
    // With no process id after the dash nothing can be said about a writer, and the file has to
    // stay.
    dir.write("data/players.json.tmp-notapid", "x");
    restart();
    EXPECT_FALSE(std::filesystem::exists(dir / dead));
    EXPECT_TRUE(std::filesystem::exists(dir / living)); // a server still running may be writing it
    EXPECT_TRUE(std::filesystem::exists(dir / "data/players.json.tmp-notapid"));
    registerPlayer();
    EXPECT_EQ(server->players().size(), 1u);
}

TEST(Certificate, KeyOwnerOnlyAndCertificateNotWritableByOthersWhateverTheUmask) {
    testsupport::TempDir dir{"cert"};
    const auto cert = dir / "cert.pem", key = dir / "key.pem";
    // With an empty mask the system takes nothing off the permissions of new files, so the modes
    // checked below are the ones the function sets itself. The mask belongs to the whole process
    // and is put back before the test ends.
    const mode_t old = ::umask(0);
    std::string why;
    EXPECT_TRUE(gameserver::ensureSelfSignedCertificate(cert, key, &why)) << why;
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(cert), 0644u);

    // A key left readable by all without its certificate: a new pair, the key owner-only.
    std::filesystem::remove(cert);
    ::chmod(key.c_str(), 0644);
    const std::string oldKey = dir.read("key.pem");
    EXPECT_TRUE(gameserver::ensureSelfSignedCertificate(cert, key, &why)) << why;
    // A key without its certificate is not reused: the content must differ, so it is not enough to
    // correct the permissions of the old file.
    EXPECT_NE(dir.read("key.pem"), oldKey);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(cert), 0644u);

    // A pair that is there is kept, with its permissions mended.
    ::chmod(key.c_str(), 0644);
    ::chmod(cert.c_str(), 0666);
    const std::string keptKey = dir.read("key.pem"), keptCert = dir.read("cert.pem");
    EXPECT_TRUE(gameserver::ensureSelfSignedCertificate(cert, key, &why)) << why;
    ::umask(old);
    EXPECT_EQ(dir.read("key.pem"), keptKey);
    EXPECT_EQ(dir.read("cert.pem"), keptCert);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(cert), 0644u);
    // Counts the entries of the folder: the key and the certificate and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // no temporary left

    // And the pair serves https.
    gameserver::GameServerConfig c;
    c.certFile = cert;
    c.keyFile = key;
    gameserver::GameServer tls(c);
    EXPECT_TRUE(tls.start()) << tls.error();
}

TEST(FormData, ParsesWhatRfc7578Allows) {
    const std::string B = "XyZ";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::pair<std::string, std::string>> fields; // name, content
    };
    // Covers the loose ends of the format. Header names and the form-data token match in any case,
    // a name may stand without quotes, and of "x\r\n\r\n" only the last line break belongs to the
    // delimiter, leaving "x\r\n". In names, %22, %0D and %0A are decoded while %41 stays as
    // written. The binary text is built with its length, because it starts with a zero byte that
    // would otherwise end it.
    std::vector<Case> cases = {
        {"plain", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ--\r\n", {{"a", "1"}}},
        {"preamble and two parts",
         "\r\n\r\n--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ\r\n"
         "content-disposition: FORM-DATA; name=b\r\n\r\nx\r\n\r\n--XyZ--\r\n",
         {{"a", "1"}, {"b", "x\r\n"}}},
        {"empty form", "\r\n\r\n\r\n--XyZ--\r\n", {}},
        {"only the close", "--XyZ--", {}},
        {"encoded name",
         "--XyZ\r\nContent-Disposition: form-data; name=\"q%22%0D%0Ax%41\"\r\n\r\nv\r\n--XyZ--\r\n",
         {{"q\"\r\nx%41", "v"}}},
        {"binary",
         "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\nContent-Type: "
         "application/octet-stream\r\n\r\n" +
             std::string("\0\r\n-\xff", 5) + "\r\n--XyZ--\r\n",
         {{"f", std::string("\0\r\n-\xff", 5)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parts = gameserver::parseMultipart(c.body, B);
        ASSERT_TRUE(parts.has_value());
        // Fatal on a mismatch, since the loop below indexes the parts by the expected count.
        ASSERT_EQ(parts->size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ((*parts)[i].name, c.fields[i].first);
            EXPECT_EQ((*parts)[i].content, c.fields[i].second);
        }
    }
    // Relies on the binary case being the last of the list: it alone has a filename and a type.
    auto file = gameserver::parseMultipart(cases.back().body, B);
    EXPECT_EQ(file->at(0).filename, "a.bin");
    EXPECT_EQ(file->at(0).contentType, "application/octet-stream");

    // In order: nothing at all, no delimiter, no closing delimiter, a part without a disposition,
    // a disposition other than form-data, a quote left open, no blank line before the content, and
    // a boundary other than the one given.
    for (const char* bad : {"", "no delimiter", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1",
                            "--XyZ\r\nContent-Type: text/plain\r\n\r\n1\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\n1\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n--XyZ--",
                            "--Other\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--Other--"}) {
        SCOPED_TRACE(bad);
        // The result must be empty, not a list without parts: a list of zero parts is what a valid
        // empty form gives, and callers can tell the two apart.
        EXPECT_FALSE(gameserver::parseMultipart(bad, B).has_value());
    }
}

TEST(FormData, BoundaryFromTheContentType) {
    struct Case {
        const char* type;
        std::optional<std::string> boundary;
    };
    // The type matches in any case, quotes around the boundary are removed while a space within
    // them stays, and parameters before or after it are skipped. A boundary under any other type
    // gives no result, so such a body is not read as a form.
    for (const Case& c : {Case{"multipart/form-data; boundary=MPFD-ab", "MPFD-ab"},
                          {"Multipart/Form-Data;boundary=\"q b\"", "q b"},
                          {"multipart/form-data; charset=utf-8; boundary=x; y=z", "x"},
                          {"multipart/form-data", std::nullopt},
                          {"multipart/mixed; boundary=x", std::nullopt},
                          {"text/plain; boundary=x", std::nullopt}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(gameserver::multipartBoundary(c.type), c.boundary);
    }
}

} // namespace

TEST_F(ServerFixture, TheDataFoldersRemotePopupJoinsTheAnswersItNames) {
    EXPECT_FALSE(postJson("notification/init.php", {{"platform", "Android"}}).contains("remote_popup"));
    EXPECT_EQ(post("remote_popup.php", {}).status, 404);
    std::filesystem::create_directories(dir / "data");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next request. No restart follows: the file is looked at while the server runs.
    std::ofstream(dir / "data" / "remote_popup.json")
        << R"({"paths":["notification/init.php"],"popup":[{"type":"text","str":"おしらせ"}]})";
    json answer = postJson("notification/init.php", {{"platform", "Android"}});
    EXPECT_TRUE(answer.contains("id"));
    EXPECT_EQ(answer["remote_popup"], server->url("remote_popup.php"));
    EXPECT_FALSE(postJson("ads/init.php", {}).contains("remote_popup"));
    // The popup's own path answers with the list found under "popup" and nothing around it.
    EXPECT_EQ(postJson("remote_popup.php", {{"uid", "u"}}), json::parse(R"([{"type":"text","str":"おしらせ"}])"));
    // "*" names every JSON answer; pages stay as they are.
    std::ofstream(dir / "data" / "remote_popup.json") << R"({"paths":"*","popup":[]})";
    EXPECT_TRUE(postJson("ads/init.php", {}).contains("remote_popup"));
    EXPECT_EQ(get("store.php").body.find("remote_popup"), std::string::npos);
}

namespace {

// Writes the low byte first, as RIFF stores its numbers: 8000 is 0x1F40 and becomes 40 1F 00 00.
std::string le32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Writes the size it is given, right or wrong, and adds no padding, so a test can make a chunk
// that lies about its length. The overload below gives the true size and pads an odd body with one
// byte that the size does not count: 3 bytes are announced as 3 and take up 4.
std::string chunk(const std::string& tag, const std::string& body, uint32_t size) { return tag + le32(size) + body; }
std::string chunk(const std::string& tag, const std::string& body) {
    return chunk(tag, body, static_cast<uint32_t>(body.size())) + (body.size() % 2 ? std::string(1, '\0') : "");
}

// "RIFF" size "WAVE" and the chunks.
std::string riff(const std::string& chunks) {
    // The size covers what follows it, so the 4 is for the word "WAVE"; with no chunks at all the
    // header says 4.
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// A PCM "fmt " body: mono, 16-bit, at this rate.
std::string pcmFormat(uint32_t rate) {
    // Sixteen bytes: format 1 and one channel, the rate, the bytes per second, then 2 bytes a
    // sample frame and 16 bits a sample. A rate of 8000 gives 16000 bytes a second. The literals
    // are built with a length because they contain zero bytes.
    return std::string("\x01\x00\x01\x00", 4) + le32(rate) + le32(rate * 2) + std::string("\x02\x00\x10\x00", 4);
}

// A multipart POST of fields and one file part, built by hand.
engine::HttpRequest filePost(const std::string& url, const FormFields& fields, const std::string& fileField,
                             const std::string& bytes, const std::string& type) {
    // The bytes of the file go in unescaped, so this text must not occur in them, or the part
    // would end early.
    const std::string b = "test-file-boundary-41";
    engine::HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + b);
    for (const auto& [k, v] : fields)
        req.body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
    req.body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + fileField +
                "\"; filename=\"f\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n--" + b + "--\r\n";
    return req;
}

// Adds a signed-in account to the server fixture. signIn() has to come before any upload, since
// each upload sends the uid and token that it stores.
struct SocialFixture : ServerFixture {
    std::string uid, token;
    // These paths lie outside the game's base path, so they are put after the bare address. It is
    // asked for each time because a restart can change the port.
    std::string origin() const { return "http://" + server->address(); }
    // On an empty store the first sign-in under an alias succeeds, so no registration is needed
    // before it. If the alias is already there, the password has to match.
    void signIn() {
        engine::HttpResponse r =
            testsupport::fetch(http, testsupport::formPost(origin() + "/murmura/3.0/account/check_login.php",
                                                           {{"alias", "neko"}, {"password", "pw"}}));
        json j = json::parse(r.body, nullptr, false);
        ASSERT_EQ(j.value("result", ""), "success") << r.body;
        uid = j["uid"];
        token = j["token"];
    }
    json upload(const std::string& path, const std::string& field, const std::string& bytes, const std::string& type) {
        engine::HttpResponse r = testsupport::fetch(
            http, filePost(origin() + path, {{"userId", uid}, {"token", token}}, field, bytes, type));
        EXPECT_EQ(r.status, 200) << path;
        return json::parse(r.body, nullptr, false);
    }
    // WAV bytes are sent under the same declared type as any other sound, so a duration in the
    // answer can only come from the bytes themselves.
    json voice(const std::string& bytes) {
        return upload("/murmura-api/voice/upload.php", "voice", bytes, "audio/aac");
    }
    json picture(const std::string& bytes) {
        return upload("/murmura/3.0/upload/postPictureTimeline.php", "data", bytes, "image/jpeg");
    }
};

} // namespace

TEST_F(SocialFixture, CraftedWavesAreRefusedAndUploadsAreServedWhereTheirAddressSays) {
    signIn();
    // 8000 bytes of data at 16000 bytes a second last 0.5 seconds, the duration expected below.
    const std::string half = riff(chunk("fmt ", pcmFormat(8000)) + chunk("data", std::string(8000, '\x11')));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each one has a proper RIFF and WAVE start, so it cannot pass as a sound of some other kind.
    // A size of 0xFFFFFFF0 is there because adding a position to it in 32 bits wraps round to a
    // small number, and a rate of 0 because the length is found by dividing by the bytes per
    // second.
    const Case crafted[] = {
        // The "fmt " chunk claims 16 bytes where the file ends 8 bytes in.
        {"format cut by the end", riff(chunk("junk", std::string(12, 'j')) + chunk("fmt ", std::string(8, 'f'), 16))},
        {"format shorter than PCM's", riff(chunk("fmt ", std::string(12, 'f')) + chunk("data", std::string(64, 'd')))},
        {"data before the format", riff(chunk("data", std::string(64, 'd')) + chunk("fmt ", pcmFormat(8000)))},
        {"chunk size past the end",
         riff(chunk("junk", std::string(40, 'j'), 0xFFFFFFF0u) + chunk("fmt ", pcmFormat(8000)))},
        {"no bytes a second", riff(chunk("fmt ", pcmFormat(0)) + chunk("data", std::string(64, 'd')))},
        {"header only", riff("")},
    };
    for (const auto& c : crafted) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gameserver::wavSeconds(c.bytes), 0);
        json j = voice(c.bytes);
        EXPECT_EQ(j.value("status", ""), "NG");
        EXPECT_FALSE(j.contains("abs_url"));
    }
    // A refused upload leaves nothing behind: the count is still zero after all of them.
    EXPECT_EQ(server->social().uploads(), 0u);

    // A real one is taken with its length, and so is a sound that is no WAV at all (no length).
    json ok = voice(half);
    ASSERT_EQ(ok.value("status", ""), "OK");
    EXPECT_DOUBLE_EQ(ok["duration"].get<double>(), 0.5);
    json aac = voice("\xFF\xF1 not a wave");
    EXPECT_EQ(aac.value("status", ""), "OK");
    // Zero is a valid answer here, so the duration alone does not tell a refusal; "status" does.
    EXPECT_EQ(aac["duration"], 0);
    const std::string jpeg = "\xFF\xD8\xFF picture bytes";
    json pic = picture(jpeg);
    ASSERT_EQ(pic.value("status", ""), "OK");
    for (auto [address, bytes] :
         {std::pair{ok["abs_url"].get<std::string>(), half}, {pic["abs_url"].get<std::string>(), jpeg}}) {
        SCOPED_TRACE(address);
        engine::HttpRequest req;
        req.url = address;
        engine::HttpResponse got = testsupport::fetch(http, req);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, bytes);
    }
    // Nothing else is served from those folders.
    engine::HttpRequest other;
    other.url = origin() + "/murmura-api/voices/0123456789abcdef.wav";
    EXPECT_EQ(testsupport::fetch(http, other).status, 404);
}

TEST_F(SocialFixture, UploadsKeepTheLatestWithinTheirCountAndBytes) {
    config.uploads.count = 3;
    config.uploads.bytes = 2500;
    restart();
    signIn();
    std::vector<std::string> addresses;
    for (int i = 0; i < 5; ++i) addresses.push_back(picture(std::string(400, static_cast<char>('a' + i)))["abs_url"]);
    auto status = [&](const std::string& address) {
        engine::HttpRequest req;
        req.url = address;
        return testsupport::fetch(http, req).status;
    };
    std::vector<long> seen;
    for (const auto& a : addresses) seen.push_back(status(a));
    // Five pictures of 400 bytes are 2000, within the 2500, so it is the count of three that
    // removes the two oldest.
    EXPECT_EQ(seen, (std::vector<long>{404, 404, 200, 200, 200}));
    // Past the bytes: two of 1000 fit in 2500 with nothing older.
    for (int i = 0; i < 2; ++i) addresses.push_back(picture(std::string(1000, 'z'))["abs_url"]);
    EXPECT_EQ(server->social().uploads(), 3u); // 400 + 1000 + 1000
    // The first picture of 1000 bytes pushes out addresses[2], the second one addresses[3]. What
    // stays is 2400 bytes in three files, within both bounds.
    EXPECT_EQ(status(addresses[3]), 404);
    EXPECT_EQ(status(addresses[4]), 200);
    restart(); // on another port
    const std::string& last = addresses.back();
    // The address handed out names the old port, so only its path is kept and put after the new
    // origin. The picture itself has to have survived the restart.
    EXPECT_EQ(status(origin() + last.substr(last.find("/murmura/"))), 200);
}

TEST_F(ServerFixture, AHeadPastItsBoundIsRefusedAndClosed) {
    const gameserver::GameServerConfig defaults;
    // A filler line is about 1015 bytes. For a bound of 110000, dividing by 1100 gives 100 lines,
    // some 101500 bytes and below it; dividing by 1000 and adding 8 gives 118 lines, more than
    // 119000 and above it.
    auto head = [](size_t lines) {
        std::string h = "GET /side/pawstack/store.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (size_t i = 0; i < lines; ++i)
            h += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
        return h;
    };
    // Within the bound, a long head is served.
    EXPECT_EQ(statusOf(testsupport::exchange(server->port(),
                                             head(defaults.maxHeadBytes / 1100) + "Connection: close\r\n\r\n")),
              200);
    // Past it, header lines or one line without end, the request is refused and its connection closed
    // before the client is done sending.
    for (const std::string& flood :
         {head(defaults.maxHeadBytes / 1000 + 8), "GET /" + std::string(defaults.maxHeadBytes + 10, 'a')}) {
        RawClient c(server->port());
        // The result is ignored because the server may close before all of it is sent, and that is
        // no failure here.
        c.send(flood);
        const std::string answer = c.readToClose();
        // The answer may be lost to the reset of a close with bytes still unread.
        EXPECT_TRUE(answer.empty() || statusOf(answer) == 400) << answer.substr(0, 100);
        EXPECT_TRUE(c.closedByServer);
    }
    // Only the request within the bound is counted, though the header flood asked for the same
    // page.
    EXPECT_EQ(server->count("store.php"), 1u);
}

TEST_F(SocialFixture, JsonFilesOfAnEarlierServerAreBroughtOverOnce) {
    server.reset();
    // The whole folder goes, so the next start finds no database and has only the JSON files
    // written below to draw on.
    std::filesystem::remove_all(dir / "data");
    const std::string uid0 = "00aa11bb22cc33dd";
    // The second entry has no token hash, so no one could ever sign in with it; it is left out,
    // which is why one player is expected and not two.
    dir.write("data/players.json", json{{"players",
                                         {{uid0,
                                           {{"token_sha256", gameserver::sha256Hex("old-token")},
                                            {"name", "ぶち"},
                                            {"best_score", 50000},
                                            {"model", "Pixel"}}},
                                          {"broken", {{"name", "no token"}}}}}}
                                       .dump());
    // The stored hash is that of the salt followed by the password: "s" and "pw" give "spw".
    // signIn() sends "pw", so it matches this account and must get the account's old uid instead
    // of a new one.
    dir.write("data/social/social.json",
              json{{"accounts",
                    {{"neko", {{"uid", uid0}, {"salt", "s"}, {"password_sha256", gameserver::sha256Hex("spw")}}}}},
                   {"posts", json::array({{{"uid", uid0}, {"tags", "まえの"}}})}}
                  .dump());
    restart();
    EXPECT_EQ(server->players().size(), 1u);
    EXPECT_TRUE(server->players().check(uid0, "old-token"));
    EXPECT_EQ(server->players().find(uid0)->at("model"), "Pixel");
    EXPECT_EQ(postJson("user/init.php", {{"uid", uid0}, {"token", "old-token"}})["result"], "success");
    json board = postJson("ranking/ranking.php", {{"uid", uid0}, {"token", "old-token"}});
    // The imported best score of 50000 takes the second row, between 120000 and 45000, under the
    // imported name.
    EXPECT_EQ(board["ranking"][1]["username"], "ぶち");
    EXPECT_EQ(board["rank"], 2);
    signIn(); // the account's own password, so its own player
    EXPECT_EQ(uid, uid0);
    ASSERT_EQ(server->social().posts().size(), 1u);
    EXPECT_EQ(server->social().posts()[0]["tags"], "まえの");

    // Set aside, so a second start brings nothing twice.
    EXPECT_FALSE(std::filesystem::exists(dir / "data/players.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data/players.json.imported"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data/social/social.json.imported"));
    restart();
    EXPECT_EQ(server->social().posts().size(), 1u);
    // The token checked is the one signIn() got before this restart, so it was stored with the
    // imported player.
    EXPECT_TRUE(server->players().check(uid0, token));
}

TEST(ServerProcess, EveryAnsweredRegistrationAndPostSurvivesAKillMidWrite) {
    testsupport::TempDir dir{"killed"};
    // Guards `players` and `posts` while the writers run. They are declared outside the block
    // because they are compared with the store after the child is gone.
    std::mutex m;
    std::condition_variable more;
    std::vector<std::pair<std::string, std::string>> players;
    size_t posts = 0;
    {
        testsupport::ServerProcess child(dir / "data");
        ASSERT_TRUE(child.running());
        const int port = child.port();
        json login =
            json::parse(testsupport::bodyOf(testsupport::exchange(
                            port, rawRequest(testsupport::formPost("", {{"alias", "neko"}, {"password", "pw"}}),
                                             "/murmura/3.0/account/check_login.php"))),
                        nullptr, false);
        ASSERT_EQ(login.value("result", ""), "success");
        const std::string reg = rawRequest(testsupport::formPost("", {{"platform", "Android"}, {"model", "Pixel"}}),
                                           "/side/pawstack/user/register.php");
        const std::string post =
            rawRequest(testsupport::formPost(
                           "", {{"uid", login["uid"]}, {"token", login["token"]}, {"type", "3"}, {"tags", "kill"}}),
                       "/murmura/3.0/timeline/update.php");
        // Writers keep registering and posting; the kill comes while they are at it.
        std::atomic<bool> dead{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 6; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; !dead; ++i) {
                    // One request in five is a post and the rest are registrations. Adding the
                    // writer's number shifts the turns, so that the writers do not all post at the
                    // same step.
                    const bool posting = (i + w) % 5 == 0;
                    const std::string answer = testsupport::exchange(port, posting ? post : reg, 500);
                    json j = json::parse(testsupport::bodyOf(answer), nullptr, false);
                    // Looking up a default with value() throws on anything but an object, and an
                    // exception leaving a thread would end the program.
                    if (!j.is_object()) j = json::object(); // cut off by the kill
                    std::lock_guard lock(m);
                    // Counted only once the answer is in. A post stored just before the kill but
                    // not yet answered is missing from this number, so the store may hold more
                    // than `posts`, and the comparison below is "at least".
                    if (posting && j.value("result", "") == "success") ++posts;
                    if (!posting && j.contains("profile"))
                        players.emplace_back(j["profile"]["uid"], j["profile"]["token"]);
                    more.notify_all();
                    if (answer.empty()) return; // the server is gone
                }
            });
        {
            std::unique_lock lock(m);
            // An EXPECT and not an ASSERT: returning here would destroy threads that have not been
            // joined, which ends the program. When the time runs out, the kill and the joins still
            // follow.
            EXPECT_TRUE(
                more.wait_for(lock, std::chrono::seconds(120), [&] { return players.size() >= 600 && posts >= 100; }));
        }
        // The kill comes before the flag, so the writers are still at work when it strikes. After
        // the joins nothing else touches the two collections, and they can be read without the
        // lock.
        child.kill9();
        dead = true;
        for (auto& t : writers) t.join();
    }
    // The same folder, opened again: every player and post that was answered is there.
    gameserver::GameServerConfig c;
    c.dataDir = dir / "data";
    gameserver::GameServer again(c);
    ASSERT_TRUE(again.start());
    size_t missing = 0;
    // Counts the losses instead of checking each player, so that a failure gives one line with the
    // number lost out of the total.
    for (const auto& [uid, token] : players) missing += !again.players().check(uid, token);
    EXPECT_EQ(missing, 0u) << "of " << players.size();
    EXPECT_GE(again.players().size(), players.size() + 1); // the account's player too
    EXPECT_GE(again.social().posts().size(), posts);
}
