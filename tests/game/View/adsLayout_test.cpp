// The ad slot layout over the real dispatcher, configured by the stand-in server: which slots each
// screen places and where, nothing before the end of the tutorial, and the counted interstitial.
#include "View/ads.h"

#include "App.h"
#include "Model/tutorialModel.h"
#include "Plugin/ads.h"
#include "engine/Engine.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Members are built in declaration order, so t must stay first: app refers into it, and
// dispatcher, layout, W and H are all taken from app.
struct Layout : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    Plugin::ads& dispatcher = app.require<Plugin::ads>();
    View::ads& layout = app.require<View::ads>();
    const double W = app.g.W, H = app.g.H;

    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.settings = {{"seed", 3}};
        return o;
    }
    Layout() {
        // The layout places slots at step 4 but not at step 3, so the tests start from 4.
        app.require<Model::tutorialModel>().tutorial(4);
        dispatcher.init();
        // The configuration arrives over HTTP, so the engine's client is pumped until the
        // dispatcher is ready. A failed EXPECT here does not stop the test body from running.
        EXPECT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return dispatcher.ready(); }));
    }
    // Lists the slot names in the order showing_ads holds them, so comparing with a vector checks
    // the order of placing as well as the set.
    std::vector<std::string> up() const {
        std::vector<std::string> out;
        for (const auto& [k, v] : dispatcher.showing_ads.items()) out.push_back(k);
        return out;
    }
    bool interstitialUp() const { return dispatcher.showing_ads.contains("interstitial"); }
};

TEST_F(Layout, TheGameScreenPlacesItsThirteenSlotsInOrder) {
    layout.live();
    EXPECT_EQ(up(), (std::vector<std::string>{"icon_footer1", "icon_footer2", "icon_footer3", "icon_footer4", "zunabi",
                                              "footer", "icon_top_center", "icon_top_left", "icon_middle_left",
                                              "icon_middle_right", "icon_bottom_left", "icon_bottom_center",
                                              "icon_bottom_right"}));
    struct Case {
        const char* slot;
        double x, y;
    };
    // Only the first entry has to name Case; the list takes its type from that one. For a slot 126
    // wide, W / 2 - 63 centres it and W - 126 puts it against the right edge, where icon_top_left
    // also lies.
    for (auto [slot, x, y] : {Case{"icon_footer1", 27, H - 223},
                              {"icon_footer4", 486, H - 223},
                              {"zunabi", 125, 142},
                              {"footer", 0, H - 203},
                              {"icon_top_center", W / 2 - 63, 110},
                              {"icon_top_left", W - 126, 110},
                              {"icon_middle_left", 0, 286},
                              {"icon_bottom_right", W - 126, 470}}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(dispatcher.showing_ads[slot]["x"], x);
        EXPECT_EQ(dispatcher.showing_ads[slot]["y"], y);
    }
    EXPECT_FALSE(dispatcher.showing_ads["footer"].contains("width")) << "its service gives the size";
    EXPECT_EQ(dispatcher.showing_ads["icon_top_left"]["width"], 126);
    EXPECT_TRUE(layout.getShowed());

    layout.live(); // twice in a row: each slot once
    EXPECT_EQ(up().size(), 13u);
    // Changing the screen clears the previous slots first: the thirteen are gone and one footer is
    // left.
    layout.idol();
    EXPECT_EQ(up(), (std::vector<std::string>{"footer_idol"}));
    EXPECT_EQ(dispatcher.showing_ads["footer_idol"],
              (nlohmann::ordered_json{{"x", 0}, {"y", H - 203}, {"width", W}, {"height", 100}}));
    layout.shop();
    EXPECT_EQ(up(), (std::vector<std::string>{"footer_shop"}));
    layout.status();
    EXPECT_EQ(up(), (std::vector<std::string>{"footer_status"}));
    layout.remove();
    EXPECT_TRUE(up().empty());
    EXPECT_FALSE(layout.getShowed());
}

TEST_F(Layout, NothingIsPlacedOrCountedBeforeTheTutorialEnds) {
    app.require<Model::tutorialModel>().tutorial(3);
    // Six calls would go past the fifth placement, which brings an interstitial once placements
    // count.
    for (int i = 0; i < 6; ++i) layout.live();
    layout.idol();
    EXPECT_TRUE(up().empty());
    EXPECT_EQ(layout.placements(), 0);
    layout.interstitial(); // at any step
    EXPECT_TRUE(interstitialUp());
}

TEST_F(Layout, EverySixthPlacementFromTheFifthBringsAnInterstitial) {
    layout.live();   // 1: the game scene is created
    layout.idol();   // 2
    layout.live();   // 3
    layout.status(); // not counted
    layout.shop();   // 4
    layout.live();   // 5
    EXPECT_EQ(layout.placements(), 5);
    EXPECT_FALSE(interstitialUp());
    // The interstitial comes from a delay, not from the fifth call itself: absent right after it,
    // up 100 ms later.
    app.engine().advance(100);
    EXPECT_TRUE(interstitialUp());
    // Taken down by hand, so that a new one can be told from the old.
    dispatcher.remove("interstitial");
    for (int i = 6; i <= 10; ++i) layout.live();
    // Twice the delay, so one wrongly started by placements 6 to 10 would be up by now.
    app.engine().advance(200);
    EXPECT_FALSE(interstitialUp());
    layout.idol();   // 11
    layout.remove(); // the counted interstitial is not cancelled
    app.engine().advance(100);
    EXPECT_TRUE(interstitialUp());
}

} // namespace
