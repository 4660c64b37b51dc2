// The visitor sprites on the headless engine with the generated pictures, wired to the visitor
// models as the play field wires them: the wandering walk, taps, the attack pose and the fading
// exit, the punched exit after a tap, a new visitor sending the old one off, and the friend's
// frames, single bonus tap and exit. Every sprite leaves no object, timer or listener behind.
#include "View/enemyView.h"
#include "View/friendView.h"

#include "App.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

using View::enemyView;
using View::friendView;

struct Visitors : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    engine::Engine& engine = t.engine();
    std::shared_ptr<engine::Group> layer = engine.stage().newGroup();
    static constexpr double lineY = 800; // the line the sprites stand on

    // The play field's part: a sprite for every visit, its exit when the visit ends.
    enemyView::spriteRef enemySprite;
    friendView::spriteRef friendSprite;
    Listener field = makeListener([this](Event& e) {
        if (e.name == "enemy-appear") {
            enemySprite = enemies().create(e.at("enemy"), *layer);
            enemySprite->group.lock()->y = lineY;
        } else if (e.name == "enemy-remove") {
            if (e.at("kill") == true) enemySprite->atack();
            else enemySprite->remove();
        } else if (e.name == "friend-appear") {
            friendSprite = friends().create(e.at("friend"), *layer);
            friendSprite->group.lock()->y = lineY;
        } else if (e.name == "friend-remove") {
            friends().remove(friendSprite);
        }
    });
    // The game scene's part: a tap ends the visit, a friend's tap gives its bonus.
    int enemyTaps = 0, friendTaps = 0;
    Listener scene = makeListener([this](Event& e) {
        if (e.name == "enemy-tap") {
            ++enemyTaps;
            app.require<Model::enemyModel>().killed();
        } else if (e.name == "friend-tap") {
            ++friendTaps;
            app.require<Model::friendModel>().bonus();
        }
    });

    Visitors() {
        enemyModel().addEventListener(field);
        friendModel().addEventListener(field);
        enemies().addEventListener(scene);
        friends().addEventListener(scene);
    }
    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.server = false;
        o.builtAssets = true;
        o.settings = {{"seed", 3}};
        return o;
    }
    Model::enemyModel& enemyModel() { return app.require<Model::enemyModel>(); }
    Model::friendModel& friendModel() { return app.require<Model::friendModel>(); }
    enemyView& enemies() { return app.require<enemyView>(); }
    friendView& friends() { return app.require<friendView>(); }
    void play(double ms) { engine.advance(ms); }

    static bool shown(const engine::Handle<engine::DisplayObject>& h) {
        auto o = h.lock();
        return o && !o->removed() && o->isVisible;
    }
    // The walking frames: frame 2 first, then frame 1 ms later, then frame 2 again.
    void expectFramesSwapEvery(const View::visitorSprite& s, double ms) {
        EXPECT_FALSE(shown(s.frame1));
        EXPECT_TRUE(shown(s.frame2));
        play(ms);
        EXPECT_TRUE(shown(s.frame1));
        EXPECT_FALSE(shown(s.frame2));
        play(ms);
        EXPECT_FALSE(shown(s.frame1));
        EXPECT_TRUE(shown(s.frame2));
    }
    // Taps the middle of walking frame 1 (or 2) of a sprite.
    void tapOn(const engine::Handle<engine::Group>& g) {
        auto b = g.lock()->contentBounds();
        engine.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    int plays(const std::string& what) {
        int n = 0;
        for (const auto& p : t.app().engine().audio.played()) n += p.path.find(what) != std::string::npos;
        return n;
    }
};

TEST_F(Visitors, AVisitorWandersOnItsLineWithTwoFramesAndStandsOnItsBottomCentre) {
    enemyModel().show();
    ASSERT_TRUE(enemySprite);
    auto g = enemySprite->group.lock();
    EXPECT_EQ(g->parent(), layer.get());
    EXPECT_NEAR(g->contentBounds().yMax, lineY, 1e-6);
    expectFramesSwapEvery(*enemySprite, 600);

    // A sprite whose visit never ends wanders for good, leg after leg, between 0 and 600.
    enemyModel().remove();
    auto wanderer = enemies().create(Model::enemyModel::list()[1], *layer);
    auto w = wanderer->group.lock();
    w->y = lineY;
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 300; ++i) {
        play(100);
        lo = std::min(lo, w->x);
        hi = std::max(hi, w->x);
        ASSERT_DOUBLE_EQ(w->y, lineY);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 600);
    EXPECT_GT(hi - lo, 100);
    EXPECT_TRUE(enemySprite->gone());
    EXPECT_FALSE(wanderer->stopped);
}

