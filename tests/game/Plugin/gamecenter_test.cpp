// The game-network wrapper against the recording game network: start-up per platform, the
// login, the boards, scores and achievements; and the ranking chooser with the real ad
// dispatcher (slots routed to a recording own network) and the real social service client
// against the stand-in server.
#include "Plugin/gamecenter/gamecenter.h"
#include "Plugin/gamecenter/gamecenter-v1.h"

#include "App.h"
#include "Plugin/adService.h"
#include "Plugin/ads.h"
#include "Plugin/murmura/murmura.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gameserver::Script;
using ojson = nlohmann::ordered_json;
using Ops = std::vector<std::string>;

// The platform setting takes the raw name, "Android" or "iPhone OS". The wrapper's platform()
// reports the second as "iOS", so the tests build with one spelling and compare with the other.
testsupport::TestAppOptions on(const char* platform) {
    testsupport::TestAppOptions o;
    o.settings = {{"platform", platform}, {"seed", 3}};
    return o;
}

// Members initialise in the order written: the test app comes first, and app and gc are references
// into it, so t has to stay on top. The listener captures this, which ties it to this very object;
// a copy's listener would still fill the first object's heard.
struct Wrapper {
    testsupport::TestApp t;
    App& app = t.app();
    Plugin::gamecenter& gc = app.require<Plugin::gamecenter>();
    // Not owned: useNetwork takes the double over, and this pointer remains for playing answers in
    // and reading the calls back. It is good for as long as the wrapper keeps that network.
    platform::RecordingGameNetwork* net = nullptr;
    std::vector<ojson> heard;
    Listener listener = makeListener([this](Event& e) { heard.push_back(e.fields); });

