// The ads as a finished player meets them on the desktop, with the stand-in server's default
// configuration and the fakes of the two outside networks: the home screen's footer card, the
// video icon's popup, the countdown panel that pays a fever bell, the icons counting down, and
// developed mode until the configuration answers. Screenshots go to the build's "shots" folder.
#include "App.h"
#include "Model/shareModel.h"
#include "Model/ticketModel.h"
#include "Plugin/admob.h"
#include "Plugin/ads.h"
#include "Plugin/chartboost.h"
#include "View/adsView.h"
#include "View/shareView.h"
#include "engine/Engine.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using gameserver::Script;

struct Ads : testsupport::GameFixture {
    Ads() : GameFixture(11) { liveAds = true; }

    App& app() { return t.app(); }
    engine::Engine& engine() { return t.engine(); }
    Plugin::ads& ads() { return app().require<Plugin::ads>(); }
    platform::DesktopAdMob& admob() {
        return dynamic_cast<platform::DesktopAdMob&>(app().require<Plugin::admob>().plugin());
    }
    platform::DesktopChartboost& chartboost() {
        return dynamic_cast<platform::DesktopChartboost&>(app().require<Plugin::chartboost>().plugin());
    }
    double H() { return app().g.H; }
    void tapVideo() { engine().tap(388 + 55, H() - 314 + 55); }
    void configured() {
        ASSERT_TRUE(t.pumpUntil([&] { return ads().ready(); }, 600));
        t.advance(1500); // the slots held back come out, the banner loads
    }
};

TEST_F(Ads, TheHomeScreenShowsItsFooterCardAndTheVideoPaysABell) {
    configured();
    EXPECT_FALSE(app().g.isDeveloped) << "the stand-in answers hidden_wall false";
    auto card = admob().bannerCard();
    ASSERT_TRUE(card) << "the footer, routed to the first network's fake";
    const auto b = card->contentBounds();
    EXPECT_NEAR(b.yMin, H() - 203, 3);
    EXPECT_NEAR(b.yMax, H() - 103, 3);
    shot("ads-home.png");

    // The video icon is ready at the first start: a tap asks first.
    auto& bells = app().require<Model::ticketModel>();
    const int before = bells.getNumber();
    tapVideo();
    ASSERT_TRUE(app().require<View::adsView>().popup());
    EXPECT_FALSE(admob().bannerCard()) << "the slots go down under the popup";
    shot("ads-video-popup.png");

    engine().tap(app().g.W / 2, H() / 2 + 130); // watch
    EXPECT_FALSE(app().require<View::adsView>().popup());
    t.advance(400);
    ASSERT_TRUE(chartboost().panel()) << "the second network's fake plays the video";
    t.advance(3000);
    if (auto banner = admob().bannerCard()) { // the slots came back meanwhile: under the video
        EXPECT_LT(engine().stage().indexOf(banner.get()), engine().stage().indexOf(chartboost().panel().get()));
    }
    shot("ads-video-countdown.png");
    t.advance(13000);
    EXPECT_FALSE(chartboost().panel());
    ASSERT_EQ(engine().alerts().size(), 1u);
    EXPECT_EQ(engine().alerts()[0].message, "フィーバー鈴を１枚GETしました！！");
    engine().pressAlert(1);
    EXPECT_EQ(bells.getNumber(), before + 1);

    // Both icons count down: the video from 3:00, a share from 90:00.
    app().require<Model::shareModel>().post();
    t.advance(2100);
    auto* video = app().require<View::adsView>().icon();
    auto* share = app().require<View::shareView>().icon();
    EXPECT_FALSE(video->ready());
    // Two steps of a second each (the clock's own second may have turned once more).
    EXPECT_EQ(video->countdown()->text().substr(0, 4), "02:5");
    EXPECT_EQ(share->countdown()->text().substr(0, 4), "89:5");
    EXPECT_TRUE(admob().bannerCard()) << "the slots came back";
    shot("ads-home-waiting.png");
    tapVideo();
    ASSERT_FALSE(engine().alerts().empty());
    EXPECT_EQ(engine().alerts().back().message, "もう少し待ってね！");
}

struct AdsBeforeTheAnswer : Ads {
    void SetUp() override {
        t.server().script("ads/init.php", Script::withStatus(200).afterMs(400));
        Ads::SetUp();
    }
};

TEST_F(AdsBeforeTheAnswer, DevelopedModeGrantsBellsUntilTheConfigurationAnswers) {
    t.advance(100); // the scene shows; the answer is still 400 ms of real time away
    ASSERT_TRUE(app().g.isDeveloped);
    auto& bells = app().require<Model::ticketModel>();
    const int before = bells.getNumber();
    tapVideo();
    ASSERT_EQ(engine().alerts().size(), 1u) << "popup " << !!app().require<View::adsView>().popup();
    EXPECT_EQ(engine().alerts().back().message, "フィーバー鈴を１枚GETしました！！");
    engine().pressAlert(1);
    EXPECT_EQ(bells.getNumber(), before + 1);
    EXPECT_FALSE(app().require<View::adsView>().popup());
    configured();
    EXPECT_FALSE(app().g.isDeveloped);
    tapVideo();
    EXPECT_TRUE(app().require<View::adsView>().popup());
}

struct AdsHiddenWall : Ads {
    void SetUp() override {
        t.server().script("ads/init.php",
                          Script::reply(200, R"({"ads":[{"type":"interstitial","service":"chartboost","appID":"a",)"
                                             R"("appSignature":"s"}],"hidden_wall":true})"));
        Ads::SetUp();
    }
};

TEST_F(AdsHiddenWall, ATrueFlagKeepsDevelopedModeAndShowsAnInterstitial) {
    ASSERT_TRUE(t.pumpUntil([&] { return ads().ready(); }, 600));
    EXPECT_TRUE(app().g.isDeveloped);
    t.advance(600);
    ASSERT_TRUE(chartboost().panel());
    shot("ads-interstitial.png");
}

} // namespace
