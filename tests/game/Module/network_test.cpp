/*
 * Runs the network module against a scripted local server and checks how it sends, retries, gives
 * up and hands out answers. The tests script replies for a path, call request() and then pump
 * frames, so waits of seconds pass on the engine's clock rather than in real time. Two retry rules
 * shape most expectations: an HTTP error is retried after 6000 ms for up to ten attempts, and a
 * request without an answer after 50 ms for up to a hundred. Giving up is silent, so tests detect
 * it through pending() and not through the listener.
 */
#include "Module/network.h"

#include "engine/Engine.h"
#include "engine/data/Json.h"
#include "support/RawServer.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gameserver::Script;
using testsupport::TestApp;
using ojson = nlohmann::ordered_json;

constexpr double kFrame = TestApp::kFrameMs;

// When attempts start and end, read off the engine's running transfers after every frame: a
// rise is an attempt sent (by its retry timer), a fall its answer (or its cancel).
struct Attempts {
    // Watches the number of running transfers and not single requests, so it fits tests with one
    // request in flight.
    TestApp& t;
    std::vector<double> sent, ended;
    size_t last = 0;
    explicit Attempts(TestApp& app) : t(app) {}
    // Must follow request() directly, before any frame, because it records the start time and the
    // transfer count that watch() compares with.
    void begin() { // the first attempt goes out inside request()
        sent.push_back(t.engine().clock.nowMs());
        last = t.engine().http.running();
    }
    void watch() {
        size_t now = t.engine().http.running();
        // Only the net change since the last frame is visible, so times are exact to one frame.
        if (now > last) sent.push_back(t.engine().clock.nowMs());
        if (now < last) ended.push_back(t.engine().clock.nowMs());
        last = now;
    }
    bool until(const std::function<bool()>& pred, int maxFrames) {
        return t.pumpUntil(
            [&] {
                // Comes before the predicate so that conditions on sent and ended see the current
                // frame.
                watch();
                return pred();
            },
            maxFrames);
    }
};

struct NetworkFixture : ::testing::Test {
    TestApp t;
    // Belongs to the first App. After relaunch() that App is gone, so tests fetch the module again
    // instead of using this reference.
    Module::network& net = t.app().require<Module::network>();
    std::string url(const std::string& path) { return t.app().g.urlBase + path; }
};

TEST_F(NetworkFixture, HttpErrorsNineTimesThenOkGivesTenAttemptsAndOneCall) {
    t.server().script("user/init.php", Script::reply(500, "busy").forTimes(9));
    std::vector<Module::NetworkEvent> heard;
    Attempts a(t);
    net.request(url("user/init.php"), "POST", [&](const Module::NetworkEvent& e) { heard.push_back(e); },
                {{"uid", "u1"}, {"token", "t1"}});
    a.begin();
    // Nine waits of 6000 ms lie between ten attempts. The limit allows for ten waits plus 2000
    // frames for the transfers.
    ASSERT_TRUE(a.until([&] { return !heard.empty(); }, 10 * 6000 / kFrame + 2000));
    // Extra frames give a second, unwanted call the chance to show up.
    t.frames(10);

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].status, 200);
    EXPECT_FALSE(heard[0].isError);
    EXPECT_EQ(ojson::parse(heard[0].response)["result"], false); // the server does not know u1
    ASSERT_EQ(a.sent.size(), 10u);
    for (size_t i = 1; i < a.sent.size(); ++i) {
        SCOPED_TRACE(i);
        // Measured from the end of the failed attempt. A timer fires on a frame, so the wait may
        // be up to one frame too long but not too short, and 1e-6 absorbs floating-point rounding.
        double wait = a.sent[i] - a.ended[i - 1];
        EXPECT_GE(wait, 6000 - 1e-6);
        EXPECT_LT(wait, 6000 + kFrame + 1e-6);
    }
    // Every attempt resends the same fields, each under a boundary of its own.
    auto seen = t.server().requests("user/init.php");
    ASSERT_EQ(seen.size(), 10u);
    std::set<std::string> types;
    for (const auto& r : seen) {
        EXPECT_EQ(r.fields, (std::map<std::string, std::string>{{"token", "t1"}, {"uid", "u1"}}));
        types.insert(r.headers.at("content-type"));
    }
    // The content type carries the boundary, so ten different values show that each attempt built
    // its body anew.
    EXPECT_EQ(types.size(), 10u);
    EXPECT_EQ(net.pending(), 0u);
}

