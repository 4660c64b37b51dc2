#include "tools/game-server/FormData.h"
#include "tools/game-server/GameServer.h"
#include "tools/game-server/Players.h"

#include "support/HttpWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using json = nlohmann::json;
using gameserver::Script;
using testsupport::FormFields;

struct ServerFixture : ::testing::Test {
    testsupport::TempDir dir{"server"};
    std::unique_ptr<gameserver::GameServer> server;
    engine::Http http;

    void SetUp() override { restart(); }
    void restart() {
        server.reset();
        gameserver::GameServerConfig c;
        c.dataDir = dir / "data";
        server = std::make_unique<gameserver::GameServer>(c);
        ASSERT_TRUE(server->start()) << server->error();
    }
    engine::HttpResponse post(const std::string& path, const FormFields& fields) {
        return testsupport::fetch(http, testsupport::formPost(server->url(path), fields));
    }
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
    json registerPlayer() {
        return postJson("user/register.php", {{"app_ver", "1"}, {"platform", "Android"}, {"model", "Pixel"},
                                              {"platform_ver", "14"}, {"__device_id", "dev-1"}});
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

    for (auto [u, t] : {std::pair{uid, std::string("wrong")}, {std::string("nobody"), token}, {uid, std::string()}}) {
        SCOPED_TRACE(u + "/" + t);
        json bad = postJson("user/init.php", {{"uid", u}, {"token", t}});
        EXPECT_FALSE(bad.value("result", true));
        EXPECT_FALSE(bad.contains("profile"));
    }
}

TEST_F(ServerFixture, PlayersSurviveARestartAndTheFileHoldsNoToken) {
    json reg = registerPlayer();
    std::string uid = reg["profile"]["uid"], token = reg["profile"]["token"];
    restart();
    json ok = postJson("user/init.php", {{"uid", uid}, {"token", token}});
    EXPECT_EQ(ok["result"], "success");

    std::string file = dir.read("data/players.json");
    EXPECT_NE(file.find(uid), std::string::npos);
    EXPECT_EQ(file.find(token), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "data/players.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ServerFixture, UnreadablePlayersFileIsKeptAside) {
    server.reset();
    dir.write("data/players.json", "{torn");
    restart();
    EXPECT_EQ(server->players().size(), 0u);
    EXPECT_EQ(server->players().keptAside().rfind("players.json.corrupt-", 0), 0u);
    EXPECT_EQ(dir.read("data/" + server->players().keptAside()), "{torn");
    registerPlayer();
    EXPECT_EQ(server->players().size(), 1u);
}

TEST_F(ServerFixture, TheAdTableInTheDataFolderDecidesTheRouting) {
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
    dir.write("data/ads_table.json", "[not a table");
    EXPECT_EQ(postJson("ads/init.php", {})["ads"][0]["service"], "admob");
}

TEST_F(ServerFixture, EveryGamePathAnswersWellFormed) {
    json reg = registerPlayer();
    std::string uid = reg["profile"]["uid"], token = reg["profile"]["token"];

    json ads = postJson("ads/init.php", {{"platform", "Android"}, {"language", "ja"}, {"height", "1136"},
                                         {"ver", "1"}, {"login_num", "7"}});
    ASSERT_TRUE(ads["ads"].is_array());
    ASSERT_FALSE(ads["ads"].empty());
    for (const json& e : ads["ads"]) {
        SCOPED_TRACE(e.dump());
        EXPECT_TRUE(e["type"].is_string());
        std::string service = e["service"];
        EXPECT_TRUE(service == "admob" || service == "chartboost") << "the fakes of the outside networks";
        EXPECT_FALSE(e.contains("url"));
    }
    EXPECT_TRUE(ads["hidden_wall"].is_boolean());
    EXPECT_FALSE(ads["hidden_wall"].get<bool>());
    std::string templates = ads["share"].dump(-1, ' ', false);
    for (const char* ph : {"@name", "@rarity", "@score"}) EXPECT_NE(templates.find(ph), std::string::npos) << ph;
    for (const char* type : {"game", "chara_open", "chara", "status"}) EXPECT_TRUE(ads["share"][type]["comment"].is_string() || ads["share"][type]["comment"].is_array()) << type;

    json first = postJson("notification/init.php", {{"platform", "Android"}, {"language", "ja"}, {"app_ver", "1"}});
    ASSERT_TRUE(first["id"].is_string());
    EXPECT_TRUE(first["tags"].is_object());
    json known = postJson("notification/init.php", {{"platform", "Android"}, {"id", first["id"]}});
    EXPECT_EQ(known["id"], first["id"]);

    json reward = postJson("store/reward.php", {{"uid", uid}, {"token", token}, {"platform", "Android"}});
    for (const char* k : {"id", "url", "image", "name", "price"}) EXPECT_TRUE(reward["reward"].contains(k)) << k;
    std::string image = reward["reward"]["image"];
    engine::HttpResponse icon = get(image.substr(server->baseUrl().size()));
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.body.substr(0, 4), "\x89PNG");

    json posted = postJson("ranking/post_score.php", {{"uid", uid}, {"token", token}, {"score", "50000"}});
    EXPECT_EQ(posted["result"], "success");
    json refused = postJson("ranking/post_score.php", {{"uid", uid}, {"token", "x"}, {"score", "1e9"}});
    EXPECT_NE(refused["result"], "success");
    json board = postJson("ranking/ranking.php", {{"uid", uid}, {"token", token}});
    ASSERT_TRUE(board["ranking"].is_array());
    int place = 0;
    for (const json& row : board["ranking"]) {
        EXPECT_EQ(row["ranking"], ++place);
        EXPECT_TRUE(row["username"].is_string());
        EXPECT_TRUE(row["score"].is_number());
    }
    // 120000 of the first rival is ahead, 45000 behind.
    EXPECT_EQ(board["rank"], 2);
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
    post("user/register.php", {{"platform", "iPhone OS"}, {"note", "two\r\nlines"}, {"empty", ""}});
    auto seen = server->requests("user/register.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].multipart);
    EXPECT_TRUE(seen[0].formValid);
    EXPECT_EQ(seen[0].fields, (std::map<std::string, std::string>{{"empty", ""}, {"note", "two\r\nlines"}, {"platform", "iPhone OS"}}));
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].headers["content-type"], "multipart/form-data; boundary=test-boundary-7578");

