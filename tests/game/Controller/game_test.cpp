// The game scene over the real models, play field and sound bank on the headless engine: a tap,
// the falling-cat timer and its tutorial gate, the visitor series and how it ends, the loss, the
// fever, the music, the free fever bells, the review trip and the other-games page.
#include "Controller/game.h"

#include "App.h"
#include "Plugin/browser.h"
#include "support/Away.h"
#include "View/chara.h"
#include "Controller/review.h"
#include "Module/sound.h"
#include "Model/adsModel.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/reviewModel.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "Model/tutorialModel.h"
#include "Module/number.h"
#include "Plugin/share.h"
#include "View/adsView.h"
#include "View/enemyView.h"
#include "View/gameView.h"
#include "View/shareView.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Controller::game;

// Fixture for the game scene tests. SetUp launches a finished player (step 4), and a test that
// needs another step or setting calls launch again, which replaces the whole app. References taken
// through get() or scene() belong to the app of that moment, so they must be fetched anew after a
// relaunch.
struct Scene : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    App* app = nullptr;
    engine::Engine* engine = nullptr;
    double row = 0; // the y of the row of buttons

    // A launch at a tutorial step: the scene is entered as start-up enters it.
    void launch(int step = 4, const nlohmann::json& extra = nlohmann::json::object()) {
        // Extra settings are copied in key by key after the defaults, so an extra key with the
        // same name wins. The tutorial file is written before the scene is entered, so the step is
        // already on disk by then.
        testsupport::TestAppOptions o;
        o.server = false;
        o.builtAssets = true;
        o.settings = {{"seed", 4}, {"android_package", "jp.example.mikedama"}};
        for (auto& [k, v] : extra.items()) o.settings[k] = v;
        t.reset(); // first: the audio device is one per process
        t = std::make_unique<testsupport::TestApp>(o);
        t->dir().write("documents/tutorial.json", std::to_string(step));
        app = &t->app();
        engine = &t->engine();
        row = app->g.H - 260;
        game::registerScene(*app);
        engine->scenes.gotoScene(game::sceneName);
        engine->advance(0);
        // A fatal assertion leaves only this helper, not the test that called it, and it needs a
        // void function, so launch returns nothing.
        ASSERT_TRUE(game::find(*app));
    }
    void SetUp() override { launch(); }

    game& scene() { return *game::find(*app); }
    template <class T> T& get() { return app->require<T>(); }
    Model::scoreModel& score() { return get<Model::scoreModel>(); }
    int bells() { return get<Model::ticketModel>().getNumber(); }
    void play(double ms) { engine->advance(ms); }
    void tapField() { engine->tap(320, 400); }
    void away(double seconds) { testsupport::awayFor(*app, seconds); }
    // The music loop that plays now, by its file name ("" when none).
    std::string loop() {
        // The played list is a log that also keeps sounds that have ended. It is therefore read
        // from the newest entry back, taking the latest endless one (loops -1) on the music
        // channel. A path without a slash comes back whole, because npos + 1 wraps to 0.
        auto& s = get<Module::sound>();
        if (!s.loopPlayer || !engine->audio.isPlaying(s.loopPlayer)) return "";
        const auto& played = engine->audio.played();
        for (auto it = played.rbegin(); it != played.rend(); ++it)
            if (it->channel == s.loopPlayer && it->loops == -1) return it->path.substr(it->path.rfind('/') + 1);
        return "";
    }
    // Counts log entries whose path contains the text, so the result is a running total and a
    // sound played twice counts twice.
    int plays(const std::string& what) {
        int n = 0;
        for (const auto& p : engine->audio.played()) n += p.path.find(what) != std::string::npos;
        return n;
    }
    std::vector<engine::AlertInfo> alerts() { return engine->alerts(); }
    // Buttons are numbered from 1, so on an alert with several choices this takes the first one
    // rather than dismissing it.
    void closeAlerts() {
        while (!alerts().empty()) engine->pressAlert(1);
    }
};

