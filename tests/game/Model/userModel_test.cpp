/*
 * Checks how userModel obtains, stores and restores the player's identity, a uid and a token.
 * restore() either replays a usable userInfo.text and then posts to user/init.php, or registers a
 * new player through user/register.php. Both replies go through initListener, which updates the
 * file, g.userInfoData and the listeners together, or leaves all three alone when the reply has no
 * usable profile. Replies arrive over a local test server, so tests pump frames until a condition
 * holds, with a limit on the frames.
 */
#include "Model/userModel.h"

#include "Module/network.h"
#include "support/RawServer.h"
#include "support/TestApp.h"
#include "tools/game-server/Players.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::TestApp;
using testsupport::TestAppOptions;
using ojson = nlohmann::ordered_json;
using Fields = std::map<std::string, std::string>;

// The model's events, in order, with their type field where there is one.
struct EventLog {
    std::vector<std::string> names;
    std::vector<ojson> fields;
    Listener listener;
    // The lambda keeps this, so a log must stay where it was built for as long as its listener can
    // be called. Name and fields are copied out of the event, which leaves both vectors the same
    // length and in dispatch order.
    explicit EventLog(Model::userModel& m) {
        listener = makeListener([this](Event& e) {
            names.push_back(e.name);
            fields.push_back(e.fields);
        });
        m.addEventListener(listener);
    }
};

TestAppOptions withSettings(nlohmann::json settings) {
    TestAppOptions o;
    o.settings = std::move(settings);
    return o;
}

std::string fileText(TestApp& t) { return t.dir().read("documents/userInfo.text"); }

unsigned mode(const std::filesystem::path& p) {
    // The mask drops the file type bits and keeps the permissions. A file that cannot be read by
    // stat gives 0, so comparing with 0600 fails for a missing file too.
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(UserModel, FirstStartRegistersAndKeepsTheProfile) {
    for (const char* platform : {"Android", "iPhone OS"}) {
        SCOPED_TRACE(platform);
        // A new TestApp for each platform means no stored profile, so the second round registers
        // as well.
        TestApp t(withSettings(
            {{"platform", platform}, {"model", "Desk 1"}, {"platform_ver", "12.1"}, {"device_id", "dev-42"}}));
        auto& user = t.app().require<Model::userModel>();
        EventLog events(user);
        user.restore();
        // The three events of one accepted reply mark its end: the profile is cached, read back
        // and announced.
        ASSERT_TRUE(t.pumpUntil([&] { return events.names.size() == 3; }, 600));

        auto sent = t.server().requests("user/register.php");
        ASSERT_EQ(sent.size(), 1u);
        // The whole map is compared, so an extra field fails as well as a missing one.
        // Registration names the device __device_id, while init uses device_id.
        EXPECT_EQ(sent[0].fields, (Fields{{"__device_id", "dev-42"},
                                          {"app_ver", "1"},
                                          {"model", "Desk 1"},
                                          {"platform", platform},
                                          {"platform_ver", "12.1"}}));
        EXPECT_EQ(t.server().count("user/init.php"), 0u);

        EXPECT_EQ(events.names,
                  (std::vector<std::string>{"user_model-setCache", "user_model-getCache", "user_model-initListener"}));
        EXPECT_EQ(events.fields[2]["type"], "register");
        ojson stored = ojson::parse(fileText(t));
        const auto& info = t.app().g.userInfoData;
        // The same value has two names: uid in the file and in the reply, id in userInfoData.
        EXPECT_EQ(info["id"], stored["uid"]);
        EXPECT_EQ(info["token"], stored["token"]);
        EXPECT_EQ(events.fields[2]["data"], stored);
        // Asks the server's own player list, which shows that the stored pair is one it issued and
        // not merely one that agrees with itself.
        EXPECT_TRUE(t.server().players().check(stored["uid"].get<std::string>(), stored["token"].get<std::string>()));
        // The file holds the token, so only its owner may read or write it.
        EXPECT_EQ(mode(t.documents() / "userInfo.text"), 0600u);
    }
}

TEST(UserModel, FirstStartWithoutADeviceIdSendsFourFields) {
    TestApp t(withSettings({{"device_id", ""}}));
    auto& user = t.app().require<Model::userModel>();
    // Called directly, without restore(), because only the posted fields matter here. An empty
    // device id drops the field instead of sending it empty.
    user.register_();
    ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("user/register.php") == 1; }, 600));
    Fields sent = t.server().requests("user/register.php").at(0).fields;
    std::vector<std::string> names;
    // Fields is a std::map, so the names come out sorted by key whatever order they were posted
    // in.
    for (auto& [k, v] : sent) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"app_ver", "model", "platform", "platform_ver"}));
}