    engine::HttpRequest urlencoded;
    urlencoded.method = "POST";
    urlencoded.url = server->url("ads/init.php?from=query");
    urlencoded.body = "platform=Android&language=ja&note=a+b%26c";
    urlencoded.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    testsupport::fetch(http, urlencoded);
    auto ads = server->requests("ads/init.php");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].fields.at("note"), "a b&c");
    EXPECT_EQ(ads[0].query.at("from"), "query");
    EXPECT_EQ(ads[0].body, urlencoded.body);

    // An empty form is a form; a torn one is refused with 400 and logged as such.
    engine::HttpRequest empty = testsupport::formPost(server->url("notification/init.php"), {});
    EXPECT_EQ(testsupport::fetch(http, empty).status, 200);
    engine::HttpRequest torn = testsupport::formPost(server->url("notification/init.php"), {{"a", "1"}});
    torn.body.resize(torn.body.size() - 10);
    EXPECT_EQ(testsupport::fetch(http, torn).status, 400);
    auto notes = server->requests("notification/init.php");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].formValid);
    EXPECT_TRUE(notes[0].fields.empty());
    EXPECT_FALSE(notes[1].formValid);
    EXPECT_EQ(notes[0].seq + 1, notes[1].seq);
}

TEST_F(ServerFixture, ScriptsQueueUpPerPathThenTheOwnAnswerReturns) {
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
    EXPECT_EQ(testsupport::fetch(http, testsupport::formPost("http://" + server->address() + "/popup/1", {})).body, "[]");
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
    req.timeoutMs = 100;
    engine::HttpResponse held = testsupport::fetch(http, req);
    EXPECT_EQ(held.status, -1);
    EXPECT_EQ(held.error.find("test bound"), std::string::npos);
}

TEST_F(ServerFixture, StopEndsHeldConnections) {
    server->script("user/init.php", Script::held().always());
    std::optional<engine::HttpResponse> got;
    http.request(testsupport::formPost(server->url("user/init.php"), {}), [&](const engine::HttpResponse& r) { got = r; });
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return server->count("user/init.php") == 1; }));
    server->stop();
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return got.has_value(); }));
    EXPECT_EQ(got->status, -1);
}

TEST(FormData, ParsesWhatRfc7578Allows) {
    const std::string B = "XyZ";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::pair<std::string, std::string>> fields; // name, content
    };
    std::vector<Case> cases = {
        {"plain", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ--\r\n", {{"a", "1"}}},
        {"preamble and two parts",
         "\r\n\r\n--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ\r\n"
         "content-disposition: FORM-DATA; name=b\r\n\r\nx\r\n\r\n--XyZ--\r\n",
         {{"a", "1"}, {"b", "x\r\n"}}},
        {"empty form", "\r\n\r\n\r\n--XyZ--\r\n", {}},
        {"only the close", "--XyZ--", {}},
        {"encoded name", "--XyZ\r\nContent-Disposition: form-data; name=\"q%22%0D%0Ax%41\"\r\n\r\nv\r\n--XyZ--\r\n", {{"q\"\r\nx%41", "v"}}},
        {"binary",
         "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\nContent-Type: "
         "application/octet-stream\r\n\r\n" + std::string("\0\r\n-\xff", 5) + "\r\n--XyZ--\r\n",
         {{"f", std::string("\0\r\n-\xff", 5)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parts = gameserver::parseMultipart(c.body, B);
        ASSERT_TRUE(parts.has_value());
        ASSERT_EQ(parts->size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ((*parts)[i].name, c.fields[i].first);
            EXPECT_EQ((*parts)[i].content, c.fields[i].second);
        }
    }
    auto file = gameserver::parseMultipart(cases.back().body, B);
    EXPECT_EQ(file->at(0).filename, "a.bin");
    EXPECT_EQ(file->at(0).contentType, "application/octet-stream");

    for (const char* bad : {"", "no delimiter", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1",
                            "--XyZ\r\nContent-Type: text/plain\r\n\r\n1\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\n1\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n--XyZ--",
                            "--Other\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--Other--"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(gameserver::parseMultipart(bad, B).has_value());
    }
}

TEST(FormData, BoundaryFromTheContentType) {
    struct Case {
        const char* type;
        std::optional<std::string> boundary;
    };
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