TEST_F(Scene, ATapAddsTheToolsCatsDropsACatAndShowsTheGainAtEveryStep) {
    for (int step : {0, 4}) {
        SCOPED_TRACE(step);
        launch(step);
        // The gain is read from the current background instead of being written here as a number.
        // No time passes between the two score readings, so no production tick can blur the exact
        // comparison.
        const double point = get<Model::stageModel>().getBackground().point;
        const double before = score().get();
        tapField();
        EXPECT_DOUBLE_EQ(score().get(), before + point);
        EXPECT_EQ(get<View::chara>().live().size(), 1u);
        EXPECT_EQ(score().statistics().totalTap, 1);
        size_t popups = 0;
        for (const auto& c : scene().pageView()->inner()->children()) popups += c->name == "point";
        EXPECT_EQ(popups, 1u);
        EXPECT_EQ(plays("cat/random"), 0) << "a tap plays no cat voice";
    }
}

TEST_F(Scene, TheTimersCatsFallAtOneFixedIntervalFromStepThree) {
    // Zero means that no interval has been seen yet. The first launch fills it in and the later
    // ones must match it.
    int firstInterval = 0;
    for (int step : {0, 2, 3, 4}) {
        SCOPED_TRACE(step);
        launch(step);
        std::vector<double> at;
        auto heard = makeListener([&](Event& e) {
            if (e.name == "chara-appear") at.push_back(engine->clock.nowMs());
        });
        get<Model::charaModel>().addEventListener(heard);
        // The interval is checked at steps 0 and 2 as well: the tutorial gate holds back the cats,
        // not the draw of the interval.
        const int interval = scene().fallIntervalMs();
        ASSERT_GE(interval, game::fallMinMs);
        ASSERT_LE(interval, game::fallMaxMs);
        if (!firstInterval) firstInterval = interval;
        EXPECT_EQ(interval, firstInterval) << "the same seed draws the same interval";
        const double start = engine->clock.nowMs();
        play(10000);
        if (step < 3) {
            EXPECT_TRUE(at.empty());
            EXPECT_EQ(plays("cat/random"), 0);
            continue;
        }
        // Integer division gives the number of whole intervals in ten seconds: an interval of 3000
        // ms would mean 3 cats, at 3000, 6000 and 9000.
        ASSERT_EQ(static_cast<int>(at.size()), static_cast<int>(10000 / interval));
        // Each in the first frame at or after its due time.
        for (size_t i = 0; i < at.size(); ++i) {
            // Due times count from the start, not from the previous cat, so the lateness of one
            // frame must not add up over the run. The 1e-6 only absorbs rounding.
            EXPECT_GE(at[i] - start, (i + 1.0) * interval - 1e-6);
            EXPECT_LT(at[i] - start, (i + 1.0) * interval + testsupport::TestApp::kFrameMs);
        }
        EXPECT_EQ(plays("cat/random"), static_cast<int>(at.size())) << "each with a cat voice";
        EXPECT_DOUBLE_EQ(score().statistics().totalTap, 0) << "these cats are not taps";
    }
}

