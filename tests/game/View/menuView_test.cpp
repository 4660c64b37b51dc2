// The tab bar on the whole game, headless: each tab opens its screen as an overlay with a 100 ms
// fade (the game tab closes it), the chosen tab lights up, a tab tapped again opens its screen
// anew, the overlays' listeners go with their hide, the visitor mark follows the mischievous cat,
// and the bar sits at the bottom on every screen height.
#include "View/menuView.h"

#include "App.h"
#include "Controller/level.h"
#include "Controller/status.h"
#include "Controller/store.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/spModel.h"
#include "Startup.h"
#include "support/AppOnFolders.h"
#include "support/TempDir.h"
#include "support/GameFixture.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::TestApp;

struct TabBar : ::testing::Test {
    TestApp t{testsupport::screenOptions(5)};
    std::vector<std::string> events;
    Listener recorder = makeListener([this](Event& e) { events.push_back(e.name); });

    void SetUp() override {
        std::filesystem::create_directories(t.documents());
        std::ofstream(t.documents() / "tutorial.json") << "4";
        // No ad service: the fifth tab choice would bring a full-screen interstitial over the bar.
        t.server().script("ads/init.php", gameserver::Script::reply(200, "{}").always());
        Startup::main(t.app());
        t.advance(0);
        bar().addEventListener(recorder);
    }
    View::menuView& bar() { return t.app().require<View::menuView>(); }
    // A tap in the middle of tab i, as the player's finger gives it.
    void tapTab(int i) { t.engine().tap(80 + 160 * i, t.app().g.H - 50); }
    double overlayAlpha(const std::string& name) {
        engine::Scene* s = t.engine().scenes.find(name);
        return s && s->view ? s->view->alpha : -1;
    }
    void shot(const std::string& name) {
        ASSERT_TRUE(t.engine().screenshot((t.dir() / (name + ".png")).string()));
        if (const char* dir = std::getenv("MIKEDAMA_SHOTS"))
            t.engine().screenshot((std::filesystem::path(dir) / (name + ".png")).string());
    }
};

TEST_F(TabBar, EachTabOpensItsScreenWithAFadeAndTheGameTabClosesIt) {
    struct Case {
        int tab;
        const char* name;
        const char* event;
        const char* overlay;
        const char* shotName;
    };
    for (auto [tab, name, event, overlay, shotName] :
         {Case{1, "level", "menu-level", "Controller.level", "tabbar_level"},
          {2, "store", "menu-store", "Controller.store", "tabbar_store"},
          {3, "status", "menu-status", "Controller.status", "tabbar_status"},
          {0, "game", "menu-game", "", "tabbar_game"},
          {2, "store", "menu-store", "Controller.store", nullptr},
          {0, "game", "menu-game", "", nullptr}}) {
        SCOPED_TRACE(event);
        events.clear();
        const std::string before = t.engine().scenes.overlay();
        tapTab(tab);
        EXPECT_EQ(events, std::vector<std::string>{event});
        EXPECT_EQ(bar().chosen(), name);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(bar().selected(i)->isVisible, static_cast<int>(i) == tab) << "only the chosen tab lights up";
        t.advance(50); // half-way through the fade
        const std::string faded = *overlay ? overlay : before;
        if (!faded.empty()) {
            EXPECT_GT(overlayAlpha(faded), 0);
            EXPECT_LT(overlayAlpha(faded), 1);
        }
        t.advance(100);
        EXPECT_EQ(t.engine().scenes.overlay(), overlay);
        if (*overlay) { EXPECT_DOUBLE_EQ(overlayAlpha(overlay), 1); }
        EXPECT_EQ(t.engine().scenes.current(), "Controller.game") << "the game scene stays under every overlay";
        if (shotName) shot(shotName);
    }
}

TEST_F(TabBar, TheChosenTabTappedAgainOpensItsScreenAnew) {
    tapTab(2);
    t.advance(200);
    auto& store = t.app().require<Controller::store>();
    auto first = store.pageView;
    ASSERT_TRUE(first);
    tapTab(2);
    t.advance(200);
    EXPECT_EQ(t.engine().scenes.overlay(), "Controller.store");
    ASSERT_TRUE(store.pageView);
    EXPECT_NE(store.pageView, first) << "a new page";
    EXPECT_TRUE(first->destroyed());
    EXPECT_EQ(events, (std::vector<std::string>{"menu-store", "menu-store"}));

    // The game tab with no overlay open asks to close one all the same.
    tapTab(0);
    t.advance(200);
    tapTab(0);
    t.advance(200);
    EXPECT_EQ(t.engine().scenes.overlay(), "");
    EXPECT_EQ(bar().chosen(), "game");
}

