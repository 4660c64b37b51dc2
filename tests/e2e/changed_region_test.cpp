// Drawing only what changed paints what a whole redraw paints: the game played headless (falling
// cats, the tab pages and their fades, an alert, a whole fever), its screen compared byte for byte
// after every few frames with a whole redraw of the same frame.
#include "Startup.h"

#include "App.h"
#include "Controller/game.h"
#include "View/menuView.h"
#include "View/shareView.h"
#include "support/Png.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ChangedRegions : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    App* app = nullptr;
    engine::Engine* engine = nullptr;
    int checks = 0, inPart = 0, mismatches = 0;

    void launch(bool changedOnly) {
        testsupport::TestAppOptions o;
        o.builtAssets = true;
        o.settings = {{"seed", 21}, {"draw_changed_only", changedOnly}};
        t = std::make_unique<testsupport::TestApp>(o);
        t->dir().write("documents/tutorial.json", "4");
        t->server().script("ads/init.php", gameserver::Script::reply(200, "{}").always());
        app = &t->app();
        engine = &t->engine();
        Startup::main(*app);
        engine->advance(0);
        ASSERT_EQ(engine->scenes.current(), Controller::game::sceneName);
    }

    std::vector<uint32_t> screen() { return testsupport::screenPixels(engine->display.resources().renderer); }

    // The frame as the screen draws it, then drawn whole: the same bytes.
    void check(const std::string& when) {
        if (!engine->display.drawIfChanged()) return;
        ++checks;
        if (engine->display.changedRects()) ++inPart;
        const auto part = screen();
        engine->display.render();
        if (part != screen()) {
            ++mismatches;
            ADD_FAILURE() << "the changed regions differ from a whole redraw " << when;
        }
    }
    // ms of play, checked every few frames.
    void play(double ms, const std::string& what, int every = 3) {
        for (double done = 0; done < ms && mismatches < 3; done += every * testsupport::TestApp::kFrameMs) {
            t->frames(every);
            check(what + " at " + std::to_string(static_cast<int>(done)) + " ms");
        }
    }
};

TEST_F(ChangedRegions, ASessionDrawnInPartsIsPixelForPixelAWholeRedraw) {
    launch(true);
    const double row = app->g.H - 260;
    check("at the start");
    for (int i = 0; i < 12; ++i) {
        engine->tap(320, 400 + 20 * (i % 5));
        play(100, "tapping, cats falling", 1);
    }
    play(3000, "cats falling and walking");
    // The bell without a ticket: an alert over the field.
    engine->tap(569, row);
    play(300, "the fever alert");
    if (!engine->alerts().empty()) engine->pressAlert(1);
    play(300, "the alert gone");
    // A ticket, then the fever with its banners.
    app->require<View::shareView>().dispatchEvent(Event("share"));
    play(200, "the ticket alert");
    if (!engine->alerts().empty()) engine->pressAlert(1);
    engine->tap(569, row);
    for (int i = 0; i < 10; ++i) {
        engine->tap(200 + 25 * i, 500);
        play(150, "tapping in the fever", 1);
    }
    play(4000, "the fever");
    // The tab pages, each with its fade in and out.
    for (const char* tab : {"level", "store", "status", "game"}) {
        app->require<View::menuView>().tapBtn(tab);
        play(400, std::string("the tab ") + tab, 1);
        play(600, std::string("on the page ") + tab);
    }
    play(26000, "the fever's end", 10);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checks, 100);
    EXPECT_GT(inPart, checks / 2) << "most frames are drawn in parts";
}

TEST_F(ChangedRegions, TheSettingOffDrawsTheWholeScreen) {
    launch(false);
    engine->tap(320, 400);
    t->frames(5);
    ASSERT_TRUE(engine->display.drawIfChanged());
    EXPECT_EQ(engine->display.changedRects(), nullptr);
}

} // namespace