TEST_F(Scene, AVisitorComesEveryTwoMinutesAndAnUntappedOneTakesItsShare) {
    score().set(1000);
    auto& enemy = get<Model::enemyModel>();
    play(119900);
    EXPECT_FALSE(enemy.present());
    play(100);
    ASSERT_TRUE(enemy.present());
    EXPECT_EQ(scene().music(), "enemy");
    EXPECT_EQ(loop(), "enemy.mp3");
    EXPECT_EQ(score().statistics().totalEnemy, 1);
    // Copied now, because the visit is gone by the time the loss is checked.
    const double share = enemy.present()->atack;
    // The visitor stays 5000 ms. Splitting that into 4999 and 1 lets the gold be read just before
    // the attack, so production during the stay does not enter the expected loss.
    play(4999); // no production tick falls in the last millisecond
    const double before = score().get();
    play(1);
    EXPECT_FALSE(enemy.present());
    // The deduction is rounded down to whole cats. With a share of 0.1 and 1005.5 cats, 100 would
    // be taken while the statistics record 100.55.
    EXPECT_DOUBLE_EQ(score().get(), before - std::floor(before * share));
    EXPECT_EQ(score().statistics().totalEnemyAtack, 1);
    EXPECT_DOUBLE_EQ(score().statistics().totalRejectIdol, before * share) << "the statistics keep the fraction";
    EXPECT_EQ(scene().music(), "home");

    // 120000 + 5000 + 115000 makes 240000 ms since launch, so the interval runs from one arrival
    // to the next and not from the departure.
    play(115000);
    EXPECT_TRUE(enemy.present()) << "the next one, two minutes after the first";
    EXPECT_EQ(score().statistics().totalEnemy, 2);
}

TEST_F(Scene, AVisitorTappedAwayTakesNothingAndThePunchSounds) {
    score().set(1000);
    auto& enemy = get<Model::enemyModel>();
    // Brings the visitor at once, without the two-minute wait of the series.
    enemy.show();
    // Held in a variable because the second tap below comes when the visit has already ended.
    auto sprite = scene().pageView()->enemy();
    ASSERT_TRUE(sprite);
    play(4000);
    const double gold = score().get();
    sprite->tap();
    EXPECT_EQ(plays("SE/punch"), 1);
    EXPECT_FALSE(enemy.present());
    EXPECT_EQ(scene().music(), "home");
    // This carries the clock from 4000 past the 5000 ms mark, where an attack left pending by the
    // tap would still strike.
    play(2000);
    // Production may have added cats meanwhile, so only a drop counts as a failure.
    EXPECT_GE(score().get(), gold);
    EXPECT_EQ(score().statistics().totalEnemyAtack, 0);
    // A second tap while it leaves: no visit left to end, the punch sounds again.
    sprite->tap();
    EXPECT_EQ(plays("SE/punch"), 2);
    EXPECT_EQ(score().statistics().totalEnemy, 1);
}

TEST_F(Scene, AnAttackOnNoCatsTakesNothingButStillCounts) {
    get<Model::enemyModel>().show();
    play(5000);
    // With less than one cat in hand, the share rounds down to 0 and nothing is deducted, yet the
    // attack is counted.
    EXPECT_LT(score().get(), 1) << "only the production tick's fraction";
    EXPECT_EQ(score().statistics().totalEnemyAtack, 1);
    EXPECT_LT(score().statistics().totalRejectIdol, 1);
}

// The firings fall at 120000 and 240000 ms. Each case sets its obstacle before the first and has
// it gone before the second, so a missing second visit shows that the series really ended and did
// not just skip a turn.
TEST_F(Scene, TheVisitorSeriesEndsAtTheFirstFiringThatFindsAFeverOrAnUnfinishedTutorial) {
    struct Case {
        const char* what;
        int step;
        bool fever;
        int visits;
    };
    for (auto [what, step, fever, visits] : {Case{"finished, no fever", 4, false, 2},
                                             {"tutorial at step 3", 3, false, 0},
                                             {"fever at the firing", 4, true, 0}}) {
        SCOPED_TRACE(what);
        launch(step);
        int appeared = 0;
        auto heard = makeListener([&](Event& e) { appeared += e.name == "enemy-appear"; });
        get<Model::enemyModel>().addEventListener(heard);
        play(110000);
        // Started at 110000 ms, the thirty-second fever lasts until 140000 and so covers the
        // firing at 120000 but not the one at 240000.
        if (fever) {
            get<Model::ticketModel>().addNumber();
            get<Model::ticketModel>().use();
            ASSERT_TRUE(scene().feverRunning());
        }
        play(10000);
        // Whatever comes later, an ended series stays ended until the next launch.
        get<Model::tutorialModel>().tutorial(4);
        play(120000);
        EXPECT_EQ(appeared, visits);
        EXPECT_EQ(scene().visitorSeriesRunning(), visits > 0);
    }
}

