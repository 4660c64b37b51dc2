// The whole game played headless from its start-up, with the stand-in server and the build's
// pictures and sounds: taps and the cats they drop, the header's guard, several fingers, the
// four tools and their landing sound, the falling-cat timer and its tutorial gate, the visitor
// and its loss, a whole fever, the music, and a long soak of fast taps that leaves nothing behind.
#include "Startup.h"

#include "App.h"
#include "View/chara.h"
#include "Controller/game.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "Model/tutorialModel.h"
#include "View/gameView.h"
#include "View/shareView.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct Play : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    App* app = nullptr;
    engine::Engine* engine = nullptr;
    double row = 0; // the y of the row of buttons

    // A returning player at a tutorial step starts the game.
    void launch(int step = 4) {
        testsupport::TestAppOptions o;
        o.builtAssets = true;
        o.settings = {{"seed", 21}};
        t.reset();
        t = std::make_unique<testsupport::TestApp>(o);
        t->dir().write("documents/tutorial.json", std::to_string(step));
        // No usable ad configuration: no slot covers the field, and developed mode stays on.
        t->server().script("ads/init.php", gameserver::Script::reply(200, "{}").always());
        app = &t->app();
        engine = &t->engine();
        row = app->g.H - 260;
        Startup::main(*app);
        engine->advance(0);
        ASSERT_EQ(engine->scenes.current(), Controller::game::sceneName);
    }
    void SetUp() override { launch(); }

    Controller::game& scene() { return *Controller::game::find(*app); }
    View::gameView& field() { return *scene().pageView(); }
    template <class T> T& get() { return app->require<T>(); }
    double gold() { return get<Model::scoreModel>().get(); }
    double point() { return get<Model::stageModel>().getBackground().point; }
    size_t cats() { return get<View::chara>().live().size(); }
    void play(double ms) { engine->advance(ms); }
    int plays(const std::string& what) {
        int n = 0;
        for (const auto& p : engine->audio.played()) n += p.path.find(what) != std::string::npos;
        return n;
    }
    std::string loop() {
        auto& s = get<Module::sound>();
        if (!s.loopPlayer) return "";
        const auto& played = engine->audio.played();
        for (auto it = played.rbegin(); it != played.rend(); ++it)
            if (it->channel == s.loopPlayer && it->loops == -1) return it->path.substr(it->path.rfind('/') + 1);
        return "";
    }
    static size_t objects(const engine::Group& g) {
        size_t n = g.numChildren();
        for (const auto& c : g.children())
            if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) n += objects(*sub);
        return n;
    }
    // Everything on screen but the header's score row, whose pictures follow the score's digits.
    size_t onScreen() {
        size_t n = objects(engine->display.sceneLayer()) + engine->stage().numChildren();
        for (const auto& c : engine->stage().children())
            if (auto g = std::dynamic_pointer_cast<engine::Group>(c); g && c->name != "header") n += objects(*g);
        return n;
    }
    // Whether the object is in the display tree, under one of the screen's layers.
    bool inTree(const engine::DisplayObject* o) {
        for (; o && !o->removed(); o = o->parent())
            if (o == &engine->display.sceneLayer() || o == &engine->stage() || o == &engine->display.alertLayer())
                return true;
        return false;
    }
    // Taps the middle of the visitor's sprite as it stands now.
    void tapVisitor() {
        auto sprite = field().enemy();
        ASSERT_TRUE(sprite);
        auto b = sprite->group.lock()->contentBounds();
        engine->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
};

TEST_F(Play, ATapAddsTheToolsCatsAndDropsOneCatThatIsGoneAfterItsWalk) {
    const double before = gold();
    engine->tap(320, 400);
    EXPECT_DOUBLE_EQ(gold(), before + point());
    ASSERT_EQ(cats(), 1u);
    auto cat = get<View::chara>().live().front();
    auto sprite = cat->sprite->group;
    ASSERT_FALSE(sprite.expired());
    play(7400 - 100);
    EXPECT_FALSE(sprite.expired());
    EXPECT_TRUE(inTree(sprite.lock().get()));
    play(100 + testsupport::TestApp::kFrameMs);
    EXPECT_FALSE(inTree(sprite.lock().get()));
    EXPECT_TRUE(cat->finished());
}

