// The roads off the game and back, through the real start-up against the stand-in server: the
// home screen with the server's default ad table, and the other-games page, the review's store
// page and LINE opening an in-window page card that keeps the game away until "もどる", so what a
// return pays comes as on a phone. Screenshots go to the build's "shots" folder.
#include "App.h"
#include "Controller/review.h"
#include "HeadlessHost.h"
#include "Model/ticketModel.h"
#include "Plugin/ads.h"
#include "Plugin/browser.h"
#include "support/Away.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Roads : testsupport::GameFixture {
    Roads() : GameFixture(21) { liveAds = true; }
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(t.pumpUntil([&] { return app().require<Plugin::ads>().ready(); }, 600));
        t.advance(1500); // the slots held back come out, the banner loads
    }

    App& app() { return t.app(); }
    engine::Engine& engine() { return t.engine(); }
    nlohmann::ordered_json state() { return gameState(app()); }
    int bells() { return app().require<Model::ticketModel>().getNumber(); }
    double row() { return app().g.H - 266; } // the icon row
    void shot(const std::string& name) {
        const auto dir = std::filesystem::path(MIKEDAMA_BUILD_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(engine().screenshot((dir / name).string()));
    }
    // On the page card that is up, wall seconds pass; then "もどる".
    void stayAndComeBack(double seconds) {
        ASSERT_TRUE(app().require<Plugin::browser>().page());
        t.advance(seconds * 1000);
        ASSERT_TRUE(testsupport::tapBack(app()));
    }
    void pressAllAlerts() {
        while (!engine().alerts().empty()) engine().pressAlert(1);
    }
};

TEST_F(Roads, TheDefaultTableShowsOnlyTheFooterBannerOnTheHomeScreen) {
    const auto s = state();
    ASSERT_EQ(s["ads"].size(), 1u) << s["ads"].dump();
    EXPECT_EQ(s["ads"][0]["slot"], "footer");
    EXPECT_EQ(s["ads"][0]["service"], "admob");
    EXPECT_EQ(s["panel"], "");
    EXPECT_FALSE(s["away"].get<bool>());
    shot("roads-home.png");
}

TEST_F(Roads, TheOtherGamesPageIsAPageCardThatKeepsTheGameAway) {
    engine().tap(66, row());
    t.frame();
    const auto s = state();
    EXPECT_TRUE(s["away"].get<bool>());
    EXPECT_EQ(s["panel"], "page");
    EXPECT_EQ(s["page"]["url"], app().g.urlBase + "store.php");
    ASSERT_TRUE(t.pumpUntil([&] { return app().require<Plugin::browser>().page()->title() == "ほかのゲーム"; }, 300));
    shot("roads-other-games.png");
    const double engineMs = engine().clock.nowMs();
    const auto wall = engine().clock.wallEpoch();
    stayAndComeBack(11);
    EXPECT_EQ(engine().clock.nowMs(), engineMs) << "the game stood still";
    EXPECT_GE(engine().clock.wallEpoch() - wall, 11);
    EXPECT_FALSE(engine().away());
    EXPECT_EQ(state()["panel"], "");
}

TEST_F(Roads, TheReviewStorePagePaysItsBellOnAReturnAfterMoreThanTenSeconds) {
    struct Trip {
        double seconds;
        int paid;
    };
    for (auto [seconds, paid] : {Trip{8, 0}, Trip{11, 1}}) {
        SCOPED_TRACE(seconds);
        app().require<Controller::review>().show();
        t.advance(400);
        const int before = bells();
        auto& prompt = app().require<Controller::review>();
        ASSERT_TRUE(prompt.current());
        const engine::Bounds area = prompt.current()->reviewArea->contentBounds();
        engine().tap((area.xMin + area.xMax) / 2, (area.yMin + area.yMax) / 2); // the review area
        t.frame();
        ASSERT_EQ(state()["page"]["url"], app().g.urlBase + "store.php") << "the stand-in's store page, no id set";
        if (paid) shot("roads-review-store.png");
        stayAndComeBack(seconds);
        pressAllAlerts();
        EXPECT_EQ(bells() - before, paid);
        app().require<Controller::review>().remove();
        t.advance(300);
    }
}

TEST_F(Roads, ALineShareCompletesOnAReturnAfterMoreThanTenSeconds) {
    for (auto [seconds, paid] : {std::pair{9.0, 0}, std::pair{11.0, 1}}) {
        SCOPED_TRACE(seconds);
        const int before = bells();
        engine().tap(318, row()); // share: the chooser
        ASSERT_FALSE(engine().alerts().empty());
        engine().pressAlert(2); // LINE
        t.frame();
        const auto s = state();
        ASSERT_EQ(s["panel"], "page");
        EXPECT_EQ(s["page"]["title"], "LINE");
        if (paid) shot("roads-line.png");
        stayAndComeBack(seconds);
        pressAllAlerts();
        EXPECT_EQ(bells() - before, paid);
    }
}

} // namespace
