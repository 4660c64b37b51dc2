/*
 * Sends fingers to points on the stage and checks which listeners hear them, and in what order.
 * Most tests lay out rectangles, given as left, top, width and height, hang listeners on them,
 * send events with `e.touch` or `e.tap`, and compare a count or a log with what is expected. An
 * event goes from the topmost object hit down to those below, and a listener that returns true
 * ends its way. Focus overrides this and ties one finger to one object until the finger lifts or
 * the focus is released.
 */
#include "EngineTest.h"

#include <string>
#include <vector>

using enginetest::EngineTest;
using namespace engine;

namespace {

// Records which object heard which event, in order.
struct Log {
    std::vector<std::string> lines;
    // The listener keeps a pointer to this log, so the log has to stay in place for as long as the
    // listener can be called. `stop` is what the listener returns, true to claim the event.
    TouchListener make(const std::string& who, bool stop = false) {
        return [this, who, stop](TouchEvent& ev) {
            // A tap is told by the event's name; anything else is written as its phase, which
            // gives entries such as top:began.
            lines.push_back(who + ":" + (ev.name == "tap" ? std::string("tap") : phaseName(ev.phase)));
            return stop;
        };
    }
    std::string str() const {
        std::string s;
        for (auto& l : lines) s += (s.empty() ? "" : " ") + l;
        return s;
    }
};

} // namespace

TEST_F(EngineTest, TopmostFirstAndTrueStopsOnlyItsOwnStream) {
    Log log;
    auto bottom = stage.newRect(rect(0, 0, 200, 200));
    auto top = stage.newRect(rect(50, 50, 100, 100));
    bottom->on("touch", log.make("bottom"));
    bottom->on("tap", log.make("bottom"));
    top->on("touch", log.make("top", true)); // claims touches only
    top->on("tap", log.make("top"));
    e.runtime.addTouch("tap", std::make_shared<TouchListener>(log.make("runtime")));
    // The point lies in both rectangles. `top` claims began and ended, so `bottom` hears neither,
    // but its tap listener returns false and the tap goes on to `bottom` and then the runtime.
    e.tap(100, 100);
    EXPECT_EQ(log.str(), "top:began top:ended top:tap bottom:tap runtime:tap");
    log.lines.clear();
    e.tap(10, 10); // only the bottom lies here
    EXPECT_EQ(log.str(), "bottom:began bottom:ended bottom:tap runtime:tap");
}

TEST_F(EngineTest, VisibilityAndAlphaDecideHits) {
    struct Case {
        const char* name;
        double alpha;
        bool visible, hitTestable, hit;
    };
    // Alpha doesn't matter to a hit, even at 0. Being invisible does, unless the object is marked
    // hit-testable.
    for (auto c : {Case{"shown", 1, true, false, true},
                   {"alpha 0", 0, true, false, true},
                   {"invisible", 1, false, false, false},
                   {"invisible, hit-testable", 1, false, true, true}}) {
        SCOPED_TRACE(c.name);
        auto r = stage.newRect(rect(0, 0, 100, 100));
        r->alpha = c.alpha;
        r->isVisible = c.visible;
        r->isHitTestable = c.hitTestable;
        int taps = 0;
        r->on("tap", [&](TouchEvent&) { return ++taps, true; });
        e.tap(50, 50);
        EXPECT_EQ(taps, c.hit ? 1 : 0);
        // The listener refers to this round's `taps`. Left on the stage, the rectangle could be
        // hit in the next round and count into a variable that no longer exists.
        r->removeSelf();
    }
}

TEST_F(EngineTest, AGroupHearsAfterTheChildThatWasHit) {
    Log log;
    auto g = stage.newGroup();
    auto a = g->newRect(rect(0, 0, 100, 100));
    auto b = g->newRect(rect(50, 0, 100, 100));
    g->on("tap", log.make("group"));
    a->on("tap", log.make("a"));
    b->on("tap", log.make("b"));
    // x = 75 lies in both children, a from 0 to 100 and b from 50 to 150. The group hears once,
    // after both, not once for each.
    e.tap(75, 50);
    EXPECT_EQ(log.str(), "b:tap a:tap group:tap");
    log.lines.clear();
    e.tap(300, 300); // outside every child: the group's own box doesn't count
    EXPECT_EQ(log.str(), "");
    // An invisible group hides its children from fingers too.
    g->isVisible = false;
    e.tap(75, 50);
    EXPECT_EQ(log.str(), "");
}