TEST_F(Play, TapsUnderTheHeaderCountNothingAndEveryFingerCounts) {
    const double before = gold();
    engine->tap(320, 100);
    engine->tap(40, 149);
    EXPECT_DOUBLE_EQ(gold(), before);
    EXPECT_EQ(cats(), 0u);
    engine->tap(320, 151);
    EXPECT_DOUBLE_EQ(gold(), before + point());
    // Three fingers down together, then up: three taps.
    engine->touch(engine::TouchPhase::Began, 100, 300, 1);
    engine->touch(engine::TouchPhase::Began, 300, 350, 2);
    engine->touch(engine::TouchPhase::Began, 500, 500, 3);
    engine->touch(engine::TouchPhase::Ended, 100, 300, 1);
    engine->touch(engine::TouchPhase::Ended, 300, 350, 2);
    engine->touch(engine::TouchPhase::Ended, 500, 500, 3);
    EXPECT_DOUBLE_EQ(gold(), before + 4 * point());
    EXPECT_EQ(cats(), 4u);
}

TEST_F(Play, FourCatsShowTheirToolAndOnlyTheyLandWithTheSound) {
    // Five taps in 600 ms, all before the timer's first cat (1000 ms at the earliest).
    for (int i = 0; i < 5; ++i) {
        engine->tap(320, 400);
        play(150);
    }
    ASSERT_EQ(cats(), 5u);
    int withTool = 0;
    for (const auto& c : get<View::chara>().live()) withTool += c->showsTool;
    EXPECT_EQ(withTool, 4);
    // The fourth lands at 2450 ms, the fifth (silent) at 2600; a timer cat not before 3000.
    play(2700 - 750);
    EXPECT_EQ(plays("SE/put"), 4);
}

TEST_F(Play, CatsFallOnTheirOwnOnlyFromStepThreeOneEveryFixedInterval) {
    launch(2);
    std::vector<double> at;
    auto heard = makeListener([&](Event& e) {
        if (e.name == "chara-appear") at.push_back(engine->clock.nowMs());
    });
    get<Model::charaModel>().addEventListener(heard);
    play(10000);
    EXPECT_TRUE(at.empty());
    get<Model::tutorialModel>().tutorial(3);
    play(10000);
    const double interval = scene().fallIntervalMs();
    ASSERT_GE(at.size(), 4u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], interval, testsupport::TestApp::kFrameMs);
    EXPECT_EQ(gold() < 100, true) << "they add no cats";
}

TEST_F(Play, AVisitorAtTwoMinutesTakesItsShareUnlessTappedAway) {
    get<Model::scoreModel>().set(10000);
    auto& enemy = get<Model::enemyModel>();
    play(120000);
    ASSERT_TRUE(enemy.present());
    const double share = enemy.present()->atack;
    play(4999); // no production tick in the last millisecond before the attack
    const double before = gold();
    play(1);
    EXPECT_FALSE(enemy.present());
    EXPECT_DOUBLE_EQ(gold(), before - std::floor(before * share));

    // The next one is tapped: it takes nothing.
    play(120000 - 5000);
    ASSERT_TRUE(enemy.present());
    play(1000);
    tapVisitor();
    EXPECT_FALSE(enemy.present());
    const double after = gold();
    play(5000);
    EXPECT_GE(gold(), after);
    EXPECT_EQ(get<Model::scoreModel>().statistics().totalEnemyAtack, 1);
    EXPECT_EQ(get<Model::scoreModel>().statistics().totalEnemy, 2);
    EXPECT_EQ(loop(), "normalBgm.mp3");
}