TEST_F(NetworkFixture, TenHttpErrorsGiveUpInSilence) {
    t.server().script("ads/init.php", Script::reply(500, "busy").always());
    int calls = 0;
    net.request(url("ads/init.php"), "POST", [&](const Module::NetworkEvent&) { ++calls; }, {{"platform", "Android"}});
    // The listener is not called on giving up, so pending() falling to 0 is the signal to wait
    // for.
    ASSERT_TRUE(t.pumpUntil([&] { return net.pending() == 0; }, 11 * 6000 / kFrame + 2000));
    // Longer than three retry waits, so an eleventh attempt would be counted below.
    t.advance(20000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.server().count("ads/init.php"), 10u);
    EXPECT_FALSE(net.online());
    EXPECT_TRUE(t.engine().alerts().empty());
}

TEST_F(NetworkFixture, NoAnswerAtAllGivesHundredAttemptsFiftyMsApart) {
    t.server().script("notification/init.php", Script::dropped().always());
    int calls = 0;
    Attempts a(t);
    net.request(url("notification/init.php"), "POST", [&](const Module::NetworkEvent&) { ++calls; },
                {{"platform", "Android"}});
    a.begin();
    ASSERT_TRUE(a.until([&] { return net.pending() == 0; }, 30000));
    t.advance(1000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.server().count("notification/init.php"), 100u);
    // A hundred attempts have 99 waits between them, about 5 seconds on the engine's clock.
    ASSERT_EQ(a.sent.size(), 100u);
    for (size_t i = 1; i < a.sent.size(); ++i) {
        SCOPED_TRACE(i);
        double wait = a.sent[i] - a.ended[i - 1];
        EXPECT_GE(wait, 50 - 1e-6);
        EXPECT_LT(wait, 50 + kFrame + 1e-6);
    }
}

TEST_F(NetworkFixture, EachAttemptOwnsItsTimeout) {
    // The first attempt fails at once, the second is never answered: its own 30 s run from its
    // own start, and a timed-out attempt is retried 50 ms later like one that got no answer.
    t.realWaitMs = 1; // the held connection would otherwise cost a real wait every frame
    t.server().script("store/reward.php", Script::reply(500, "busy"));
    // Scripts for one path are used up in order: one error, then two held connections, then the
    // server's normal answer to the fourth attempt.
    t.server().script("store/reward.php", Script::held().forTimes(2));
    int calls = 0;
    Attempts a(t);
    net.request(url("store/reward.php"), "POST", [&](const Module::NetworkEvent&) { ++calls; },
                {{"platform", "Android"}});
    a.begin();
    ASSERT_TRUE(a.until([&] { return a.sent.size() == 4; }, (6000 + 2 * 30100) / kFrame + 2000));
    ASSERT_TRUE(t.pumpUntil([&] { return calls == 1; }, 600));

    // The gap also includes the time the error reply took, so only its lower limit is checked.
    EXPECT_GE(a.sent[1] - a.sent[0], 6000 - 1e-6);
    for (size_t i : {2u, 3u}) {
        SCOPED_TRACE(i);
        double gap = a.sent[i] - a.sent[i - 1];
        // 30000 ms of timeout plus 50 ms of retry wait. The upper limit allows two frames, one for
        // noticing the timeout and one for the retry timer.
        EXPECT_GE(gap, 30050 - 1e-6);
        EXPECT_LT(gap, 30050 + 2 * kFrame + 1e-6);
    }
    EXPECT_EQ(t.server().count("store/reward.php"), 4u);
}

TEST_F(NetworkFixture, NeverAnsweringServerGetsSecondAttemptAfter30050Ms) {
    t.realWaitMs = 1;
    t.server().script("user/register.php", Script::held().always());
    Attempts a(t);
    net.request(url("user/register.php"), "POST", [](const Module::NetworkEvent&) { ADD_FAILURE(); },
                {{"platform", "Android"}});
    a.begin();
    ASSERT_TRUE(a.until([&] { return a.sent.size() == 2; }, 30100 / kFrame + 600));
    double gap = a.sent[1] - a.sent[0];
    EXPECT_GE(gap, 30050 - 1e-6);
    EXPECT_LT(gap, 30050 + 2 * kFrame + 1e-6);
    // The client's start time is known before the server has logged the request, so the count may
    // need more frames.
    ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("user/register.php") == 2; }, 600));
}

