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
#include "Plugin/share.h"
#include "platform/ShareSheet.h"
#include "support/Away.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture that puts both icons on a bare group and keeps the names of the events either view
// sends, in order, in one list. Members are built in declaration order, so t must stay first: the
// references and the group below are taken from it, and the constructor then uses them all.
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
    // Both taps land 55 to the right of and 55 below the position the constructor gave the icon,
    // so (443, 877) for the video. Move an icon there and its tap must move with it.
    void tapVideo() { engine.tap(388 + 55, top + 55); }
    void tapShare() { engine.tap(320 - 57 + 55, top + 55); }
    // Returns the newest alert's message and answers it with its first button, or "" when none is
    // up. The text is copied before the press, because the press takes the alert away.
    std::string alert() {
        if (engine.alerts().empty()) return "";
        std::string m = engine.alerts().back().message;
        engine.pressAlert(1);
        return m;
    }
    void ready() {
        app.require<Plugin::ads>().init();
        auto& ads = app.require<Plugin::ads>();
        // A failed ASSERT leaves only this helper, not the calling test, and the developed flag
        // then stays as it was.
        ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] { return ads.ready(); }));
        app.g.isDeveloped = false; // as start-up sets it from the answer
    }
};

TEST_F(Icons, TheyShowTheirWaitAndTurnReady) {
    auto* v = video.icon();
    ASSERT_TRUE(v && v->mark() && v->plate());
    // The icon is built with "3:00"; a running wait writes two-digit minutes, "03:00" below. The
    // leading zero tells the two apart.
    EXPECT_EQ(v->countdown()->text(), "3:00");
    EXPECT_TRUE(v->mark()->isVisible && v->plate()->isVisible) << "until the first event all shows";
    auto& model = app.require<Model::adsModel>();
    model.init();
    EXPECT_TRUE(v->ready());
    EXPECT_FALSE(v->plate()->isVisible);
    // Sending the plugin's event directly starts the wait without playing a video: 180 seconds, so
    // one second later the plate reads 02:59.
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
    // The recorder hears both views, so this covers both refused taps: a waiting icon answers with
    // its alert and sends nothing on.
    EXPECT_TRUE(sent.empty());
}

TEST_F(Icons, InDevelopedModeAReadyVideoIconGrantsABellAtEveryTap) {
    // The flag is already set here because ready(), which clears it, was not called.
    ASSERT_TRUE(app.g.isDeveloped);
    app.require<Model::adsModel>().init();
    auto& bells = app.require<Model::ticketModel>();
    const int before = bells.getNumber();
    // Three taps in a row show that no wait begins: if the first bell started one, the second tap
    // would get the waiting alert instead.
    for (int i = 0; i < 3; ++i) {
        tapVideo();
        EXPECT_EQ(alert(), "フィーバー鈴を１枚GETしました！！");
    }
    EXPECT_EQ(bells.getNumber(), before + 3);
    EXPECT_FALSE(video.popup());
    EXPECT_TRUE(video.icon()->ready()) << "no wait starts";
    tapShare();
    // The exact list also proves that the three video taps sent no event.
    EXPECT_EQ(sent, (std::vector<std::string>{"share"}));
}

TEST_F(Icons, ThePopupTakesTheAdsDownAndBringsBackWhatItTook) {
    // This must come before the tap: with the developed flag still set, the icon would grant a
    // bell and open no popup.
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
    // The size is checked besides the two names, so an extra advertisement brought back would fail
    // too.
    EXPECT_EQ(ads.showing_ads.size(), 2u);
    EXPECT_FALSE(app.require<Model::adsModel>().asked()) << "no video asked for";

    tapVideo();
    engine.tap(cx, cy + 130); // watch
    EXPECT_FALSE(video.popup());
    // The list is not cleared between the two rounds, so the cancel of the first still leads it.
    EXPECT_EQ(sent, (std::vector<std::string>{"adsView-cancel", "adsView-show"}));
    EXPECT_EQ(ads.showing_ads.size(), 2u);
}

TEST_F(Icons, TheShareMainPopupSharesToTwitterOrLineAndTellsTheCompletion) {
    auto sheet = std::make_unique<platform::RecordingShareSheet>();
    // The plugin takes ownership of the sheet; this plain pointer stays usable only while the
    // plugin keeps it.
    auto* shared = sheet.get();
    app.require<Plugin::share>().useSheet(std::move(sheet));
    std::vector<Event> heard;
    auto l = makeListener([&](Event& e) { heard.push_back(e); });
    share.addEventListener(l);
    // Looks through the direct children only and gives null for an unknown name. The calls below
    // dereference the result at once, so the names must match the popup's own.
    auto named = [](const engine::Group& g, const char* name) -> std::shared_ptr<engine::DisplayObject> {
        for (const auto& c : g.children())
            if (c->name == name) return c;
        return nullptr;
    };
    auto tapOn = [&](const engine::DisplayObject& o) {
        const auto b = o.contentBounds();
        engine.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    };
    int beneath = 0;
    // Added before the popup, so it lies beneath it; its 120 units of height contain the tap at y
    // 60.
    auto under = engine.stage().newRect({.left = 0, .top = 0, .width = 640, .height = 120});
    under->on("tap", [&](engine::TouchEvent&) { return ++beneath, true; });

    auto pop = share.newMainPopup();
    ASSERT_TRUE(pop);
    EXPECT_EQ(engine.stage().child(engine.stage().numChildren() - 1), pop) << "above everything";
    ASSERT_TRUE(engine.screenshot((std::filesystem::path(MIKEDAMA_BUILD_DIR) / "share-main-popup.png").string()));
    engine.tap(320, 60); // the veil lets taps through
    EXPECT_EQ(beneath, 1);
    tapOn(*named(*pop, "twitter"));
    EXPECT_TRUE(pop->removed());
    ASSERT_EQ(shared->shared.size(), 1u);
    EXPECT_EQ(shared->shared[0].message.find(View::shareView::mainPopupMessage), 0u);
    ASSERT_TRUE(shared->finish("sent"));
    // One event in all, and it comes with the sheet's completion, carrying the action that
    // finish() was given.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "share");
    EXPECT_EQ(heard[0].at("action"), "sent");

    pop = share.newMainPopup();
    tapOn(*named(*pop, "line"));
    EXPECT_TRUE(pop->removed());
    ASSERT_EQ(shared->lineAddresses.size(), 1u);
    EXPECT_NE(shared->lineAddresses[0].find("line://"), std::string::npos);
    t.frame();                              // LINE opens as a page card at the next frame
    EXPECT_TRUE(testsupport::tapBack(app)); // back from LINE

    pop = share.newMainPopup();
    tapOn(*named(*pop, "close"));
    EXPECT_TRUE(pop->removed());
    EXPECT_FALSE(share.mainPopup());
    // Still the one from the Twitter road: neither LINE nor the close button went through the
    // sheet.
    EXPECT_EQ(shared->shared.size(), 1u);
    // The listener writes to heard, a local of this test, while the view belongs to the fixture
    // and outlives it.
    share.removeEventListener(l);
}

} // namespace
