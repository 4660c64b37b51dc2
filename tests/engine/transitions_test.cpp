/*
 * Checks the easing curves on their own, then the transitions that use them to move display
 * objects. A test fills a TransitionDef, hands it with an object to e.transitions, and lets
 * e.advance() run the engine's time; the object's fields are then compared with values worked out
 * from the curve. The rest covers the ways a transition ends: finishing, being cancelled by id or
 * by object, or losing its object. Only finishing calls onComplete.
 */
#include "EngineTest.h"

#include <cmath>

using enginetest::EngineTest;
using namespace engine;

TEST(Easing, EndsAndMidpoints) {
    struct Case {
        const char* name;
        EasingFn fn;
        double mid;
    };
    // outBack is 1 + 2.70158 u^3 + 1.70158 u^2 with u = t - 1. At t = 0.5, u is -0.5, which gives
    // about 1.0877; inBack mirrors it to about -0.0877.
    const double kBackMid = 1 + 2.70158 * -0.125 + 1.70158 * 0.25;
    for (auto c : {Case{"linear", easing::linear, 0.5},
                   {"inQuad", easing::inQuad, 0.25},
                   {"outQuad", easing::outQuad, 0.75},
                   {"inOutQuad", easing::inOutQuad, 0.5},
                   {"inCubic", easing::inCubic, 0.125},
                   {"outCubic", easing::outCubic, 0.875},
                   {"inOutCubic", easing::inOutCubic, 0.5},
                   {"outQuart", easing::outQuart, 0.9375},
                   {"outQuint", easing::outQuint, 0.96875},
                   {"inOutSine", easing::inOutSine, 0.5},
                   {"inExpo", easing::inExpo, std::pow(2, -5)},
                   {"outExpo", easing::outExpo, 1 - std::pow(2, -5)},
                   {"inOutExpo", easing::inOutExpo, 0.5},
                   {"outBack", easing::outBack, kBackMid},
                   {"inBack", easing::inBack, 1 - kBackMid},
                   {"outBounce", easing::outBounce, 0.765625},
                   {"outElastic", easing::outElastic, 1 + std::pow(2, -5) * std::sin(4.25 * 2 * M_PI / 3)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.fn(0), 0);
        // The end may be off by rounding, so it gets a small tolerance; transitions must still
        // land on their exact values.
        EXPECT_NEAR(c.fn(1), 1, 1e-12);
        EXPECT_NEAR(c.fn(0.5), c.mid, 1e-9);
    }
    // This curve is at its target halfway and back at the start when it ends.
    EXPECT_DOUBLE_EQ(easing::continuousLoop(0.5), 1);
    EXPECT_DOUBLE_EQ(easing::continuousLoop(1), 0);
    EXPECT_GT(easing::outBack(0.8), 1); // overshoots
}

TEST_F(EngineTest, TransitionsEndExactlyOnTheirValuesAndCallOnCompleteOnce) {
    auto r = stage.newRect(rect(0, 0, 100, 100));
    int done = 0;
    TransitionDef d;
    d.timeMs = 300;
    d.x = 123.4567;
    d.alpha = 0.3;
    d.xScale = 1.2;
    d.rotation = 33.3;
    d.width = 200;
    d.easing = easing::outElastic;
    d.onComplete = [&] { ++done; };
    e.transitions.to(r, d);
    e.advance(150);
    // At half time outElastic is at about 1.0156 of the way, already beyond the target.
    EXPECT_NE(r->x, 123.4567);
    e.advance(1000);
    // Compared without tolerance: the last step must leave the given value itself, not start plus
    // a rounded distance.
    EXPECT_EQ(r->x, 123.4567);
    EXPECT_EQ(r->alpha, 0.3);
    EXPECT_EQ(r->xScale, 1.2);
    EXPECT_EQ(r->rotation, 33.3);
    EXPECT_EQ(r->width(), 200);
    EXPECT_EQ(r->y, 50); // untouched
    EXPECT_EQ(done, 1);
    EXPECT_EQ(e.transitions.size(), 0u);
}

TEST_F(EngineTest, TransitionsFollowTheirEasingAndDelay) {
    struct Case {
        const char* name;
        EasingFn fn;
    };
    for (auto c : {Case{"linear", easing::linear}, {"inQuad", easing::inQuad}, {"outCubic", easing::outCubic}}) {
        SCOPED_TRACE(c.name);
        auto r = stage.newRect(rect(0, 0, 10, 10));
        r->x = 0;
        TransitionDef d;
        d.timeMs = 400;
        d.delayMs = 100;
        d.x = 400;
        d.easing = c.fn;
        e.transitions.to(r, d);
        e.advance(100); // the delay: nothing moves
        EXPECT_EQ(r->x, 0);
        e.advance(200);
        // 300 ms less the 100 ms delay is half of 400, so x is 200 for linear, 100 for inQuad and
        // 350 for outCubic.
        EXPECT_NEAR(r->x, 400 * c.fn(0.5), 1e-6);
        e.advance(200);
        EXPECT_EQ(r->x, 400);
        r->removeSelf();
    }
}

TEST_F(EngineTest, FromJumpsToTheGivenValuesAndComesBack) {
    auto r = stage.newRect(rect(0, 0, 10, 10));
    TransitionDef d;
    d.timeMs = 200;
    d.alpha = 0;
    d.yScale = 0.1;
    e.transitions.from(r, d);
    // The jump happens inside from(), before any time passes, so no frame shows the object at its
    // old values. It then eases back to what it had, here 1 for both.
    EXPECT_EQ(r->alpha, 0);
    EXPECT_EQ(r->yScale, 0.1);
    e.advance(250);
    EXPECT_EQ(r->alpha, 1);
    EXPECT_EQ(r->yScale, 1);
}

TEST_F(EngineTest, CancelStopsATransitionWherever) {
    auto r = stage.newRect(rect(0, 0, 10, 10));
    bool completed = false;
    TransitionDef d;
    d.timeMs = 1000;
    d.y = 500;
    d.onComplete = [&] { completed = true; };
    TransitionId id = e.transitions.to(r, d);
    e.advance(500);
    const double at = r->y;
    e.transitions.cancel(id);
    // A second cancel and an unknown id must change nothing.
    e.transitions.cancel(id);
    e.transitions.cancel(TransitionId{9999});
    e.advance(1000);
    EXPECT_EQ(r->y, at);
    EXPECT_FALSE(completed);

    // Every transition of one object, and a cancel from inside onComplete.
    auto other = stage.newRect(rect(0, 0, 10, 10));
    TransitionDef a;
    a.timeMs = 100;
    a.x = 50;
    // Declared before the callback, which captures it by reference: the id is filled in only when
    // the second transition starts, and read when the first one ends.
    TransitionId second = 0;
    a.onComplete = [&] { e.transitions.cancel(second); };
    TransitionDef b;
    b.timeMs = 500;
    b.y = 50;
    e.transitions.to(other, a);
    second = e.transitions.to(other, b);
    e.transitions.to(r, b);
    e.advance(200);
    EXPECT_FALSE(e.transitions.active(second));
    // The first ended at 100 ms and cancelled the second, which had 400 ms to go. Only the one on
    // r is left.
    EXPECT_EQ(e.transitions.size(), 1u);
    // Given an object instead of an id, cancel ends whatever still runs on it.
    e.transitions.cancel(r.get());
    EXPECT_EQ(e.transitions.size(), 0u);
}

TEST_F(EngineTest, ARemovedObjectEndsItsTransitionsWithoutOnComplete) {
    auto r = stage.newRect(rect(0, 0, 10, 10));
    bool completed = false;
    TransitionDef d;
    d.timeMs = 300;
    d.x = 100;
    d.onComplete = [&] { completed = true; };
    e.transitions.to(r, d);
    e.advance(100);
    // The transition has 200 ms left here; it must neither touch the object again nor count as
    // completed.
    r->removeSelf();
    r.reset(); // and freed
    e.advance(500);
    EXPECT_FALSE(completed);
    EXPECT_EQ(e.transitions.size(), 0u);
}

TEST_F(EngineTest, ChainedTransitionsAndRepeats) {
    // A pulse as the header makes it: each step starts the next from its onComplete.
    auto t = stage.newRect(rect(0, 0, 10, 10));
    int steps = 0;
    // A std::function, so that the lambda can call itself by name through the reference.
    std::function<void(double)> step = [&](double to) {
        TransitionDef d;
        d.timeMs = 450;
        d.xScale = to;
        d.yScale = to;
        // to is copied because the parameter is gone when the callback runs, while step and steps
        // live as long as the test.
        d.onComplete = [&, to] {
            ++steps;
            step(to == 1.2 ? 1.0 : 1.2);
        };
        e.transitions.to(t, d);
    };
    step(1.2);
    e.advance(450 * 4 + 20);
    EXPECT_EQ(steps, 4);
    // The fifth step is already running, and left alone the chain would go on without end.
    e.transitions.cancel(t.get());

    auto loop = stage.newRect(rect(0, 0, 10, 10));
    loop->x = 0;
    bool done = false;
    TransitionDef d;
    d.timeMs = 100;
    d.x = 10;
    d.iterations = 3;
    d.easing = easing::continuousLoop;
    d.onComplete = [&] { done = true; };
    e.transitions.to(loop, d);
    // Three rounds of 100 ms end at 300: 250 is inside the third, 310 is past it.
    e.advance(250);
    EXPECT_FALSE(done);
    e.advance(60);
    EXPECT_TRUE(done);
    // The final value follows the curve's end, which is 0 here, so x returns to its start and not
    // to 10.
    EXPECT_EQ(loop->x, 0); // there and back
}

TEST_F(EngineTest, ManyTransitionsEndingInEveryWayKeepTheRestExact) {
    // A field of objects, each moved by one transition: every third cancelled by id, one in five
    // of the rest freed, the others left to finish one after another. Ended ones let go of what
    // their callbacks hold by the next frame; ids are told apart whatever ended around them; the
    // survivors step on exactly as if alone.
    constexpr int kCount = 60;
    struct Mover {
        std::shared_ptr<Rect> box;
        TransitionId id = 0;
        std::weak_ptr<int> held; // what its onComplete holds
        bool done = false;
        double cancelledAt = 0;
    };
    // Sized once and never grown, because each onComplete keeps a reference to its element.
    std::vector<Mover> movers(kCount);
    const double t0 = e.clock.nowMs();
    auto timeOf = [](int i) { return 100.0 + 10 * i; };
    for (int i = 0; i < kCount; ++i) {
        Mover& m = movers[i];
        m.box = stage.newRect(rect(0, 0, 10, 10));
        m.box->x = 0;
        auto token = std::make_shared<int>(i);
        m.held = token;
        TransitionDef d;
        d.timeMs = timeOf(i);
        d.x = 100;
        // After this round of the loop the callback holds the only strong reference to the token,
        // so held expires exactly when the callback is destroyed.
        d.onComplete = [&m, token] { m.done = true; };
        m.id = e.transitions.to(m.box, d);
    }
    // Shorter than the shortest time, 100 ms, so all are still running when their fates are dealt
    // out.
    e.advance(50);
    enum class Fate { Cancelled, Freed, Finishes };
    // Cancelled is tested first, so 6 is cancelled although 6 % 5 is 1. Of the 60, 20 are
    // cancelled, 8 freed and 32 finish.
    auto fate = [](int i) { return i % 3 == 0 ? Fate::Cancelled : i % 5 == 1 ? Fate::Freed : Fate::Finishes; };
    for (int i = 0; i < kCount; ++i) {
        Mover& m = movers[i];
        if (fate(i) == Fate::Cancelled) {
            e.transitions.cancel(m.id);
            m.cancelledAt = m.box->x;
        }
        if (fate(i) == Fate::Freed) {
            m.box->removeSelf();
            m.box.reset();
        }
    }
    // Cancelled ones leave the count at once. Those whose object was freed are still counted until
    // the next frame, so 40 remain.
    EXPECT_EQ(e.transitions.size(), static_cast<size_t>(kCount - kCount / 3));
    // The checks fall at about 67 ms, before any ends, at 367, with some ended, and at 1367, after
    // the longest, 690 ms.
    for (double step : {17.0, 300.0, 1000.0}) {
        e.advance(step);
        const double now = e.clock.nowMs() - t0;
        size_t running = 0;
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(testing::Message() << "transition " << i << " at " << now << " ms");
            const Mover& m = movers[i];
            const bool runs = fate(i) == Fate::Finishes && now < timeOf(i);
            running += runs;
            EXPECT_EQ(e.transitions.active(m.id), runs);
            EXPECT_EQ(m.held.expired(), !runs);
            EXPECT_EQ(m.done, fate(i) == Fate::Finishes && !runs);
            if (fate(i) == Fate::Cancelled) {
                EXPECT_EQ(m.box->x, m.cancelledAt);
            } else if (fate(i) == Fate::Finishes) {
                // With no easing set the motion is linear: number 29 takes 390 ms, so at 367 ms it
                // stands at about 94.1.
                EXPECT_DOUBLE_EQ(m.box->x, runs ? 100 * (now / timeOf(i)) : 100);
            }
        }
        EXPECT_EQ(e.transitions.size(), running);
    }
}