TEST_F(EngineTest, WhatTakesNoTouchesIsPassedOverWithAllItHolds) {
    Log log;
    auto beneath = stage.newRect(rect(0, 0, 200, 200));
    beneath->on("touch", log.make("beneath"));
    beneath->on("tap", log.make("beneath"));
    auto shown = stage.newGroup(); // above, and holding a listener of its own
    auto inside = shown->newRect(rect(50, 50, 100, 100));
    inside->on("touch", log.make("inside", true));
    inside->on("tap", log.make("inside", true));
    auto leaf = stage.newRect(rect(0, 0, 60, 60));
    leaf->on("tap", log.make("leaf", true));
    // The flag is set on the group, not on `inside`, and still has to cover it. `inside` and
    // `leaf` would claim the tap if they were hit, so `beneath` hearing it shows that both were
    // passed over.
    shown->takesTouches = false;
    leaf->takesTouches = false;
    e.tap(55, 55);
    EXPECT_EQ(log.str(), "beneath:began beneath:ended beneath:tap");
    // The hit test itself has to leave them out, not only the dispatch that follows it.
    std::vector<DisplayObjectRef> hits;
    e.display.hitTest(55, 55, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], beneath);
    log.lines.clear();
    // `leaf` is the topmost at this point but stays switched off, so `inside` is now the first to
    // hear and its true keeps the events from `beneath`.
    shown->takesTouches = true; // and back
    e.tap(55, 55);
    EXPECT_EQ(log.str(), "inside:began inside:ended inside:tap");
}