TEST_F(Scene, AFeverBellGivesThirtySecondsOfTenfoldTapsAndThreefoldTicks) {
    // No bell: the alert, and nothing starts.
    engine->tap(569, row);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "フィーバー");
    EXPECT_EQ(alerts()[0].message,
              "フィーバー鈴を持っていないよ！フィーバー中はたくさんのねこを集めることが出来るよ！");
    EXPECT_EQ(alerts()[0].buttons, std::vector<std::string>{"OK"});
    closeAlerts();
    EXPECT_FALSE(scene().feverRunning());

    auto& ticket = get<Model::ticketModel>();
    const double point = get<Model::stageModel>().getBackground().point;
    double s0 = score().get();
    // The production of a 999 ms stretch is the yardstick for an equally long stretch inside the
    // fever.
    play(999);
    const double normalTicks = score().get() - s0;
    // Without any production the threefold comparison below would hold as 0 = 3 x 0 and prove
    // nothing.
    ASSERT_GT(normalTicks, 0);

    // Two bells, so that one is still in hand when the second tap is refused; with none left, the
    // tap would meet the no-bell case instead.
    ticket.addNumber();
    ticket.addNumber();
    engine->tap(569, row);
    EXPECT_TRUE(scene().feverRunning());
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(loop(), "bonusBgm.mp3");
    EXPECT_TRUE(scene().pageView()->bonusTitleUp());
    // A second bell is refused while the fever runs: no alert, no bell spent.
    engine->tap(569, row);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(bells(), 1);

    s0 = score().get();
    tapField();
    EXPECT_DOUBLE_EQ(score().get() - s0, 10 * point);
    s0 = score().get();
    play(999);
    EXPECT_NEAR(score().get() - s0, 3 * normalTicks, 1e-9);

    // The 999 ms already played count towards the fever, so this lands exactly on its thirtieth
    // second.
    play(30000 - 999);
    EXPECT_FALSE(scene().feverRunning());
    EXPECT_EQ(loop(), "normalBgm.mp3");
    EXPECT_FALSE(scene().pageView()->countingDown());
    s0 = score().get();
    tapField();
    EXPECT_DOUBLE_EQ(score().get() - s0, point);
}

// The steps run in order on one app and build on each other. The fever begun in the fourth step
// stays underneath the visitor and the friend, whose music takes precedence, and its thirty
// seconds are used up as 5000 + 25000 ms.
TEST_F(Scene, TheMusicFollowsHomeFeverVisitorAndFriend) {
    auto& enemy = get<Model::enemyModel>();
    auto& friends = get<Model::friendModel>();
    auto& ticket = get<Model::ticketModel>();
    ticket.addNumber();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* music;
        const char* file;
    };
    const std::vector<Step> steps = {
        {"start", [] {}, "home", "normalBgm.mp3"},
        {"a visitor", [&] { enemy.show(); }, "enemy", "enemy.mp3"},
        {"tapped away", [&] { enemy.killed(); }, "home", "normalBgm.mp3"},
        {"a fever", [&] { ticket.use(); }, "bonus", "bonusBgm.mp3"},
        {"a visitor in the fever", [&] { enemy.show(); }, "enemy", "enemy.mp3"},
        {"it attacks and leaves", [&] { play(5000); }, "bonus", "bonusBgm.mp3"},
        {"a friend", [&] { friends.show(1); }, "friend", "friend.mp3"},
        {"the friend leaves", [&] { friends.remove(); }, "bonus", "bonusBgm.mp3"},
        {"the fever ends", [&] { play(25000); }, "home", "normalBgm.mp3"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(scene().music(), s.music);
        EXPECT_EQ(loop(), s.file);
        // One loop at a time: every other music channel has stopped.
        int loops = 0;
        for (int ch = 1; ch <= engine->audio.channels(); ++ch) {
            if (!engine->audio.isPlaying(ch)) continue;
            // The newest log entry of a channel is what it plays now. Stopping there keeps older
            // loops on a reused channel out of the count, and a running sound effect adds 0.
            for (auto it = engine->audio.played().rbegin(); it != engine->audio.played().rend(); ++it)
                if (it->channel == ch) {
                    loops += it->loops == -1;
                    break;
                }
        }
        EXPECT_EQ(loops, 1);
    }
}