TEST_F(TabBar, OverlaysListenOnlyWhileTheyShow) {
    auto& cats = t.app().require<Model::charaModel>();
    auto& sp = t.app().require<Model::spModel>();
    // The cat list builds its page (and its cells' listeners) once, at its first opening.
    tapTab(1);
    t.advance(200);
    tapTab(0);
    t.advance(200);
    const size_t catListeners = cats.listnersTable.size(), spListeners = sp.listnersTable.size();
    tapTab(1);
    t.advance(200);
    auto& level = t.app().require<Controller::level>();
    EXPECT_TRUE(cats.hasEventListener(level.modelListener()));
    tapTab(2);
    t.advance(200);
    EXPECT_FALSE(cats.hasEventListener(level.modelListener())) << "the cat list hid when the store showed";
    auto& store = t.app().require<Controller::store>();
    EXPECT_TRUE(sp.hasEventListener(store.modelListener()));
    tapTab(3);
    t.advance(200);
    EXPECT_FALSE(sp.hasEventListener(store.modelListener()));
    EXPECT_FALSE(store.pageView) << "the store dropped its page";
    EXPECT_TRUE(t.app().require<Controller::status>().pageView);
    tapTab(0);
    t.advance(200);
    EXPECT_FALSE(t.app().require<Controller::status>().pageView);
    EXPECT_EQ(cats.listnersTable.size(), catListeners);
    EXPECT_EQ(sp.listnersTable.size(), spListeners);
}

TEST_F(TabBar, TheVisitorMarkShowsWhileTheMischievousCatIsThere) {
    auto& enemy = t.app().require<Model::enemyModel>();
    ASSERT_TRUE(bar().mark());
    EXPECT_FALSE(bar().mark()->isVisible);
    t.advance(300);
    enemy.show();
    EXPECT_TRUE(bar().mark()->isVisible);
    t.advance(1000);
    shot("tabbar_visitor");
    // It stays lit over another screen and goes off when the visitor is driven off.
    tapTab(2);
    t.advance(200);
    EXPECT_TRUE(bar().mark()->isVisible);
    enemy.killed();
    EXPECT_FALSE(bar().mark()->isVisible);
    // An attack ends the visit too.
    enemy.show();
    EXPECT_TRUE(bar().mark()->isVisible);
    t.advance(5000 + 100); // the visitor attacks 5000 ms after it came
    EXPECT_FALSE(bar().mark()->isVisible);
}

TEST(TabBarPlace, SitsAtTheBottomOnEveryScreenHeight) {
    for (int height : {1136, 1280}) {
        SCOPED_TRACE(height);
        testsupport::TempDir dir("tabbar");
        AppConfig config = testsupport::appOnFolders(dir.path(), {.builtAssets = true});
        std::ofstream(dir / "documents" / "tutorial.json") << "4";
        config.engine.windowWidth = 640;
        config.engine.windowHeight = height;
        config.settings.mergeFile(std::filesystem::path(MIKEDAMA_SOURCE_DIR) / "config" / "settings.json");
        App app(std::move(config));
        ASSERT_EQ(app.g.H, height);
        Startup::main(app);
        auto group = app.require<View::menuView>().group();
        ASSERT_TRUE(group);
        EXPECT_DOUBLE_EQ(group->y, height - 107);
        EXPECT_DOUBLE_EQ(group->contentBounds().yMax, height);
        // Four tab areas, a quarter of the 640 wide each, 107 high, side by side from the left.
        for (size_t i = 0; i < 4; ++i) {
            const engine::Bounds b = app.require<View::menuView>().area(i)->contentBounds();
            EXPECT_DOUBLE_EQ(b.xMin, 160.0 * static_cast<double>(i)) << i;
            EXPECT_DOUBLE_EQ(b.width(), 160) << i;
            EXPECT_DOUBLE_EQ(b.yMin, height - 107) << i;
            EXPECT_DOUBLE_EQ(b.height(), 107) << i;
        }
    }
}

} // namespace