    explicit Wrapper(const char* platform) : t(on(platform)) {
        auto n = std::make_unique<platform::RecordingGameNetwork>();
        // The pointer is read before the move, since n is empty afterwards. The double goes in
        // before any call on the wrapper, so its record begins with the very first request.
        net = n.get();
        gc.useNetwork(std::move(n));
        gc.addEventListener(listener);
    }
    bool logged(const std::string& part) const {
        return std::any_of(t.log.begin(), t.log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Starts the network and signs in, as each platform answers.
    void signIn() {
        // The double records a request and answers nothing by itself. Each reply has to be played
        // in by hand, on the channel the wrapper listens to.
        gc.init();
        if (gc.platform() == "iOS") {
            // On iOS this one answer both ends the start-up and logs in, because it carries data.
            // No login call is needed.
            net->answer("gamecenter", {{"type", "init"}, {"data", true}});
        } else {
            net->answer("google", {{"type", "init"}, {"isError", false}});
            // init() was given no continuation here, so on Android the login has to be asked for
            // separately, and its answer comes on the "login" channel rather than on the
            // provider's.
            gc.login();
            net->answer("login", {{"type", "login"}, {"isError", false}});
        }
        // A failed ASSERT leaves only this helper, not the test that called it. The later checks
        // of that test would still run and fail as well.
        ASSERT_TRUE(gc.logined.value_or(false));
    }
};

// A call made before the start-up is dropped, not queued: it starts the network with the login as
// continuation. The score 500 is therefore gone for good, and the caller has to send again once
// logged in, as is done with 1234 at the end.
TEST(GameCenter, AnEarlyCallOnlyStartsTheNetworkAndLogsIn) {
    struct Case {
        const char* platform;
        const char* provider;
        const char* loginRequest;
    };
    for (auto c :
         {Case{"Android", "google", "request login"}, Case{"iPhone OS", "gamecenter", "request loadLocalPlayer"}}) {
        SCOPED_TRACE(c.platform);
        Wrapper w(c.platform);
        // The category is state of the wrapper, not an argument of setHighScore. It is set once
        // here and turns up beside the value in the request for 1234.
        w.gc.category = "best";
        w.gc.setHighScore(500);
        // The whole list is compared, so a score request before or after the start-up would fail
        // this too.
        EXPECT_EQ(w.net->ops(), (Ops{std::string("init ") + c.provider})) << "the score is not sent";
        EXPECT_TRUE(w.logged("gamecenter init"));

        if (w.gc.platform() == "iOS") {
            // The sign-in screen is announced on the same channel as the start-up answer, and the
            // type alone tells them apart. Taking it for the start-up would run the login too
            // early.
            w.net->answer("gamecenter", {{"type", "showSignIn"}});
            EXPECT_FALSE(w.gc.initialised()) << "the sign-in screen changes nothing";
            w.net->answer("gamecenter", {{"type", "init"}, {"data", true}});
            EXPECT_TRUE(w.gc.logined.value_or(false)) << "the start-up answer with data logs in on iOS";
        } else {
            w.net->answer("google", {{"type", "init"}, {"isError", false}});
            // logined is an optional: no value means that no login answer has come yet, which is
            // not the same as a login that was refused. Code that reads it has to allow for the
            // empty state.
            EXPECT_FALSE(w.gc.logined.has_value()) << "on Android only the login answer logs in";
        }
        EXPECT_TRUE(w.gc.initialised());
        EXPECT_EQ(w.net->ops().back(), c.loginRequest) << "the continuation is the login";
        if (w.gc.platform() == "Android") {
            // The login counts as started by the user even though the wrapper began it itself, as
            // the continuation of the start-up.
            EXPECT_EQ(w.net->calls.back().params, (ojson{{"userInitiated", true}}));
            w.net->answer("login", {{"type", "login"}, {"isError", false}, {"extra", 7}});
            EXPECT_TRUE(w.gc.logined.value_or(false));
            // One event, although two answers were played in: the start-up answer stays inside the
            // wrapper and the login answer goes on to the listeners. The field "extra", which the
            // wrapper has no use for, shows that nothing is filtered out on the way.
            ASSERT_EQ(w.heard.size(), 1u);
            EXPECT_EQ(w.heard[0], (ojson{{"type", "login"}, {"isError", false}, {"extra", 7}}))
                << "passed on unchanged";
        }

        w.gc.setHighScore(1234);
        EXPECT_EQ(w.net->ops().back(), "request setHighScore");
        EXPECT_EQ(w.net->calls.back().params, (ojson{{"localPlayerScore", {{"category", "best"}, {"value", 1234}}}}));
    }
}

TEST(GameCenter, AnAndroidStartUpErrorShowsFailedWithTheNetworksMessage) {
    Wrapper w("Android");
    bool continued = false;
    // A continuation of the test's own replaces the login, so that it can be seen whether a failed
    // start-up still runs it.
    w.gc.init([&] { continued = true; });
    w.net->answer("google",
                  {{"type", "init"}, {"isError", true}, {"errorCode", 6}, {"errorMessage", "sign-in failed"}});
    auto alerts = w.app.engine().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Failed!");
    EXPECT_EQ(alerts[0].message, "sign-in failed");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(w.logged("Error Code:"));
    // After an error the network does not count as started, and the continuation is dropped along
    // with it.
    EXPECT_FALSE(w.gc.initialised());
    EXPECT_FALSE(continued);
}

TEST(GameCenter, LoggedOutBoardsAskForTheLoginOnIosAndStartIt) {
    struct Case {
        const char* platform;
        bool alert;
    };
    for (auto c : {Case{"iPhone OS", true}, Case{"Android", false}}) {
        SCOPED_TRACE(c.platform);
        Wrapper w(c.platform);
        bool done = false;
        // Nobody has logged in and the double gives no answers, so both calls take the logged-out
        // path: each starts the network, and on iOS each also puts up its own alert.
        w.gc.showRankingBoard({.onCompleted = [&] { done = true; }});
        w.gc.showAchievements();
        auto alerts = w.app.engine().alerts();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 2u);
            EXPECT_EQ(alerts[0].title, "ランキング");
            EXPECT_EQ(alerts[1].title, "業績");
            EXPECT_EQ(alerts[0].message, "GameCenterにログインして下さい。");
            EXPECT_EQ(alerts[1].buttons, (std::vector<std::string>{"OK"}));
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        // rfind with position 0 is a test for "starts with". The loop leaves open how many
        // start-ups are asked for and fails on anything else, such as "show leaderboards".
        for (const auto& op : w.net->ops()) EXPECT_EQ(op.rfind("init ", 0), 0u) << "no board opens: " << op;
        // A refused call leaves no options behind. If they were kept, a leaderboards answer after
        // a later login could run an onCompleted that belongs to a board that never opened.
        EXPECT_FALSE(w.gc.board().has_value());
        EXPECT_FALSE(done);
    }
}

TEST(GameCenter, TheBoardKeepsItsOptionsUntilTheLeaderboardReportsBack) {
    Wrapper w("Android");
    w.signIn();
    // A counter rather than a flag, because the second "leaderboards" answer below must not call
    // onCompleted again, and a bool could not show that.
    int done = 0;
    w.gc.showRankingBoard({.onCompleted = [&] { ++done; }});
    ASSERT_EQ(w.net->ops().back(), "show leaderboards");
    EXPECT_TRUE(w.gc.board().has_value());
    // The channel alone is not enough: the type has to be "leaderboards" too before the options
    // are used and forgotten.
    w.net->answer("leaderboards", {{"type", "other"}});
    EXPECT_EQ(done, 0) << "only the leaderboards answer closes the board";
    w.net->answer("leaderboards", {{"type", "leaderboards"}});
    w.net->answer("leaderboards", {{"type", "leaderboards"}});
    EXPECT_EQ(done, 1) << "the options are forgotten once called";
    EXPECT_FALSE(w.gc.board().has_value());

    w.gc.showAchievements();
    EXPECT_EQ(w.net->ops().back(), "show achievements");
}

TEST(GameCenter, AchievementsNeedAnIdentifierAndAreUnlockedInFull) {
    for (const char* platform : {"Android", "iPhone OS"}) {
        SCOPED_TRACE(platform);
        Wrapper w(platform);
        // The identifier is checked before the login state, so an empty one throws even though the
        // network has not been started. EXPECT_THROW compares the type alone; the inner catch
        // compares the text and throws again, so that both are tested.
        EXPECT_THROW(
            {
                try {
                    w.gc.setAchievements("");
                } catch (const std::logic_error& e) {
                    EXPECT_STREQ(e.what(), "Fatal error : not found identifier");
                    throw;
                }
            },
            std::logic_error);
        w.signIn();
        w.gc.setAchievements("first_cat");
        // The caller gives just the identifier. The wrapper adds the full 100 percent and the
        // banner, so there is no partial progress through this call.
        EXPECT_EQ(w.net->calls.back().params,
                  (ojson{{"achievement",
                          {{"identifier", "first_cat"}, {"percentComplete", 100}, {"showsCompletionBanner", true}}}}));
        w.gc.getAchievements();
        EXPECT_EQ(w.net->ops().back(),
                  w.gc.platform() == "iOS" ? "request loadAchievementDescriptions" : "request loadAchievements");
        w.net->answer("unlockAchievement", {{"type", "unlockAchievement"}, {"data", {{"identifier", "first_cat"}}}});
        ASSERT_FALSE(w.heard.empty());
        // back() is used because on Android the login answer from signIn() is already in heard.
        EXPECT_EQ(w.heard.back()["type"], "unlockAchievement");
    }
}

TEST(GameCenter, WithoutAGameNetworkNothingIsAsked) {
    Wrapper w("Android");
    // A platform that is neither: the global can name anything.
    w.app.g.platform = "Windows";
    // A second wrapper is built after the global has changed, since the one inside w was made
    // while the platform was still Android. With neither platform recognised, platform() is empty
    // and init, login and the board all return without a request or an alert.
    Plugin::gamecenter other(w.app);
    auto n = std::make_unique<platform::RecordingGameNetwork>();
    auto* rec = n.get();
    other.useNetwork(std::move(n));
    other.init();
    other.login();
    other.showRankingBoard();
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_TRUE(w.app.engine().alerts().empty());
    EXPECT_TRUE(other.platform().empty());
}

// --- the chooser ------------------------------------------------------------------------------

// The own network as the dispatcher sees it: records shows and removes.
struct OwnNetwork : Plugin::adService {
    // Shows and removes go into one list, so a comparison checks their order as well as their
    // number. The parameters are left out; keptAds() is where the tests look at those.
    Ops calls;
    void init(const ojson&) override {}
    void show(const std::string& t, const ojson&) override { calls.push_back("show " + t); }
    void remove(const std::string& t) override { calls.push_back("remove " + t); }
};

// The order of the members is the set-up order. The initialiser of configured writes the server
// addresses into the settings, and it has to run before v1 is asked for, because that loads the
// client. Moving configured below v1 would leave the client loaded before its addresses are set.
struct Chooser : Wrapper {
    Plugin::ads& ads = app.require<Plugin::ads>();
    OwnNetwork own;
    // The social service on the stand-in server, set before the chooser loads its client.
    bool configured = [this] {
        const std::string origin = "http://" + t.server().address();
        app.settings().set("murmura_app_base", origin + "/murmura/3.0");
        app.settings().set("murmura_api_base", origin + "/murmura-api");
        return true;
    }();
    // Asking for this plugin is what puts the chooser in place. No further call is needed: from
    // here on gc.showRankingBoard opens the question.
    Plugin::gamecenter_v1& v1 = app.require<Plugin::gamecenter_v1>();
    Plugin::murmura::murmura& client = app.require<Plugin::murmura::murmura>();
    int serviceBoards = 0;
    // Both finish events count, the one for a visitor without an account and the one for a
    // logged-in player, so zero means that neither kind of service board appeared.
    Listener boards = makeListener([this](Event& e) {
        if (e.name == "murmura-showNoLeaderboard-finish" || e.name == "murmura-showLeaderboard-finish") ++serviceBoards;
    });