TEST_F(Play, AWholeFeverFromTheBellToTheEnd) {
    auto& bells = get<Model::ticketModel>();
    auto& page = field();
    // No bell yet: the alert.
    engine->tap(569, row);
    ASSERT_EQ(engine->alerts().size(), 1u);
    EXPECT_EQ(engine->alerts()[0].title, "フィーバー");
    engine->pressAlert(1);
    // A bell, as the share icon grants one while the game is in developed mode.
    ASSERT_TRUE(app->g.isDeveloped);
    get<View::shareView>().dispatchEvent(Event("share"));
    ASSERT_EQ(engine->alerts().size(), 1u);
    EXPECT_EQ(engine->alerts()[0].message, "フィーバー鈴を１枚GETしました！！");
    engine->pressAlert(1);
    EXPECT_EQ(page.ticketNum()->text(), "1");

    double s0 = gold();
    play(999);
    const double normalTicks = gold() - s0;

    engine->tap(569, row);
    EXPECT_TRUE(scene().feverRunning());
    EXPECT_EQ(page.ticketNum()->text(), "0");
    EXPECT_EQ(loop(), "bonusBgm.mp3");
    EXPECT_TRUE(page.feverCountTime()->isVisible);
    EXPECT_EQ(page.feverCountTime()->text(), "30秒");
    get<View::shareView>().dispatchEvent(Event("share"));
    engine->pressAlert(1);
    engine->tap(569, row); // a second bell is refused during the fever
    EXPECT_TRUE(engine->alerts().empty());
    EXPECT_EQ(bells.getNumber(), 1);

    s0 = gold();
    engine->tap(320, 400);
    EXPECT_DOUBLE_EQ(gold() - s0, 10 * point());
    s0 = gold();
    play(999);
    EXPECT_NEAR(gold() - s0, 3 * normalTicks, 1e-9);
    play(2300 - 999);
    EXPECT_EQ(page.bannersUp(), 2u) << "the two banners";
    EXPECT_EQ(page.feverCountTime()->text(), "28秒");

    play(30000 - 2300);
    EXPECT_FALSE(scene().feverRunning());
    EXPECT_EQ(loop(), "normalBgm.mp3");
    EXPECT_FALSE(page.feverCountTime()->isVisible);
    EXPECT_EQ(page.feverCountTime()->text(), "30秒");
    play(300);
    EXPECT_EQ(page.bannersUp(), 0u);
    s0 = gold();
    engine->tap(320, 400);
    EXPECT_DOUBLE_EQ(gold() - s0, point());
}

TEST_F(Play, TheMusicFollowsHomeFeverAndTheVisitor) {
    EXPECT_EQ(loop(), "normalBgm.mp3");
    get<View::shareView>().dispatchEvent(Event("share"));
    engine->pressAlert(1);
    play(10000);
    engine->tap(569, row);
    EXPECT_EQ(loop(), "bonusBgm.mp3");
    play(30000);
    EXPECT_EQ(loop(), "normalBgm.mp3");
    play(80000);
    EXPECT_EQ(loop(), "enemy.mp3");
    play(5000);
    EXPECT_EQ(loop(), "normalBgm.mp3");
}

TEST_F(Play, TenMinutesOfFastTappingLeaveNoListenerObjectOrTimerBehind) {
    // The registration's answer first (its transfer is not the game's play), then the baseline,
    // before the timer's first cat.
    ASSERT_TRUE(t->pumpUntil([&] { return engine->http.running() == 0; }, 50));
    play(150); // the ad slots held back until the configuration came go out
    ASSERT_EQ(cats(), 0u);
    auto listeners = [&] {
        return get<Model::enemyModel>().listnersTable.size() + get<Model::charaModel>().listnersTable.size() +
               get<Model::stageModel>().listnersTable.size() + get<Model::scoreModel>().listnersTable.size() +
               get<Model::ticketModel>().listnersTable.size() + get<Model::friendModel>().listnersTable.size();
    };
    const size_t baseListeners = listeners(), baseObjects = onScreen();
    const size_t baseTimers = engine->timers.size(), baseTransitions = engine->transitions.size();

    get<View::shareView>().dispatchEvent(Event("share")); // a bell for a fever on the way
    engine->pressAlert(1);
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) { // one tap every 200 ms, anywhere on the field
        engine->tap(random() % 640, 160 + random() % 420);
        if (i == 1500) engine->tap(569, row);                                                // the fever
        if (i % 1200 == 610 && field().enemy() && !field().enemy()->leaving()) tapVisitor(); // every other visitor
        play(200);
    }
    EXPECT_GE(get<Model::scoreModel>().statistics().totalTap, 3000);
    EXPECT_GT(get<Model::scoreModel>().statistics().totalEnemy, 3);
    get<Model::tutorialModel>().tutorial(2); // the timer's cats stop: everything settles
    play(10000);
    EXPECT_EQ(cats(), 0u);
    EXPECT_EQ(listeners(), baseListeners);
    EXPECT_EQ(onScreen(), baseObjects);
    EXPECT_EQ(engine->timers.size(), baseTimers);
    EXPECT_EQ(engine->transitions.size(), baseTransitions);
}

} // namespace