TEST(UserModel, LaterStartReplaysTheCacheThenInits) {
    TestApp t(withSettings({{"device_id", "dev-7"}}));
    t.app().require<Model::userModel>().restore();
    // The token appears in userInfoData once the registration reply has been taken, so the file
    // can be read after this.
    ASSERT_TRUE(t.pumpUntil([&] { return t.app().g.userInfoData.contains("token"); }, 600));
    ojson first = ojson::parse(fileText(t));

    // The documents and the server's request counts outlive the relaunch: the profile is found
    // again, and the register count is still 1 at the end.
    t.relaunch();
    auto& user = t.app().require<Model::userModel>();
    EventLog events(user);
    user.restore();
    // Before anything is sent: the player is known from the file.
    ASSERT_EQ(events.names.size(), 3u);
    EXPECT_EQ(events.fields[2]["type"], "cacheData");
    EXPECT_EQ(t.app().g.userInfoData["id"], first["uid"]);
    EXPECT_EQ(t.app().g.userInfoData["token"], first["token"]);
    EXPECT_EQ(t.app().g.userData["uid"], first["uid"]);
    // No frame has been pumped since restore(), so the three cacheData events came from inside
    // that call.
    EXPECT_EQ(t.server().count("user/init.php"), 0u);

    // The init reply sends the same three events again, which makes six, with its initListener
    // event at index 5.
    ASSERT_TRUE(t.pumpUntil([&] { return events.names.size() == 6; }, 600));
    EXPECT_EQ(events.fields[5]["type"], "init");
    auto sent = t.server().requests("user/init.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at("uid"), first["uid"].get<std::string>());
    EXPECT_EQ(sent[0].fields.at("token"), first["token"].get<std::string>());
    EXPECT_EQ(sent[0].fields.at("device_id"), "dev-7");
    EXPECT_EQ(sent[0].fields.count("__device_id"), 0u);
    for (const char* k : {"app_ver", "platform", "model", "platform_ver"}) EXPECT_EQ(sent[0].fields.count(k), 1u) << k;
    EXPECT_EQ(t.server().count("user/register.php"), 1u); // only the first start's
    EXPECT_EQ(ojson::parse(fileText(t))["uid"], first["uid"]);
}

TEST(UserModel, UnusableProfileFileIsKeptAsideBeforeANewRegistration) {
    // Far above the limit of 256 bytes for a uid or a token.
    const std::string huge(4096, 'T');
    // The cases cover JSON that does not parse, JSON that is not an object, a missing uid or
    // token, an empty uid, values that are not strings, an empty file and oversized values. Each
    // must lead to a registration and not to an init.
    for (std::string old : std::vector<std::string>{
             "{torn", "[]", "\"text\"", "{\"uid\":\"a\"}", "{\"token\":\"t\"}", "{\"uid\":\"\",\"token\":\"t\"}",
             "{\"uid\":true,\"token\":\"t\"}", "{\"uid\":\"a\",\"token\":null}", "",
             // an identity no server gives: it would be uploaded at every start
             "{\"uid\":\"a\",\"token\":\"" + huge + "\"}", "{\"uid\":\"" + huge + "\",\"token\":\"t\"}"}) {
        SCOPED_TRACE(old);
        TestApp t;
        // Must be written before restore(), which is the call that reads the file and decides
        // between init and register.
        t.dir().write("documents/userInfo.text", old);
        t.app().require<Model::userModel>().restore();
        ASSERT_TRUE(t.pumpUntil([&] { return t.app().g.userInfoData.contains("token"); }, 600));
        EXPECT_EQ(t.server().count("user/register.php"), 1u);
        EXPECT_EQ(t.server().count("user/init.php"), 0u);
        std::vector<std::string> aside;
        for (auto& e : std::filesystem::directory_iterator(t.documents()))
            if (e.path().filename().string().rfind("userInfo.text.corrupt-", 0) == 0)
                aside.push_back(e.path().filename());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0], "userInfo.text.corrupt-1700000000");
        // The old content is kept byte for byte, even when it is empty or cannot be parsed.
        EXPECT_EQ(t.dir().read("documents/" + aside[0]), old);
        EXPECT_TRUE(Model::userModel::usable(ojson::parse(fileText(t))));
    }
}