    explicit Chooser(const char* platform) : Wrapper(platform) {
        ads.attach(Plugin::ads::PageService::vorel, own);
        client.addEventListener(boards);
        // The reply has to be scripted before ads.init() asks for it. Footer and zunabi are routed
        // to the own network and so show up in own.calls; the interstitial goes to another service
        // and can be seen in showing_ads instead.
        t.server().script("ads/init.php",
                          Script::reply(200, ojson{{"ads",
                                                    {{{"type", "footer"}, {"service", "vorel"}},
                                                     {{"type", "zunabi"}, {"service", "vorel"}},
                                                     {{"type", "interstitial"}, {"service", "admob"}, {"appID", "a"}}}}}
                                                 .dump()));
        ads.init();
        // The routing arrives over real HTTP, so the constructor waits until the dispatcher is
        // ready. EXPECT is used because ASSERT returns from the function, which gtest does not
        // allow in a constructor.
        EXPECT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return ads.ready(); }));
    }
    void typeInto(const std::shared_ptr<engine::TextField>& f, const std::string& text) {
        // Text is typed into the engine's text input, not into a field, so the focus decides where
        // it lands. Return then ends the entry before the next field is focused.
        f->focus();
        app.engine().textInput.text(text);
        app.engine().textInput.key(engine::TextInput::Key::Return);
    }
    void expectTheQuestion() {
        auto alerts = app.engine().alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "ランキング");
        EXPECT_EQ(alerts[0].message, "どちらのランキングを見ますか？");
        // pressAlert counts these buttons from 1: pressing 1 opens the game network's board,
        // pressing 2 the social service's.
        EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"世界ランキング", "ムルムランキング"}));
    }
};

