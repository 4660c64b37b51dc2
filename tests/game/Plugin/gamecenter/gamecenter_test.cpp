// The game-network wrapper and the ranking chooser: the wrapper on the network's double and on
// the local stand-in, the chooser's alert and both branches, the ads kept and shown again once.
#include "Plugin/gamecenter/gamecenter_v1.h"

#include "App.h"
#include "Plugin/murmura/murmura.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Plugin::gamecenter;

namespace {

// The platform is written after the extra settings are copied in, so it wins over a "platform" key
// in them. The server is off, so nothing here depends on a reply from one.
testsupport::TestAppOptions on(const std::string& platform, nlohmann::json extra = nlohmann::json::object()) {
    testsupport::TestAppOptions o;
    o.server = false;
    o.builtAssets = true;
    o.settings = extra;
    o.settings["platform"] = platform;
    return o;
}

struct Wrapper : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    platform::RecordingGameNetwork* net = nullptr;
    // Each call builds a new app and a new recorder, so login state, alerts and recorded calls
    // start from nothing. The wrapper takes ownership of the recorder; net is only a borrowed
    // pointer for reading calls and giving answers, and it must not be used before start().
    void start(const std::string& platform) {
        t = std::make_unique<testsupport::TestApp>(on(platform));
        auto n = std::make_unique<platform::RecordingGameNetwork>();
        net = n.get();
        gc().setNetwork(std::move(n));
    }
    gamecenter& gc() { return t->app().require<gamecenter>(); }
    // Keeps just the name of each recorded call, in order. Parameters have to be read from
    // net->calls.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (auto& c : net->calls) out.push_back(c.what);
        return out;
    }
};

TEST_F(Wrapper, AndroidLogsInByTheLoginAnswerAndReportsAStartUpError) {
    start("Android");
    gc().setHighScore(10); // too early: only start-up and the login
    ASSERT_EQ(calls(), std::vector<std::string>{"init"});
    // The answer is what moves things on: the login follows it without another call from the game.
    // The score of 10 is not queued, since the list afterwards holds "init" and "login" and no
    // score.
    net->answer("init", {{"type", "init"}, {"isError", false}});
    EXPECT_TRUE(gc().initialised);
    EXPECT_EQ(calls(), (std::vector<std::string>{"init", "login"}));
    EXPECT_FALSE(gc().logined);
    net->answer("login", {{"type", "login"}, {"isError", false}});
    EXPECT_EQ(gc().logined, true);
    gc().setHighScore(20); // no category: nothing
    // Still the two calls from start-up and login: being logged in is not enough, a category must
    // be set before a score is sent.
    EXPECT_EQ(net->calls.size(), 2u);
    gc().category = "best";
    gc().setHighScore(30);
    EXPECT_EQ(net->calls.back().params["localPlayerScore"]["value"], 30);
    // An empty identifier throws even with the login complete, so it is treated as a caller's
    // mistake and not as a state to wait out.
    EXPECT_THROW(gc().setAchievements(""), std::logic_error);

    start("Android");
    // The fresh app has no alerts yet, so the single alert counted below can only come from the
    // failed answer.
    gc().init();
    net->answer("init", {{"type", "init"}, {"isError", true}, {"errorCode", 4}, {"errorMessage", "サインインできません"}});
    ASSERT_EQ(t->engine().alerts().size(), 1u);
    EXPECT_EQ(t->engine().alerts()[0].title, "Failed!");
    EXPECT_EQ(t->engine().alerts()[0].message, "サインインできません");
    EXPECT_FALSE(gc().initialised);
}

TEST_F(Wrapper, IOSLogsInOnlyByTheStartUpAnswerWithData) {
    start("iPhone OS");
    // Asking for a board while logged out shows the login alert and also begins the start-up,
    // which is why an "init" answer can be given next.
    gc().showRankingBoard({});
    ASSERT_EQ(t->engine().alerts().size(), 1u);
    EXPECT_EQ(t->engine().alerts()[0].title, "ランキング");
    EXPECT_EQ(t->engine().alerts()[0].message, "GameCenterにログインして下さい。");
    // An answer under "init" whose type is "showSignIn" is not a finished start-up; only the type
    // "init" below sets initialised.
    net->answer("init", {{"type", "showSignIn"}});
    EXPECT_FALSE(gc().initialised);
    gc().login();
    net->answer("init", {{"type", "init"}, {"data", true}});
    EXPECT_TRUE(gc().initialised);
    EXPECT_EQ(gc().logined, true);
    std::vector<std::string> heard;
    // Attached after the start-up answers, so heard holds only what comes later. The network's
    // answer reaches listeners as an event named after it.
    auto l = makeListener([&](Event& e) { heard.push_back(e.name); });
    gc().addEventListener(l);
    gc().login();
    net->answer("loadLocalPlayer", {{"type", "loadLocalPlayer"}, {"data", {{"alias", "p"}}}});
    EXPECT_EQ(heard, std::vector<std::string>{"loadLocalPlayer"});
    int done = 0;
    gc().showRankingBoard({.onCompleted = [&] { ++done; }});
    // The callback waits for the network to report the board; opening it alone does not call
    // onCompleted.
    net->answer("show:leaderboards", {{"type", "leaderboards"}});
    EXPECT_EQ(done, 1);
}