TEST_F(NetworkFixture, StateIsPerRequestNotPerUrl) {
    // Two requests to one address, both failing first: each retries itself with its own fields
    // and its listener hears its own answer once.
    t.server().script("ranking/post_score.php", Script::reply(500, "busy").forTimes(2));
    std::vector<std::string> heard;
    net.request(url("ranking/post_score.php"), "POST", [&](const Module::NetworkEvent&) { heard.push_back("a"); },
                {{"score", 1}});
    net.request(url("ranking/post_score.php"), "POST", [&](const Module::NetworkEvent&) { heard.push_back("b"); },
                {{"score", 2}});
    net.request(url("ranking/ranking.php"), "POST", [&](const Module::NetworkEvent&) { heard.push_back("c"); },
                {{"uid", "x"}});
    ASSERT_TRUE(t.pumpUntil([&] { return heard.size() == 3; }, 2 * 6000 / kFrame + 2000));
    // More than two retry waits, so a duplicate retry or a second call would appear before the
    // checks.
    t.advance(13000);
    // The order in which the answers arrive is not part of the rule, so it is sorted away.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c"}));
    std::multiset<std::string> scores;
    for (const auto& r : t.server().requests("ranking/post_score.php")) scores.insert(r.fields.at("score"));
    // Each score arrives twice, once for the error and once for the retry. If the requests shared
    // their fields, one score would appear too often and the other too seldom.
    EXPECT_EQ(scores, (std::multiset<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(t.server().count("ranking/ranking.php"), 1u);
}

TEST_F(NetworkFixture, BodyParsesBackIntoExactlyItsFields) {
    ojson params = ojson::object();
    params["text"] = "ねこ";
    params["lines"] = "one\ntwo\r\nthree\r";
    params["empty"] = "";
    params["half"] = 2.5;
    params["height"] = 1136;
    params["big"] = 1e15;
    // A null value is left out of the form altogether, so eight parameters arrive as seven fields.
    params["missing"] = nullptr;
    params["q\"uote"] = "x";
    bool heard = false;
    net.request(
        url("user/register.php"), "POST", [&](const Module::NetworkEvent&) { heard = true; }, params);
    ASSERT_TRUE(t.pumpUntil([&] { return heard; }, 600));
    auto seen = t.server().requests("user/register.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].formValid);
    // Form fields are texts: 2.5 arrives as "2.5" and 1e15 in full digits. The map sorts by name,
    // so sending order is not checked here.
    EXPECT_EQ(seen[0].fields, (std::map<std::string, std::string>{{"big", "1000000000000000"},
                                                                  {"empty", ""},
                                                                  {"half", "2.5"},
                                                                  {"height", "1136"},
                                                                  {"lines", "one\ntwo\r\nthree\r"},
                                                                  {"q\"uote", "x"},
                                                                  {"text", "ねこ"}}));
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].headers.at("mime-version"), "1.0");
    EXPECT_EQ(seen[0].headers.at("content-length"), std::to_string(seen[0].body.size()));
    EXPECT_EQ(seen[0].headers.count("user-agent"), 0u);

    // No fields: a body with no parts, which the server still reads as a form.
    heard = false;
    net.request(url("ads/init.php"), "POST", [&](const Module::NetworkEvent&) { heard = true; });
    ASSERT_TRUE(t.pumpUntil([&] { return heard; }, 600));
    auto empty = t.server().requests("ads/init.php");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].formValid);
    EXPECT_TRUE(empty[0].fields.empty());
}