TEST(RankingChooser, TheServicesBoardKeepsTheAdsDownAndEveryReturnShowsAllKeptSoFar) {
    Chooser c("Android");
    c.ads.show("footer", {{"x", 0}, {"y", 933}});
    c.ads.show("zunabi", {{"x", 125}, {"y", 142}});
    // The two shows above are on the list already. They are cleared so that the next comparison
    // holds the chooser's removes alone.
    c.own.calls.clear();
    int started = 0, completed = 0;
    // The wrapper's own board operation is the chooser now, for every holder.
    c.gc.showRankingBoard({.onCompleted = [&] { ++completed; }, .onStarted = [&] { ++started; }});
    c.expectTheQuestion();
    ASSERT_TRUE(c.app.engine().pressAlert(2));
    // onStarted runs as soon as the button is pressed, before the board has come in.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(c.own.calls, (Ops{"remove footer", "remove zunabi"}));
    EXPECT_TRUE(c.ads.showing_ads.empty());
    const ojson both = {{"footer", {{"x", 0}, {"y", 933}}}, {"zunabi", {{"x", 125}, {"y", 142}}}};
    // The kept ads hold the parameters they were shown with. These are needed later to put each
    // one back at its old place, the footer at y 933 for example.
    EXPECT_EQ(c.v1.keptAds(), both);
    EXPECT_TRUE(c.logged("ads_keep : "));
    // No service account: the client's not-connected board, and nothing asked of the server.
    c.t.advance(400);
    EXPECT_EQ(c.client.current, "noLeaderboard");
    EXPECT_EQ(c.serviceBoards, 1);
    EXPECT_EQ(c.t.server().count("ranking/ranking.php"), 0u);

    // On to the login screen and cancelled there: the ads come back at the cancel, and again
    // when the board beneath closes with the login screen.
    c.own.calls.clear();
    c.client.btnTapListener("connect");
    c.t.advance(400);
    EXPECT_EQ(c.client.current, "login");
    // Moving on from the not-connected board to the login screen is not a return to the game, so
    // the ads stay down.
    EXPECT_TRUE(c.own.calls.empty());
    c.client.btnTapListener("cancel");
    EXPECT_EQ(c.own.calls, (Ops{"show footer", "show zunabi"}));
    EXPECT_EQ(c.v1.keptAds(), both);
    // The cancel brings the ads back at once but does not end the visit. onCompleted waits for the
    // board beneath, which closes during the next 400 ms.
    EXPECT_EQ(completed, 0);
    c.t.advance(400);
    EXPECT_FALSE(c.client.noLeaderboardGroup);
    EXPECT_EQ(c.own.calls, (Ops{"show footer", "show zunabi", "show footer", "show zunabi"}));
    EXPECT_EQ(completed, 1);
    // The choice lasts as long as the visit and is forgotten once onCompleted has run.
    EXPECT_FALSE(c.v1.choice().has_value());

    // The kept ads are never emptied: a later visit adds what shows then; a login on it closes
    // the board (the ads again), and its leaderboard closing shows them once more.
    c.ads.remove("zunabi");
    c.own.calls.clear();
    c.gc.showRankingBoard();
    ASSERT_TRUE(c.app.engine().pressAlert(2));
    // The zunabi was taken down by the game before this visit, so the footer is the one ad left to
    // remove. The zunabi is still among the kept ones, and the next return shows it again along
    // with the footer.
    EXPECT_EQ(c.own.calls, (Ops{"remove footer"}));
    EXPECT_EQ(c.v1.keptAds(), both);
    c.t.advance(400);
    c.client.btnTapListener("connect");
    c.t.advance(400);
    c.typeInto(c.client.idField, "tama");
    c.typeInto(c.client.passwordField, "nyan");
    c.own.calls.clear();
    // The same button name does two things: on the not-connected board "connect" opens the login
    // screen, and on the login screen it sends the id and the password. The fields therefore have
    // to be filled in between.
    c.client.btnTapListener("connect");
    // The login goes to the server over HTTP, so the test pumps until the leaderboard is there
    // rather than advancing a fixed time.
    ASSERT_TRUE(c.t.pumpUntil([&] { return c.client.leaderboardGroup != nullptr; }, 600));
    c.t.advance(400);
    EXPECT_EQ(c.own.calls, (Ops{"show footer", "show zunabi"})); // the not-connected board closed
    c.client.btnTapListener("done");
    c.t.advance(400);
    EXPECT_FALSE(c.client.leaderboardGroup);
    EXPECT_EQ(c.own.calls, (Ops{"show footer", "show zunabi", "show footer", "show zunabi"}));
}