TEST(LocalGameNetwork, KeepsScoresInThePlatformFolderAndListsThemOnItsBoard) {
    testsupport::TestApp t(on("Android"));
    auto& gc = t.app().require<gamecenter>();
    gc.category = "cats";
    // Sent before start-up, so as with the recorder it only sets start-up and login going. The two
    // 50 ms steps after it give the local network time to answer both.
    gc.setHighScore(100);
    t.advance(50);
    t.advance(50);
    EXPECT_TRUE(gc.initialised);
    EXPECT_EQ(gc.logined, true);
    gc.setHighScore(250);
    // Lower than the 250 before it: the file must keep the best score and not the latest, so 250
    // is expected below.
    gc.setHighScore(90);
    t.advance(50);
    const auto file = t.documents() / ".platform" / platform::LocalGameNetwork::kFile;
    std::ifstream in(file);
    EXPECT_EQ(nlohmann::json::parse(in)["scores"]["cats"], 250);
    int closed = 0;
    gc.showRankingBoard({.onCompleted = [&] { ++closed; }});
    t.advance(50);
    EXPECT_TRUE(t.engine().screenshot((t.dir() / "gn.png").string()));
    // With the variable set, the picture is also copied to that folder, replacing an earlier one,
    // because the test's own folder is temporary.
    if (const char* keep = std::getenv("MIKEDAMA_SHOTS"))
        std::filesystem::copy_file(t.dir() / "gn.png", std::string(keep) + "/gn.png", std::filesystem::copy_options::overwrite_existing);
    // A tap on the open board closes it, and the close is reported back through the same
    // onCompleted path as a real network's board.
    t.engine().tap(320, 600);
    t.advance(50);
    EXPECT_EQ(closed, 1);

    // A second app whose setting makes the local network refuse to start. It must end in the same
    // alert as an error answer from the recorder.
    testsupport::TestApp failing(on("Android", {{"game_network_fail", true}}));
    failing.app().require<gamecenter>().init();
    failing.advance(50);
    ASSERT_EQ(failing.engine().alerts().size(), 1u);
    EXPECT_EQ(failing.engine().alerts()[0].title, "Failed!");
}

struct Chooser : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    std::vector<std::string> shown;
    nlohmann::json showing = {{"footer", {{"y", 1000}}}, {"icon_footer1", {{"y", 990}}}};
    platform::RecordingGameNetwork* net = nullptr;

    gamecenter_v1& chooser() { return t->app().require<gamecenter_v1>(); }
    void start(const std::string& platform) {
        t = std::make_unique<testsupport::TestApp>(on(platform));
        auto n = std::make_unique<platform::RecordingGameNetwork>();
        net = n.get();
        t->app().require<gamecenter>().setNetwork(std::move(n));
        auto& c = chooser();
        // The four hooks stand in for the ad code. Removing a slot erases it from showing, so an
        // empty showing proves the ads went down; show only notes the slot and does not put it
        // back. A prepared slot gets a prefix to tell loading from showing.
        c.ads.showing = [this] { return showing; };
        c.ads.show = [this](const std::string& slot, const nlohmann::json&) { shown.push_back(slot); };
        c.ads.remove = [this](const std::string& slot) { showing.erase(slot); };
        c.ads.prepare = [this](const std::string& slot) { shown.push_back("prepare:" + slot); };
    }
};

TEST_F(Chooser, TheServicesBoardTakesTheAdsDownAndACancelAndTheCloseShowThemOnce) {
    start("Android");
    int started = 0, completed = 0;
    // Through the wrapper: the chooser has replaced its board operation.
    chooser().wrapper.showRankingBoard({.onCompleted = [&] { ++completed; }, .onStarted = [&] { ++started; }});
    auto alerts = t->engine().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ランキング");
    EXPECT_EQ(alerts[0].message, "どちらのランキングを見ますか？");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"世界ランキング", "ムルムランキング"}));
    // Buttons count from 1 in the order listed above, so 2 is the service's own board and 1 is the
    // game network's.
    t->engine().pressAlert(2);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(showing.empty());
    // Both slots are remembered by the chooser at the moment showing becomes empty; this copy is
    // what the cancel brings back.
    EXPECT_EQ(chooser().kept().size(), 2u);
    t->advance(400);
    auto& client = chooser().client;
    EXPECT_EQ(client.current, "noLeaderboard");
    client.btnTapListener("connect");
    t->advance(400);
    client.btnTapListener("cancel"); // the login and the board beneath it close
    EXPECT_EQ(shown, (std::vector<std::string>{"footer", "icon_footer1"}));
    t->advance(400);
    EXPECT_FALSE(client.noLeaderboardGroup);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(shown.size(), 2u); // kept ads were emptied once shown again
}

TEST_F(Chooser, AnInterstitialShowsBeforeTheChoiceOnAndroidAndAfterTheBoardOnIOS) {
    start("Android");
    chooser().showRankingBoard({.show_ads = true});
    EXPECT_EQ(shown, std::vector<std::string>{"interstitial"});
    t->engine().pressAlert(1); // the game network, logged out: no board, a login starts
    EXPECT_EQ(net->calls.back().what, "init");

    // The vector belongs to the fixture and outlives start(), so the Android entry has to go
    // before the iOS half is checked.
    shown.clear();
    start("iPhone OS");
    chooser().showRankingBoard({.show_ads = true});
    EXPECT_EQ(shown, std::vector<std::string>{"prepare:interstitial"});
    t->engine().pressAlert(2);
    t->advance(400);
    chooser().client.btnTapListener("done");
    t->advance(400);
    // Only the last entry is compared, which allows for other slots being shown again before the
    // interstitial.
    EXPECT_EQ(shown.back(), "interstitial");
}

} // namespace
