// A new player's first session, headless, from an empty documents folder and by taps at content
// coordinates only: the first page, the 15-tap lesson (one of them under the header), the tab and
// the cat the arrows point to, unlocking cat 2 with the 100 cats granted, the closing pages, and
// step 4 saved. Screenshots of every page are kept in the test's folder (and in $MIKEDAMA_SHOTS).
#include "App.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/tutorialModel.h"
#include "Startup.h"
#include "View/charaPopupView.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct FirstSession : ::testing::Test {
    testsupport::TestApp t{[] {
        testsupport::TestAppOptions o;
        o.builtAssets = true;
        o.settings = {{"seed", 7}};
        return o;
    }()};

    double W() { return t.app().g.W; }
    double H() { return t.app().g.H; }
    double gold() { return t.app().require<Model::scoreModel>().get(); }
    std::string step() { return slurp(t.documents() / "tutorial.json"); }
    void tap(double x, double y) { t.engine().tap(x, y); }
    void tapCentre(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // The button of a picture page.
    void next() { tap(W() / 2, H() / 2 + 220); }
    void shot(const std::string& name) {
        ASSERT_TRUE(t.engine().screenshot((t.dir() / (name + ".png")).string()));
        if (const char* dir = std::getenv("MIKEDAMA_SHOTS"))
            t.engine().screenshot((std::filesystem::path(dir) / (name + ".png")).string());
    }
};

TEST_F(FirstSession, ANewPlayerIsLedThroughTheTutorial) {
    Startup::main(t.app());
    t.advance(1500);
    EXPECT_EQ(step(), "0");
    shot("tutorial_1_welcome");

    // The first page: the veil swallows a tap on the play field, the button leads on.
    const double atStart = gold();
    tap(320, 300);
    EXPECT_DOUBLE_EQ(gold(), atStart);
    next();
    t.advance(300);
    EXPECT_EQ(step(), "1");
    shot("tutorial_2_lesson");

    // The lesson: fifteen taps, one of them under the header (it counts but scores nothing).
    tap(320, 80);
    for (int i = 0; i < 13; ++i) tap(200 + 10 * i, 300);
    t.advance(100);
    EXPECT_EQ(step(), "1") << "fourteen taps are not enough";
    const double beforeLast = gold();
    tap(320, 400);
    EXPECT_EQ(step(), "2");
    EXPECT_DOUBLE_EQ(gold(), beforeLast + 1 + 100) << "the last tap and the second cat's price";
    t.advance(1500);
    shot("tutorial_3_newcat");

    // The way to the second cat: the page, the level tab, the cat, its unlock button.
    next();
    t.advance(300);
    shot("tutorial_4_tab");
    tap(240, H() - 50);
    t.advance(400);
    EXPECT_EQ(t.engine().scenes.overlay(), "Controller.level");
    shot("tutorial_5_cat");
    tap(470, 285);
    t.advance(600);
    auto& popups = t.app().require<View::charaPopupView>();
    ASSERT_FALSE(popups.popups().empty());
    auto popup = popups.popups().back();
    ASSERT_EQ(popup->id, 2);
    shot("tutorial_6_unlock");
    const double beforeUnlock = gold();
    ASSERT_GE(beforeUnlock, 100);
    tapCentre(*popup->unlockButton);
    EXPECT_EQ(step(), "3");
    EXPECT_TRUE(t.app().require<Model::charaModel>().getFromId(2)->opened);
    EXPECT_DOUBLE_EQ(gold(), beforeUnlock - 100);

    // The new cat's own popup comes over the closing pages; the player closes it first.
    t.advance(800);
    std::shared_ptr<engine::DisplayObject> close;
    for (const auto& child : t.engine().stage().children())
        if (auto g = std::dynamic_pointer_cast<engine::Group>(child); g && g->name == "charaOpen")
            for (const auto& part : g->children())
                if (part->name == "close") close = part;
    ASSERT_TRUE(close) << "the unlock popup";
    tapCentre(*close);
    t.advance(500);
    shot("tutorial_7_page3");
    next();
    t.advance(100);
    shot("tutorial_8_page4");
    next();
    t.advance(100);
    shot("tutorial_9_page5");
    next();
    t.advance(300);
    EXPECT_EQ(step(), "4");
    for (const auto& child : t.engine().stage().children())
        EXPECT_EQ(child->name.rfind("tutorial", 0), std::string::npos) << child->name << " is still up";

    // The game is free: the tab bar opens the store.
    tap(400, H() - 50);
    t.advance(300);
    EXPECT_EQ(t.engine().scenes.overlay(), "Controller.store");
    shot("tutorial_10_done_store");

    // The next launch opens no tutorial at all.
    t.relaunch();
    Startup::main(t.app());
    t.advance(300);
    EXPECT_EQ(t.app().require<Model::tutorialModel>().get(), 4);
    for (const auto& child : t.engine().stage().children())
        EXPECT_EQ(child->name.rfind("tutorial", 0), std::string::npos) << child->name;
}

} // namespace