TEST(RankingChooser, TheGameNetworksBoardWithAnInterstitialPerPlatform) {
    // Android shows the interstitial before the choice; elsewhere it is loaded and shows when
    // the chosen board closes.
    for (const char* platform : {"Android", "iPhone OS"}) {
        SCOPED_TRACE(platform);
        Chooser c(platform);
        c.signIn();
        int started = 0, completed = 0;
        c.gc.showRankingBoard({.onCompleted = [&] { ++completed; }, .onStarted = [&] { ++started; }, .show_ads = true});
        const bool android = c.gc.platform() == "Android";
        // One comparison covers both platforms: the interstitial has to be up already on Android
        // and must not be up yet on iOS.
        EXPECT_EQ(c.ads.showing_ads.contains("interstitial"), android);
        c.expectTheQuestion();
        ASSERT_TRUE(c.app.engine().pressAlert(1));
        EXPECT_EQ(started, 1);
        EXPECT_EQ(c.serviceBoards, 0);
        ASSERT_EQ(c.net->ops().back(), "show leaderboards");
        c.net->answer("leaderboards", {{"type", "leaderboards"}});
        // True on both, for different reasons: on Android it has been up since before the
        // question, on iOS it was put up by this answer closing the board.
        EXPECT_TRUE(c.ads.showing_ads.contains("interstitial"));
        EXPECT_EQ(completed, android ? 1 : 0) << "elsewhere the interstitial takes the place of onCompleted";
    }
}

TEST(RankingChooser, TheGameNetworksBoardWhileLoggedOutOpensNothing) {
    Chooser c("iPhone OS");
    int started = 0;
    c.gc.showRankingBoard({.onStarted = [&] { ++started; }});
    ASSERT_TRUE(c.app.engine().pressAlert(1));
    // onStarted tells that a choice was made, not that a board opened: it runs even though the
    // login is missing.
    EXPECT_EQ(started, 1);
    auto alerts = c.app.engine().alerts();
    // The question has left the screen with the press, so the one alert is the request to log in.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "GameCenterにログインして下さい。");
    EXPECT_EQ(c.net->ops(), (Ops{"init gamecenter"}));
}

} // namespace