TEST_F(Visitors, AnUntappedVisitorAttacksStandsStillThenGrowsFadesAndIsGone) {
    const size_t listeners = enemyModel().listnersTable.size();
    const size_t timers = engine.timers.size();
    enemyModel().show();
    auto s = enemySprite;
    auto g = s->group.lock();
    EXPECT_EQ(enemyModel().listnersTable.size(), listeners + 1);
    play(5000);
    EXPECT_EQ(plays("SE/atack"), 1);
    ASSERT_TRUE(shown(s->atackImage));
    EXPECT_NE(std::dynamic_pointer_cast<engine::Image>(s->atackImage.lock())->path().find("enemy/"), std::string::npos);
    EXPECT_FALSE(shown(s->frame1));
    EXPECT_FALSE(shown(s->frame2));
    EXPECT_TRUE(s->stopped);
    const double x = g->x;
    play(799);
    EXPECT_DOUBLE_EQ(g->x, x);
    EXPECT_DOUBLE_EQ(g->xScale, 1);
    play(1);
    play(100);
    EXPECT_GT(g->xScale, 1);
    EXPECT_LT(g->alpha, 1);
    EXPECT_FALSE(s->gone());
    play(100);
    EXPECT_NEAR(g->xScale, 1.4, 1e-9);
    EXPECT_TRUE(s->gone());
    EXPECT_TRUE(g->removed());
    EXPECT_EQ(layer->numChildren(), 0u);
    EXPECT_TRUE(enemies().live().empty());
    EXPECT_EQ(enemyModel().listnersTable.size(), listeners);
    EXPECT_EQ(engine.timers.size(), timers);
    EXPECT_EQ(enemyTaps, 0);
}

TEST_F(Visitors, ATappedVisitorIsPunchedAwayAndGoneAboutTwoSecondsAndAHalfLater) {
    enemyModel().show();
    auto s = enemySprite;
    auto g = s->group.lock();
    play(2000);
    tapOn(s->group);
    EXPECT_EQ(enemyTaps, 1);
    EXPECT_FALSE(enemyModel().present()); // the visit is over: nothing is lost
    EXPECT_TRUE(s->stopped);
    auto punch = s->punch.lock();
    ASSERT_TRUE(punch);
    EXPECT_DOUBLE_EQ(punch->xScale, 0.1);
    const double startX = punch->x, startY = punch->y;
    EXPECT_GT(startY, 0); // below the sprite's feet
    play(600);            // risen above the middle of frame 1, full size
    EXPECT_NEAR(punch->y, s->frame1.lock()->y - 80, 1e-6);
    EXPECT_NEAR(punch->xScale, 1, 1e-9);
    // Further taps during the exit are told again.
    tapOn(s->group);
    EXPECT_EQ(enemyTaps, 2);
    play(400); // landed on it: the punched pose
    EXPECT_NEAR(punch->x, startX + 60, 1e-6);
    EXPECT_NEAR(punch->y, s->frame1.lock()->y, 1e-6);
    EXPECT_NEAR(punch->xScale, 0.6, 1e-9);
    EXPECT_TRUE(shown(s->punchedImage));
    EXPECT_FALSE(shown(s->frame1));
    EXPECT_FALSE(shown(s->frame2));
    play(300);
    EXPECT_TRUE(punch->removed());
    EXPECT_FALSE(s->gone());
    play(990);
    EXPECT_FALSE(s->gone());
    play(40);
    EXPECT_TRUE(s->gone()); // about 2300 ms after the tap (the waits start on frames)
    EXPECT_EQ(layer->numChildren(), 0u);
    play(10000);
    EXPECT_EQ(plays("SE/atack"), 0); // it never attacked
}

TEST_F(Visitors, ANewVisitorSendsThePreviousSpriteOff) {
    enemyModel().show();
    auto first = enemySprite;
    play(1000);
    enemyModel().show();
    auto second = enemySprite;
    ASSERT_NE(first, second);
    EXPECT_EQ(enemies().list(), std::vector<enemyView::spriteRef>{second});
    EXPECT_TRUE(first->leaving());
    play(1100);
    EXPECT_TRUE(first->gone());
    EXPECT_FALSE(second->leaving());
    play(3900); // the second's attack: the first sprite, long gone, hears none of it
    EXPECT_EQ(plays("SE/atack"), 1);
    EXPECT_TRUE(second->stopped);
    play(1100);
    EXPECT_TRUE(enemies().live().empty());
}

TEST_F(Visitors, AFriendSwapsFramesGivesItsBonusOnceAndLeavesGrowingAndFading) {
    friendModel().show(1);
    ASSERT_TRUE(friendSprite);
    auto s = friendSprite;
    auto g = s->group.lock();
    expectFramesSwapEvery(*s, 1500);

    tapOn(s->group);
    tapOn(s->group);
    EXPECT_EQ(friendTaps, 1);
    EXPECT_TRUE(s->tapped());
    EXPECT_FALSE(friendModel().present()); // bonus then remove
    EXPECT_TRUE(s->leaving());
    play(300);
    EXPECT_GT(g->xScale, 1);
    play(300);
    EXPECT_TRUE(s->gone());
    EXPECT_EQ(layer->numChildren(), 0u);
    EXPECT_TRUE(friends().live().empty());
}

TEST_F(Visitors, AnUntappedFriendLeavesAfterTenSeconds) {
    const size_t timers = engine.timers.size();
    friendModel().show(2);
    auto s = friendSprite;
    play(10000);
    EXPECT_TRUE(s->leaving());
    EXPECT_FALSE(s->gone());
    play(600);
    EXPECT_TRUE(s->gone());
    EXPECT_EQ(friendTaps, 0);
    EXPECT_EQ(engine.timers.size(), timers);
    EXPECT_EQ(engine.transitions.size(), 0u);
}

} // namespace