TEST_F(EngineTest, ATapNeedsTheFingerToEndNearWhereItBegan) {
    struct Case {
        double dx, dy;
        bool tap;
    };
    // The limit is 10 and counts as near: (6, 6) is about 8.5 away and taps, (10, 0) just taps,
    // (11, 0) doesn't.
    for (auto c : {Case{0, 0, true}, {6, 6, true}, {10, 0, true}, {11, 0, false}, {0, -30, false}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        int taps = 0;
        auto ref = std::make_shared<TouchListener>([&](TouchEvent&) { return ++taps, false; });
        e.runtime.addTouch("tap", ref);
        e.touch(TouchPhase::Began, 100, 100);
        e.touch(TouchPhase::Moved, 100 + c.dx, 100 + c.dy);
        e.touch(TouchPhase::Ended, 100 + c.dx, 100 + c.dy);
        EXPECT_EQ(taps, c.tap ? 1 : 0);
        // Removal goes by the same reference that was added, which is why it is kept in `ref`. The
        // listener must go before `taps` does.
        e.runtime.removeTouch("tap", ref);
    }
}

TEST_F(EngineTest, FocusSendsAFingersEventsToOneObject) {
    Log log;
    auto button = stage.newRect(rect(0, 0, 100, 100));
    auto other = stage.newRect(rect(200, 0, 100, 100));
    other->on("touch", log.make("other"));
    button->on("touch", [&](TouchEvent& ev) {
        log.lines.push_back(std::string("button:") + phaseName(ev.phase));
        if (ev.phase == TouchPhase::Began) e.setFocus(ev.target, ev.id);
        return true;
    });
    e.touch(TouchPhase::Began, 50, 50, 3);
    EXPECT_EQ(e.input.focus(3), button.get());
    // The finger is now over `other`, which spans 200 to 300, yet `button` hears the move because
    // it holds the focus of finger 3.
    e.touch(TouchPhase::Moved, 250, 50, 3);
    e.touch(TouchPhase::Ended, 250, 50, 3);
    EXPECT_EQ(log.str(), "button:began button:moved button:ended");
    // Focus ends with the finger.
    EXPECT_EQ(e.input.focus(3), nullptr);
    log.lines.clear();
    e.touch(TouchPhase::Began, 250, 50, 3);
    EXPECT_EQ(log.str(), "other:began");
    // Released by hand, the finger reaches what lies under it again.
    e.setFocus(button.get(), 3);
    e.touch(TouchPhase::Moved, 250, 60, 3);
    e.setFocus(nullptr, 3);
    e.touch(TouchPhase::Ended, 250, 60, 3);
    EXPECT_EQ(log.str(), "other:began button:moved other:ended");
}

TEST_F(EngineTest, FingersAreSeparate) {
    int taps = 0;
    auto field = stage.newRect(rect(0, 0, 640, 600));
    field->on("tap", [&](TouchEvent&) { return ++taps, true; });
    // Finger 2's whole touch falls within finger 1's. Each is measured from its own start: 2 ends
    // where it began, 1 ends 50 away, so there is one tap.
    e.touch(TouchPhase::Began, 100, 100, 1);
    e.touch(TouchPhase::Began, 300, 300, 2);
    e.touch(TouchPhase::Moved, 150, 100, 1); // finger 1 slides away: no tap for it
    e.touch(TouchPhase::Ended, 300, 300, 2);
    e.touch(TouchPhase::Ended, 150, 100, 1);
    EXPECT_EQ(taps, 1);
}

TEST_F(EngineTest, RemovedObjectsHearNothingEvenMidDispatch) {
    Log log;
    auto bottom = stage.newRect(rect(0, 0, 100, 100));
    auto top = stage.newRect(rect(0, 0, 100, 100));
    bottom->on("tap", log.make("bottom"));
    // When this runs, `bottom` has already been hit by the same tap and would be next, as the
    // listener returns false. Removing it has to keep the tap from it. The local references keep
    // both objects alive meanwhile.
    top->on("tap", [&](TouchEvent&) {
        log.lines.push_back("top:tap");
        bottom->removeSelf();
        top->removeSelf(); // itself too, while its own listener runs
        return false;
    });
    e.tap(50, 50);
    EXPECT_EQ(log.str(), "top:tap");
    e.tap(50, 50);
    EXPECT_EQ(log.str(), "top:tap");
}

TEST_F(EngineTest, ListenersAddedTwiceAreRefusedAndRemovalDuringDispatchIsSafe) {
    auto r = stage.newRect(rect(0, 0, 100, 100));
    int first = 0, second = 0;
    TouchListenerRef b = std::make_shared<TouchListener>([&](TouchEvent&) { return ++second, false; });
    // The type is spelled out because the lambda names `a` inside its own initializer, which auto
    // wouldn't allow.
    TouchListenerRef a = std::make_shared<TouchListener>([&](TouchEvent&) {
        ++first;
        // Taking `a` out moves `b` into its place in the list. A walk by index over the live list
        // would then skip `b` on the first tap and leave `second` at 1.
        r->removeEventListener("tap", a);
        return false;
    });
    EXPECT_TRUE(r->addEventListener("tap", a));
    EXPECT_FALSE(r->addEventListener("tap", a));
    EXPECT_TRUE(r->addEventListener("tap", b));
    e.tap(10, 10);
    e.tap(10, 10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2); // never passed over
}

TEST_F(EngineTest, StageObjectsLieAboveScenesAndAlertsAboveAll) {
    struct Empty : Scene {};
    e.scenes.add("game", [] { return std::make_shared<Empty>(); });
    e.scenes.gotoScene("game");
    e.advance(0);
    Log log;
    auto inScene = e.scenes.find("game")->view->newRect(rect(0, 0, 640, 400));
    inScene->on("tap", log.make("scene"));
    // Moving to the front counts only within the scene's own view; `header`, on the stage itself,
    // still lies above.
    inScene->toFront();
    auto header = stage.newRect(rect(0, 0, 640, 150));
    header->on("tap", log.make("header", true));
    e.tap(100, 100);
    // `header` ends at y = 150, so this tap reaches the scene, while the one at y = 100 lay in
    // both and was claimed by `header`.
    e.tap(100, 300);
    EXPECT_EQ(log.str(), "header:tap scene:tap");
    log.lines.clear();
    e.showAlert({"", "message", {"OK"}, nullptr});
    // The same point reached the scene a moment ago; with the alert up, neither listener may hear
    // it.
    e.tap(100, 300);
    EXPECT_EQ(log.str(), "");
}