TEST_F(Scene, AFriendsTapGivesItsTimedBonus) {
    get<Model::friendModel>().show(2); // taps x 100 for 60 s
    app->require<View::friendView>().tap(app->require<View::friendView>().list().back());
    EXPECT_TRUE(scene().feverRunning());
    const double point = get<Model::stageModel>().getBackground().point;
    const double s0 = score().get();
    tapField();
    EXPECT_DOUBLE_EQ(score().get() - s0, 100 * point);
    play(60000);
    EXPECT_FALSE(scene().feverRunning());
}

TEST_F(Scene, EveryFreeBellComesWithItsAlert) {
    struct Case {
        const char* what;
        bool developed;
        std::function<void()> act;
        int granted;
    };
    // Both events carry the name "completed", so the listener has to look at the action to tell a
    // sent share from a cancelled one.
    Event sent("completed", {{"action", "sent"}}), cancelled("completed", {{"action", "cancelled"}});
    const std::vector<Case> cases = {
        {"share icon, developed", true, [&] { get<View::shareView>().dispatchEvent(Event("share")); }, 1},
        {"video, developed", true, [&] { get<View::adsView>().dispatchEvent(Event("adsView-show")); }, 1},
        {"video's reward", false,
         [&] {
             get<Model::adsModel>().dispatchEvent(Event("adsModel-reward", {{"item", "ticket"}}));
         },
         1},
        {"a share sent", false, [&] { scene().shareListener(sent); }, 1},
        {"a share not sent", false, [&] { scene().shareListener(cancelled); }, 0},
        {"share icon", false, [&] { get<View::shareView>().dispatchEvent(Event("share")); }, 0},
        {"video", false, [&] { get<View::adsView>().dispatchEvent(Event("adsView-show")); }, 0},
        {"video cancelled", true, [&] { get<View::adsView>().dispatchEvent(Event("adsView-cancel")); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the action in each pass, since all cases share one app and would otherwise
        // inherit the flag of the previous case.
        app->g.isDeveloped = c.developed;
        const int before = bells();
        c.act();
        c.act(); // without limit
        EXPECT_EQ(bells() - before, 2 * c.granted);
        // The share icon's chooser is an alert too; only the bell's alerts count here.
        std::vector<engine::AlertInfo> bellAlerts;
        for (const auto& a : alerts())
            if (a.message != "シェアしてフィーバー鈴をGETしよう！！") bellAlerts.push_back(a);
        ASSERT_EQ(bellAlerts.size(), static_cast<size_t>(2 * c.granted));
        for (const auto& a : bellAlerts) {
            EXPECT_EQ(a.title, "");
            EXPECT_EQ(a.message, "フィーバー鈴を１枚GETしました！！");
            EXPECT_EQ(a.buttons, std::vector<std::string>{"OK"});
        }
        closeAlerts();
    }
}

TEST_F(Scene, AReviewTripOfMoreThanTenSecondsGivesOneBellEachTime) {
    app->g.isDeveloped = true;
    engine->tap(190, row);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "☆フィーバー鈴をゲット！☆");
    EXPECT_EQ(alerts()[0].message, "アプリレビューで☆5をつけてフィーバー鈴をGETしませんか？");
    EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"☆5をつけてあげる", "今はしない"}));
    engine->pressAlert(2); // "not now": nothing
    EXPECT_FALSE(scene().reviewPending());
    EXPECT_TRUE(get<Plugin::browser>().opened().empty());

    engine->tap(190, row);
    engine->pressAlert(1);
    EXPECT_TRUE(scene().reviewPending());
    ASSERT_EQ(get<Plugin::browser>().opened().size(), 1u);
    EXPECT_EQ(get<Plugin::browser>().opened()[0], "https://play.google.com/store/apps/details?id=jp.example.mikedama");

    struct Trip {
        double seconds;
        int bells;
        bool pending;
    };
    // The order matters. Exactly 10 seconds pays nothing and leaves the trip open, 11 pays and
    // closes it, and then even 60 seconds pays nothing because no trip is pending. The count is
    // bound as "granted" so that it does not hide the bells() helper called in the loop.
    for (auto [seconds, granted, pending] : {Trip{10, 0, true}, {11, 1, false}, {60, 0, false}}) {
        SCOPED_TRACE(seconds);
        const int before = bells();
        away(seconds);
        EXPECT_EQ(bells() - before, granted);
        EXPECT_EQ(scene().reviewPending(), pending);
        closeAlerts();
    }
    EXPECT_TRUE(get<Model::reviewModel>().get());

    // Through the review prompt (whoever opened it), a later trip pays again.
    app->g.isDeveloped = false;
    get<Controller::review>().dispatchEvent(Event("review-tapEventListener", {{"value", "review"}}));
    EXPECT_TRUE(scene().reviewPending());
    const int before = bells();
    away(30);
    EXPECT_EQ(bells() - before, 1);
    // Closing the prompt ends no trip that is under way.
    get<Controller::review>().dispatchEvent(Event("review-tapEventListener", {{"value", "review"}}));
    get<Controller::review>().dispatchEvent(Event("review-tapEventListener", {{"value", "close"}}));
    EXPECT_TRUE(scene().reviewPending());
}