TEST(UserModel, ProfileFieldsAsUserInfoDataHoldsThem) {
    TestApp t;
    auto& user = t.app().require<Model::userModel>();
    // Feeds a reply straight to initListener, with no server involved. The uid and token are
    // filled in so that each profile is usable and only the field under test varies. The data is
    // returned by value, so a later reply does not alter an earlier result.
    auto reply = [&](ojson profile) {
        profile["uid"] = "u";
        profile["token"] = "t";
        user.initListener(ojson{{"result", "success"}, {"type", "init"}, {"profile", profile}}.dump());
        return t.app().g.userInfoData;
    };
    // With nothing but uid and token given, four fields get defaults, while item is left out
    // altogether.
    nlohmann::json d = reply(ojson::object());
    EXPECT_EQ(d["id"], "u");
    EXPECT_EQ(d["token"], "t");
    EXPECT_EQ(d["ads_type"], "banner");
    EXPECT_EQ(d["interstitial"], 0);
    EXPECT_EQ(d["ads_stage"], 0);
    EXPECT_EQ(d["is_block"], true);
    EXPECT_FALSE(d.contains("item"));

    struct Case {
        const char* key;
        ojson given;
        nlohmann::json want; // null: absent
    };
    // Numbers may come as text: "3" gives 3. Text that is no number gives 0 for interstitial but
    // leaves item out. A false counts as not given for is_block and ads_type, which fall back to
    // true and "banner", while is_share keeps its false. Any other value, such as "no" for
    // is_block, passes through.
    for (const Case& c : {Case{"interstitial", "3", 3.0},
                          {"interstitial", "x", 0.0},
                          {"ads_stage", 2, 2.0},
                          {"item", "12", 12.0},
                          {"item", "lots", nullptr},
                          {"rare_item", 4, 4.0},
                          {"is_block", false, true},
                          {"is_block", "no", "no"},
                          {"ads_type", "icon", "icon"},
                          {"ads_type", false, "banner"},
                          {"is_share", true, true},
                          {"is_share", false, false},
                          {"is_review", nullptr, nullptr}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.given.dump());
        ojson p = ojson::object();
        p[c.key] = c.given;
        nlohmann::json got = reply(p);
        if (c.want.is_null()) EXPECT_FALSE(got.contains(c.key));
        else EXPECT_EQ(got[c.key], c.want);
    }

    // A field the new profile lacks is gone, even if the last one had it; others are kept.
    t.app().g.userInfoData["point"] = 9;
    // Sets two optional fields so that the empty profile after it can be seen to remove them. The
    // point value, which no profile here carries, has to survive both replies.
    reply({{"is_share", true}, {"is_debug", true}});
    d = reply(ojson::object());
    EXPECT_FALSE(d.contains("is_share"));
    EXPECT_FALSE(d.contains("is_debug"));
    EXPECT_EQ(d["point"], 9);

    EXPECT_FALSE(t.app().g.isTested);
    // The number 1 is enough to set g.isTested, a flag kept outside userInfoData.
    reply({{"is_tested", 1}});
    EXPECT_TRUE(t.app().g.isTested);
}

TEST(UserModel, RepliesWithoutAUsableProfileChangeNothing) {
    TestApp t;
    auto& user = t.app().require<Model::userModel>();
    EventLog events(user);
    // The first three are not JSON objects, the next three have a result that is missing, false or
    // null, and the last four report success without a usable profile. None may throw or leave a
    // trace.
    for (const char* r : {"", "nope", "[]", R"({"profile":{"uid":"u","token":"t"}})",
                          R"({"result":false,"profile":{"uid":"u","token":"t"}})",
                          R"({"result":null,"profile":{"uid":"u","token":"t"}})", R"({"result":"success"})",
                          R"({"result":"success","profile":"u"})", R"({"result":"success","profile":{"uid":"u"}})",
                          R"({"result":"success","profile":{"uid":"u","token":""}})"}) {
        SCOPED_TRACE(r);
        user.initListener(r);
    }
    EXPECT_TRUE(events.names.empty());
    EXPECT_FALSE(std::filesystem::exists(t.documents() / "userInfo.text"));
    EXPECT_TRUE(t.app().g.userInfoData.empty());
}

