// The rewarded-video and share icons over their real wait models: the countdown plate and the
// ready mark, the taps while waiting, developed mode's bells, and the video popup that takes the
// ads down and brings back exactly what it took.
#include "View/adsView.h"
#include "View/shareView.h"

#include "App.h"
#include "Model/adsModel.h"
#include "Model/shareModel.h"
#include "Model/ticketModel.h"
#include "Plugin/ads.h"
#include "engine/Engine.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Icons : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    engine::Engine& engine = t.engine();
    std::shared_ptr<engine::Group> field = engine.stage().newGroup();
    View::adsView& video = app.require<View::adsView>();
    View::shareView& share = app.require<View::shareView>();
    std::vector<std::string> sent;
    Listener recorder = makeListener([this](Event& e) { sent.push_back(e.name); });
    static constexpr double top = 822; // the icon row's tap areas, H - 314

    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.builtAssets = true;
        o.settings = {{"seed", 2}};
        return o;
    }
    Icons() {
        video.show(*field, 388, top);
        share.newIcon(*field, 320 - 57, top);
        video.addEventListener(recorder);
        share.addEventListener(recorder);
    }
    void tapVideo() { engine.tap(388 + 55, top + 55); }
    void tapShare() { engine.tap(320 - 57 + 55, top + 55); }
    std::string alert() {
        if (engine.alerts().empty()) return "";
        std::string m = engine.alerts().back().message;
        engine.pressAlert(1);
        return m;
    }
    void ready() {
        app.require<Plugin::ads>().init();
        auto& ads = app.require<Plugin::ads>();
        ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] { return ads.ready(); }));
        app.g.isDeveloped = false; // as start-up sets it from the answer
    }
};

TEST_F(Icons, TheyShowTheirWaitAndTurnReady) {
    auto* v = video.icon();
    ASSERT_TRUE(v && v->mark() && v->plate());
    EXPECT_EQ(v->countdown()->text(), "3:00");
    EXPECT_TRUE(v->mark()->isVisible && v->plate()->isVisible) << "until the first event all shows";
    auto& model = app.require<Model::adsModel>();
    model.init();
    EXPECT_TRUE(v->ready());
    EXPECT_FALSE(v->plate()->isVisible);
    app.require<Plugin::ads>().dispatchEvent(Event("reward"));
    EXPECT_FALSE(v->ready());
    EXPECT_TRUE(v->plate()->isVisible);
    EXPECT_EQ(v->countdown()->text(), "03:00");
    engine.advance(1000);
    EXPECT_EQ(v->countdown()->text(), "02:59");
    // The text sits on the plate, inside the tap area.
    auto plate = v->plate()->contentBounds(), text = v->countdown()->contentBounds();
    EXPECT_GE(text.xMin, plate.xMin);
    EXPECT_LE(text.xMax, plate.xMax);
    EXPECT_LE(text.yMax, plate.yMax);

    tapVideo();
    EXPECT_EQ(alert(), "もう少し待ってね！");
    EXPECT_FALSE(video.popup());

    app.require<Model::shareModel>().init();
    app.require<Model::shareModel>().post();
    EXPECT_EQ(share.icon()->countdown()->text(), "90:00");
    tapShare();
    EXPECT_EQ(alert(), "まだシェアできません。もう少し待って下さい。");
    EXPECT_TRUE(sent.empty());
}

TEST_F(Icons, InDevelopedModeAReadyVideoIconGrantsABellAtEveryTap) {
    ASSERT_TRUE(app.g.isDeveloped);
    app.require<Model::adsModel>().init();
    auto& bells = app.require<Model::ticketModel>();
    const int before = bells.getNumber();
    for (int i = 0; i < 3; ++i) {
        tapVideo();
        EXPECT_EQ(alert(), "フィーバー鈴を１枚GETしました！！");
    }
    EXPECT_EQ(bells.getNumber(), before + 3);
    EXPECT_FALSE(video.popup());
    EXPECT_TRUE(video.icon()->ready()) << "no wait starts";
    tapShare();
    EXPECT_EQ(sent, (std::vector<std::string>{"share"}));
}

TEST_F(Icons, ThePopupTakesTheAdsDownAndBringsBackWhatItTook) {
    ready();
    auto& ads = app.require<Plugin::ads>();
    ads.show("footer", {{"x", 0}, {"y", app.g.H - 203}});
    ads.show("zunabi", {{"x", 125}, {"y", 142}});
    app.require<Model::adsModel>().init();

    tapVideo();
    auto pop = video.popup();
    ASSERT_TRUE(pop);
    EXPECT_TRUE(ads.showing_ads.empty());
    const double cx = app.g.W / 2, cy = app.g.H / 2;
    engine.tap(320, 200); // the veil swallows taps
    EXPECT_TRUE(video.popup());
    engine.tap(cx + 245, cy - 160); // close
    EXPECT_FALSE(video.popup());
    EXPECT_EQ(sent, (std::vector<std::string>{"adsView-cancel"}));
    EXPECT_TRUE(ads.showing_ads.contains("footer") && ads.showing_ads.contains("zunabi"));
    EXPECT_EQ(ads.showing_ads.size(), 2u);
    EXPECT_FALSE(app.require<Model::adsModel>().asked()) << "no video asked for";

    tapVideo();
    engine.tap(cx, cy + 130); // watch
    EXPECT_FALSE(video.popup());
    EXPECT_EQ(sent, (std::vector<std::string>{"adsView-cancel", "adsView-show"}));
    EXPECT_EQ(ads.showing_ads.size(), 2u);
}

} // namespace