TEST_F(Scene, TheOtherGamesPageOpensUnderTheServersBase) {
    launch(4, {{"server_host", "127.0.0.1:8080"}});
    engine->tap(66, row);
    ASSERT_EQ(get<Plugin::browser>().opened().size(), 1u);
    EXPECT_EQ(get<Plugin::browser>().opened()[0], app->g.urlBase + "store.php");
    // The full address is spelled out as well, because the check against urlBase alone would still
    // pass if the base itself were wrong.
    EXPECT_EQ(get<Plugin::browser>().opened()[0], "http://127.0.0.1:8080/side/pawstack/store.php");
}

TEST_F(Scene, TheLossPopUpReadsTheGoldBeforeTheSceneDeductsIt) {
    score().set(50000);
    get<Model::enemyModel>().show();
    const double share = get<Model::enemyModel>().present()->atack;
    play(4999);
    const double gold = score().get();
    play(1);
    std::shared_ptr<engine::Group> popup;
    // The loop does not stop at a match, so the last such child is the one examined.
    for (const auto& c : scene().pageView()->inner()->children())
        if (c->name == "point") popup = std::static_pointer_cast<engine::Group>(c);
    ASSERT_TRUE(popup);
    auto inner =
        std::static_pointer_cast<engine::Group>(std::static_pointer_cast<engine::Group>(popup->child(0))->child(0));
    std::string shown;
    for (const auto& c : inner->children()) {
        const std::string p = std::static_pointer_cast<engine::Image>(c)->path();
        // Cuts the folder and a four-character extension off the image path: "a/b/7.png" has 9
        // characters and its last slash at 3, so 9 - 3 - 5 = 1 character remains, "7". Joined in
        // child order, the names spell the number shown.
        shown += p.substr(p.rfind('/') + 1, p.size() - p.rfind('/') - 5);
    }
    // With 50000 cats and a share of 0.1, the loss read before the deduction is 5000; read
    // afterwards, from 45000, it would come out as 4500.
    EXPECT_EQ(shown, "-" + Module::number::comma_value(std::floor(gold * share)));
}

} // namespace