TEST(UserModel, UidAndTokenAreBoundedAt256Bytes) {
    struct Case {
        size_t uid, token;
        bool usable;
    };
    // Uid and token are measured separately: 256 bytes each is accepted, and 257 in either one
    // refuses the whole profile, however short the other is.
    for (Case c : {Case{256, 256, true}, Case{1, 1, true}, Case{257, 8, false}, Case{8, 257, false},
                   Case{8, size_t{1} << 20, false}}) {
        SCOPED_TRACE(std::to_string(c.uid) + " " + std::to_string(c.token));
        TestApp t;
        ojson profile = {{"uid", std::string(c.uid, 'u')}, {"token", std::string(c.token, 't')}};
        EXPECT_EQ(Model::userModel::usable(profile), c.usable);
        // A reply with such a profile is taken, or changes nothing, as an empty one does.
        t.app().require<Model::userModel>().initListener(
            ojson{{"result", "success"}, {"type", "register"}, {"profile", profile}}.dump());
        EXPECT_EQ(std::filesystem::exists(t.documents() / "userInfo.text"), c.usable);
        EXPECT_EQ(t.app().g.userInfoData.contains("token"), c.usable);
    }
}

TEST(UserModel, ARedirectToAnotherPortIsNotFollowedAndThePlayerStays) {
    // The game's server answers init with a 307 to a server on another port, which would take the
    // post (uid and token) and answer with a player of its own.
    gameserver::GameServer other;
    // Started first, because its address goes into the redirect built on the next line.
    ASSERT_TRUE(other.start()) << other.error();
    testsupport::RawServer redirecting(testsupport::RawAnswer::redirect(307, other.url("user/register.php")));
    TestApp t(withSettings({{"server_host", redirecting.address()}}));
    const std::string stored = R"({"uid":"mine","token":"secret"})";
    t.dir().write("documents/userInfo.text", stored);
    t.app().require<Model::userModel>().restore();
    // Two attempts, 6000 ms apart: each 307 counts as an error answer and is tried again.
    ASSERT_TRUE(t.pumpUntil([&] { return redirecting.connections() >= 2; }, 6000 / TestApp::kFrameMs + 600));
    // Extra frames give a followed redirect time to reach the other server, so that the empty
    // request list means something.
    t.frames(10);
    EXPECT_TRUE(other.allRequests().empty());
    EXPECT_EQ(ojson::parse(fileText(t)), ojson::parse(stored));
    EXPECT_EQ(t.app().g.userInfoData["id"], "mine");
    EXPECT_EQ(t.app().g.userInfoData["token"], "secret");
}

TEST(UserModel, ServerRefusingAStaleTokenLeavesTheStoredPlayer) {
    TestApp t;
    t.dir().write("documents/userInfo.text", R"({"uid":"gone","token":"old"})");
    auto& user = t.app().require<Model::userModel>();
    user.restore();
    // This server issued no player "gone", so it refuses the pair. The count goes up when the
    // request arrives, and the frames after it let the answer be handled.
    ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("user/init.php") == 1; }, 600));
    t.frames(30);
    EXPECT_EQ(ojson::parse(fileText(t)), ojson::parse(R"({"uid":"gone","token":"old"})"));
    EXPECT_EQ(t.app().g.userInfoData["id"], "gone");
    // Nothing is left waiting: unlike a 500 or a redirect, this refusal is not tried again.
    EXPECT_EQ(t.app().require<Module::network>().pending(), 0u);
}

TEST(UserModel, TheTokenNeverReachesTheLog) {
    TestApp t;
    // Makes registration fail with a 500 first, so that the error and retry path runs before a
    // token arrives. That is why the wait below allows 1200 frames instead of 600.
    t.server().script("user/register.php", gameserver::Script::reply(500, "busy"));
    auto& user = t.app().require<Model::userModel>();
    user.restore();
    ASSERT_TRUE(t.pumpUntil([&] { return t.app().g.userInfoData.contains("token"); }, 1200));
    std::string token = t.app().g.userInfoData["token"];
    // The relaunch adds the other route of the token, read from the file and posted to init.
    t.relaunch();
    t.app().require<Model::userModel>().restore();
    ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("user/init.php") == 1; }, 600));
    t.frames(10);
    for (const std::string& line : t.log) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST(UserModel, MissingProfileIsAProgrammingError) {
    TestApp t;
    try {
        // A default-built JSON value is null. FAIL is reached if nothing is thrown, and an
        // exception of another type passes the handler and fails the test as well.
        t.app().require<Model::userModel>().setCache(ojson());
        FAIL();
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), "Fatal Error : not found data"); }
}

} // namespace