TEST_F(NetworkFixture, ReplyKeysComeAfterTheListenerAndNotAfterForcedLogout) {
    struct Case {
        const char* what;
        std::string reply;
        std::vector<std::string> order; // what happened, in order
        std::optional<double> point;
    };
    // This address lies on the test server, so a popup may open it.
    const std::string own = url("popup.php");
    std::vector<Case> cases = {
        {"popup", R"({"remote_popup":")" + own + R"("})", {"listener", "popup " + own}, {}},
        // The popup would post the player's uid and token there: another port is another server.
        {"popup elsewhere", R"({"remote_popup":"http://127.0.0.1/p1"})", {"listener"}, {}},
        {"popup not a URL", R"({"remote_popup":"u"})", {"listener"}, {}},
        {"forced logout", R"({"forced_logout":true,"remote_popup":"http://x/p","time_is_money":5})", {"listener"}, {}},
        {"logout false",
         R"({"forced_logout":false,"remote_popup":")" + own + R"("})",
         {"listener", "popup " + own},
         {}},
        {"points", R"({"time_is_money":42})", {"listener"}, 42},
        {"points as text", R"({"time_is_money":"7"})", {"listener"}, 7},
        {"popup not a text", R"({"remote_popup":12,"time_is_money":"x"})", {"listener"}, {}},
        {"not json", "<html>", {"listener"}, {}},
        {"an array", R"([{"remote_popup":"u"}])", {"listener"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the points of the previous case, which could otherwise pass for this reply's
        // value.
        t.app().g.userInfoData.erase("point");
        t.server().script("user/init.php", Script::reply(200, c.reply));
        std::vector<std::string> order;
        net.showRemotePopup = [&](const std::string& u) { order.push_back("popup " + u); };
        net.request(url("user/init.php"), "POST", [&](const Module::NetworkEvent& e) {
            // The raw text reaches the listener unchanged even when it is not JSON, as with
            // "<html>".
            EXPECT_EQ(e.response, c.reply);
            // Decoded once for every listener, as the door decodes it.
            EXPECT_EQ(e.reply.dump(), engine::parseJson(c.reply).dump());
            order.push_back("listener");
        });
        ASSERT_TRUE(t.pumpUntil([&] { return !order.empty(); }, 600));
        // The keys are applied after the listener returns, so the order is compared a little
        // later.
        t.frames(2);
        EXPECT_EQ(order, c.order);
        // A numeric text counts as points, so "7" gives 7, while "x" leaves the entry absent.
        if (c.point) EXPECT_EQ(t.app().g.userInfoData.value("point", -1.0), *c.point);
        else EXPECT_FALSE(t.app().g.userInfoData.contains("point"));
    }
    // Without a popup module the key is read and nothing happens.
    net.showRemotePopup = nullptr;
    net.applyReplyKeys(R"({"remote_popup":"http://x/p"})");
}

TEST_F(NetworkFixture, ServerNamedUrlsGoOnlyToTheServerOrAnAllowedHost) {
    const std::string own = t.server().address(); // 127.0.0.1:PORT
    // The number and the entry with a space are unusable and must not spoil the others. Letter
    // case is ignored both here and in the address.
    t.app().settings().set("allowed_hosts", {"cdn.example", "Pics.Example:8443", "[::1]:9", 7, "bad host"});
    struct Case {
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://" + own + "/side/pawstack/popup.php", true},
        {"https://" + own + "/other/path", true},
        {"http://127.0.0.1/p", false},                                           // the server's host on another port
        {"http://localhost:" + std::to_string(t.server().port()) + "/p", false}, // another name for it
        {"http://cdn.example/a.png", true},
        {"https://CDN.example:444/a.png", true}, // a host without a port: any port
        {"http://cdn.example.evil.example/a.png", false},
        {"http://evil.example/cdn.example", false},
        {"http://cdn.example@evil.example/", false},
        {"https://pics.example:8443/x", true},
        {"https://pics.example/x", false}, // a host with a port: that port only
        {"http://[::1]:9/x", true},
        {"http://[::1]:10/x", false},
        {"ftp://cdn.example/x", false},
        {"cdn.example/x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(net.allowedUrl(c.url), c.allowed);
    }
    // A setting that is not a list allows nothing beyond the server.
    t.app().settings().set("allowed_hosts", "cdn.example");
    EXPECT_FALSE(net.allowedUrl("http://cdn.example/a.png"));
    EXPECT_TRUE(net.allowedUrl(url("x.php")));
}

TEST_F(NetworkFixture, AReplyOverTheCapIsNoAnswer) {
    // The reply is 3010 bytes long, 8 before the padding and 2 after it, which puts it between the
    // two plain caps of 2048 and 4096.
    t.server().script("ads/init.php", Script::reply(200, "{\"pad\":\"" + std::string(3000, 'p') + "\"}").always());
    struct Case {
        nlohmann::json cap; // the setting
        bool heard;
    };
    // The last three settings are no usable cap, and none of them may cause this reply to be
    // refused.
    for (const Case& c : {Case{4096, true}, Case{2048, false}, Case{-1, true}, Case{1e300, true}, Case{"lots", true}}) {
        SCOPED_TRACE(c.cap.dump());
        t.app().settings().set("reply_max_bytes", c.cap);
        // Requests of the previous case would otherwise count towards the three awaited below.
        t.server().clearLog();
        bool heard = false;
        // Fetched anew in each round, because the relaunch at the end of the loop replaces the
        // App.
        t.app().require<Module::network>().request(url("ads/init.php"), "POST",
                                                   [&](const Module::NetworkEvent&) { heard = true; });
        // Too long counts as no answer: retried 50 ms later.
        ASSERT_TRUE(t.pumpUntil([&] { return heard || t.server().count("ads/init.php") >= 3; }, 600));
        EXPECT_EQ(heard, c.heard);
        t.relaunch(); // drops the retries of a refused one
    }
}

TEST_F(NetworkFixture, AnEndlessReplyIsCutAtItsCapAndTheFramesGoOn) {
    testsupport::RawServer endless(testsupport::RawAnswer::endlessJson());
    bool heard = false;
    net.request(endless.url("side/pawstack/user/init.php"), "POST", [&](const Module::NetworkEvent&) { heard = true; },
                {{"uid", "u"}, {"token", "t"}});
    // Each attempt is cut at 1 MB and given up as no answer, and the next one follows 50 ms later.
    int frames = 0;
    // A fourth connection means three attempts have ended. The comma expression counts the frames
    // along the way.
    ASSERT_TRUE(t.pumpUntil([&] { return ++frames, endless.connections() >= 4; }, 600));
    EXPECT_FALSE(heard);
    // Still pending, because a request without an answer may make up to a hundred attempts.
    EXPECT_EQ(net.pending(), 1u);
    // Three attempts ended in well under a second of frames: none of them held a frame for long.
    EXPECT_LT(frames, 60);
    // Allows 64 MiB for each of the four connections. An endless reply that was not cut could pass
    // this limit.
    EXPECT_LT(endless.bytesSent(), size_t{4} * (size_t{64} << 20));
    // The listener refers to the local variable heard, and the fixture outlives it, so the request
    // is dropped while heard still exists.
    t.relaunch();
}

TEST_F(NetworkFixture, MissingListenerIsAProgrammingError) {
    try {
        net.request(url("user/init.php"), "POST", nullptr);
        // The text is compared exactly, including the space at its end, which is why the exception
        // is caught by hand.
        FAIL();
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), "Error: Not found Listener "); }
    // The check comes before the request is registered, so nothing is left behind to retry.
    EXPECT_EQ(net.pending(), 0u);
}

TEST_F(NetworkFixture, LeavingTheGameMidRequestCallsNobody) {
    t.server().script("user/init.php", Script::held());
    t.server().script("ads/init.php", Script::reply(500, "busy"));
    net.request(url("user/init.php"), "POST", [](const Module::NetworkEvent&) { ADD_FAILURE(); });
    net.request(url("ads/init.php"), "POST", [](const Module::NetworkEvent&) { ADD_FAILURE(); });
    // Waits for the moment when one request is still held by the server and the other has had its
    // error and is waiting for its retry.
    ASSERT_TRUE(
        t.pumpUntil([&] { return t.server().count("ads/init.php") == 1 && t.engine().http.running() == 1; }, 600));
    t.relaunch(); // the old App, its transfers and its retry timer go
    // Gives a callback left over from the old App the chance to fire and fail the test.
    t.frames(5);
    EXPECT_EQ(t.app().require<Module::network>().pending(), 0u);
}

TEST(NetworkHttps, WorksWithCertificateChecks) {
    testsupport::TestAppOptions options;
    options.https = true;
    TestApp t(options);
    // rfind with position 0 tests for a prefix, here that the base address uses https and the
    // local host.
    ASSERT_EQ(t.app().g.urlBase.rfind("https://127.0.0.1:", 0), 0u);
    std::string reply;
    t.app().require<Module::network>().request(t.app().g.urlBase + "store/reward.php", "POST",
                                               [&](const Module::NetworkEvent& e) { reply = e.response; },
                                               {{"platform", "Android"}});
    ASSERT_TRUE(t.pumpUntil([&] { return !reply.empty(); }, 600));
    // A parsed reward shows that the whole reply came through the encrypted connection, not merely
    // that it opened.
    EXPECT_TRUE(ojson::parse(reply)["reward"].is_object());
    EXPECT_EQ(t.server().requests("store/reward.php").at(0).fields.at("platform"), "Android");
}

} // namespace
