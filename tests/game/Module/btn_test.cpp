// Buttons on the headless engine with the build's own pictures and sounds: the rectangle's
// defaults, its pressed colours, the 230 ms restore, the button sound on every phase after the
// first, taps; the picture button's hit area, tint and action.
#include "Module/btn.h"

#include "App.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Color;
using engine::TouchPhase;
using testsupport::TestApp;
using testsupport::TestAppOptions;

namespace {

// GoogleTest builds a new fixture object for each test, so the stage, the timers and the list of
// played sounds start fresh every time. The app runs without a server but with the built assets,
// which the picture buttons need for their image file.
struct Buttons : ::testing::Test {
    TestApp t{TestAppOptions{.server = false, .builtAssets = true}};
    Module::btn& btn() { return t.app().require<Module::btn>(); }
    engine::Engine& e() { return t.engine(); }

    // Searches the direct children only and stops at the first one with that name. Null means
    // either no such child or a child of another type, so a check for absence has to ask for the
    // base type DisplayObject.
    template <class T>
    static std::shared_ptr<T> part(const std::shared_ptr<engine::Group>& g, const std::string& name) {
        for (auto& c : g->children())
            if (c->name == name) return std::dynamic_pointer_cast<T>(c);
        return nullptr;
    }
    // The button must have a child named "face" that is a Shape: the result of part() is used
    // without a null check. The same goes for the label below.
    static Color face(const std::shared_ptr<engine::Group>& g) { return part<engine::Shape>(g, "face")->fillColor(); }
    static Color label(const std::shared_ptr<engine::Group>& g) { return part<engine::Text>(g, "label")->color(); }
    size_t buttonSounds() {
        size_t n = 0;
        // The comparison adds 0 or 1. The count runs from the start of the test, not from the last
        // call, so tests compare running totals.
        for (auto& p : e().audio.played()) n += p.path.find("SE/btn") != std::string::npos;
        return n;
    }
};

constexpr Color kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

} // namespace

TEST_F(Buttons, AnEmptyOptionTableMakesAWhiteButtonTwentyLargerThanItsLabel) {
    auto b = btn().newRect();
    auto f = part<engine::RoundedRect>(b, "face");
    auto l = part<engine::Text>(b, "label");
    // Stops the test here if a part is absent, because the lines below dereference both pointers.
    ASSERT_TRUE(f && l);
    EXPECT_EQ(l->text(), "ボタン１");
    EXPECT_EQ(l->fontSize(), 18);
    EXPECT_EQ(l->color(), kBlack);
    EXPECT_EQ(f->fillColor(), kWhite);
    // Compared with the label's own measured size, so the check holds whatever width the font
    // gives. A label 70 wide would need a face 90 wide.
    EXPECT_DOUBLE_EQ(f->width(), l->width() + 20);
    EXPECT_DOUBLE_EQ(f->height(), l->height() + 20);
    EXPECT_EQ(f->radius(), 0);
    EXPECT_EQ(f->strokeWidth(), 0);
    EXPECT_FALSE(part<engine::DisplayObject>(b, "edge"));
    EXPECT_FALSE(part<engine::DisplayObject>(b, "shadow"));
    // Placed at its top-left (0, 0), then anchored at its centre.
    EXPECT_DOUBLE_EQ(b->contentBounds().xMin, 0);
    // The left edge is at 0 while x is half the width: after construction, x and y name the
    // button's centre, not its corner.
    EXPECT_DOUBLE_EQ(b->x, f->width() / 2);
}

TEST_F(Buttons, PressedColoursLastUntilTheFingerLiftsOrAtMost230Ms) {
    struct Case {
        const char* what;
        Module::newRectOptions options;
        Color pressedFace, pressedLabel;
        bool restoredOnLift; // without color and pushedColor the grey stays until the timer
    };
    Module::newRectOptions plain, tan, pink, translucent;
    tan.color = Module::btnColor{210, 157, 70};
    pink.color = Module::btnColor{255, 110, 102};
    pink.pushedColor = Module::btnColor{255, 180, 180};
    translucent.color = Module::btnColor{100, 100, 100, 200};
    // Without pushedColor each given channel drops to 80 percent, cut to a whole number: 157
    // becomes 125.6 and then 125. A given alpha shrinks too, 200 to 160, while a colour without
    // alpha stays at 255. Only pushedColor turns the label white.
    for (auto& c : {Case{"no colour", plain, {204, 204, 204, 204}, kBlack, false},
                    Case{"colour", tan, {168, 125, 56, 255}, kBlack, true},
                    Case{"pushed colour", pink, {255, 180, 180, 255}, kWhite, true},
                    Case{"colour with alpha", translucent, {80, 80, 80, 160}, kBlack, true}}) {
        SCOPED_TRACE(c.what);
        // Each case runs twice, once with the finger held past the timer and once with it lifted
        // right after the press.
        for (bool lift : {false, true}) {
            Module::newRectOptions o = c.options;
            // The button covers x 100 to 300 and y 300 to 380, so the touches at (200, 340) hit
            // its centre.
            o.x = 100;
            o.y = 300;
            o.width = 200;
            o.height = 80;
            auto b = btn().newRect(o);
            const Color up = c.options.color ? c.options.color->color() : kWhite;
            e().touch(TouchPhase::Began, 200, 340);
            EXPECT_EQ(face(b), c.pressedFace);
            EXPECT_EQ(label(b), c.pressedLabel);
            if (lift) {
                e().touch(TouchPhase::Ended, 200, 340);
                EXPECT_EQ(face(b), c.restoredOnLift ? up : c.pressedFace);
                EXPECT_EQ(label(b), kBlack);
            }
            // 200 ms falls short of the restore time, so a held button must still look pressed.
            // The next step brings the total to 240 ms, just past it.
            t.advance(200);
            EXPECT_EQ(face(b), lift && c.restoredOnLift ? up : c.pressedFace);
            t.advance(40); // 230 ms after the press, the finger still down or not
            EXPECT_EQ(face(b), up);
            EXPECT_EQ(label(b), kBlack);
            // Ends the touch that is still open, so the next round starts with no finger down.
            if (!lift) e().touch(TouchPhase::Ended, 200, 340);
            // The next button is built in the same place. Touches also reach what lies beneath, so
            // one left here would react along with it.
            b->removeSelf();
        }
    }
}

TEST_F(Buttons, EveryPhaseAfterTheFirstPlaysTheButtonSound) {
    Module::newRectOptions o;
    o.width = 200;
    o.height = 100;
    auto b = btn().newRect(o);
    e().touch(TouchPhase::Began, 50, 50);
    EXPECT_EQ(buttonSounds(), 0u);
    e().touch(TouchPhase::Moved, 60, 50);
    e().touch(TouchPhase::Moved, 70, 60);
    e().touch(TouchPhase::Ended, 70, 60);
    // Two moves and the lift make three. The first contact is silent, which is also why the tap
    // below adds one and not two.
    EXPECT_EQ(buttonSounds(), 3u);
    e().tap(50, 50); // down and up: one more
    EXPECT_EQ(buttonSounds(), 4u);
}

TEST_F(Buttons, EveryPhaseOfATouchAlsoReachesWhatLiesBeneath) {
    std::vector<std::string> below;
    engine::RectDef floor;
    floor.width = 640;
    floor.height = 1136;
    // Created before the button, so it lies beneath it. The listener notes whether each phase fell
    // left of x = 200, the button's right edge, and returns false so that it doesn't consume the
    // touch.
    e().stage().newRect(floor)->on("touch", [&](engine::TouchEvent& ev) {
        below.push_back(std::string(engine::phaseName(ev.phase)) + (ev.x < 200 ? " on" : " off"));
        return false;
    });
    Module::newRectOptions o;
    o.width = 200;
    o.height = 100;
    auto b = btn().newRect(o);
    e().touch(TouchPhase::Began, 50, 50);
    e().touch(TouchPhase::Moved, 60, 50);
    // The finger slides off: the button doesn't hold it, the floor hears the rest.
    e().touch(TouchPhase::Moved, 400, 500);
    e().touch(TouchPhase::Ended, 400, 500);
    EXPECT_EQ(below, (std::vector<std::string>{"began on", "moved on", "moved off", "ended off"}));
    EXPECT_EQ(buttonSounds(), 1u); // only the move on the button
    // The button never heard the finger lift: its timer ends the pressed look all the same.
    EXPECT_NE(face(b), kWhite);
    t.advance(240);
    EXPECT_EQ(face(b), kWhite);
}

TEST_F(Buttons, ATapCallsTheActionWhoseResultDecidesWhetherItGoesOn) {
    int below = 0, taps = 0;
    engine::RectDef floor;
    floor.width = 640;
    floor.height = 1136;
    // The comma expression counts the tap and then returns true.
    e().stage().newRect(floor)->on("tap", [&](engine::TouchEvent&) { return ++below, true; });
    int touchesBelow = 0;
    // The floor is the newest child of the stage at this point, so back() finds it. This must
    // happen before a button is added.
    e().stage().children().back()->on("touch", [&](engine::TouchEvent&) { return ++touchesBelow, false; });
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        // The listeners hold these counters by reference, so resetting them here starts each round
        // at zero for the floor and the action alike.
        below = taps = 0;
        Module::newRectOptions o;
        o.width = 100;
        o.height = 100;
        o.action = [&, stop](engine::TouchEvent& ev) {
            ++taps;
            EXPECT_EQ(ev.name, "tap");
            return stop;
        };
        auto b = btn().newRect(o);
        e().tap(50, 50);
        EXPECT_EQ(taps, 1);
        // An action returning false lets the tap go on to the floor, so below becomes 1. Returning
        // true ends it at the button and below stays 0.
        EXPECT_EQ(below, stop ? 0 : 1);
        b->removeSelf();
    }
    EXPECT_GT(touchesBelow, 0); // a button's touches reach what lies beneath it
}

TEST_F(Buttons, AFilterTakesTheTouchesInsteadOfTheFace) {
    int taps = 0;
    Module::newRectOptions o;
    o.width = 300;
    o.height = 100;
    // The touch area is only the 50 x 50 corner of a 300 x 100 face. The tap at (200, 80) misses
    // it and the one at (20, 20) hits it.
    o.filter = Module::btnFilter{0, 0, 50, 50};
    o.action = [&](engine::TouchEvent&) { return ++taps, true; };
    auto b = btn().newRect(o);
    e().tap(200, 80); // on the face, off the filter
    EXPECT_EQ(taps, 0);
    e().tap(20, 20);
    EXPECT_EQ(taps, 1);
}

TEST_F(Buttons, AButtonRemovedWhileItsRestoreTimerRunsIsLeftAlone) {
    Module::newRectOptions o;
    o.width = 100;
    o.height = 100;
    auto b = btn().newRect(o);
    // Held by its own pointer so that its colour can still be read after the button has left the
    // stage.
    std::shared_ptr<engine::RoundedRect> face;
    for (const auto& c : b->children())
        if (c->name == "face") face = std::dynamic_pointer_cast<engine::RoundedRect>(c);
    ASSERT_TRUE(face);
    const auto released = face->fillColor();
    // Taken before the press, so the restore timer shows up as exactly one more.
    const size_t timers = e().timers.size();
    e().touch(TouchPhase::Began, 50, 50);
    const auto pressed = face->fillColor();
    // This check and the next prove that there is a colour to restore and a timer to do it.
    // Without them the final comparison could pass on a button that never reacted.
    ASSERT_NE(pressed, released) << "the press shows on the face";
    ASSERT_EQ(e().timers.size(), timers + 1) << "the restore timer runs";
    b->removeSelf();
    t.advance(300);
    EXPECT_EQ(e().timers.size(), timers) << "the timer has fired";
    EXPECT_EQ(face->fillColor(), pressed) << "on a removed button it changes nothing";
}

TEST_F(Buttons, APictureButtonsHitAreaReachesTenBeyondThePicture) {
    int actions = 0;
    Module::newPushImageOptions o;
    o.image = "Images/menu/homeSelected.png"; // 160 x 107
    o.x = 100;
    o.y = 200;
    // Unlike a rectangle button's action, this one receives no event and returns nothing.
    o.action = [&] { ++actions; };
    auto b = btn().newPushImage(o);
    auto image = part<engine::Image>(b, "image");
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image->contentBounds().xMin, 100);
    const engine::Bounds hit = part<engine::DisplayObject>(b, "filter")->contentBounds();
    EXPECT_DOUBLE_EQ(hit.xMin, 90);
    EXPECT_DOUBLE_EQ(hit.yMin, 190);
    // Ten on each side: 160 + 20 = 180 wide and 107 + 20 = 127 high, starting at 100 - 10 = 90.
    EXPECT_DOUBLE_EQ(hit.width(), 180);
    EXPECT_DOUBLE_EQ(hit.height(), 127);
    e().tap(92, 192); // outside the picture, inside the area
    EXPECT_EQ(actions, 1);
    e().tap(80, 180);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(buttonSounds(), 0u); // a picture button plays no sound
}

TEST_F(Buttons, APressedPictureIsGreyFor230MsAndATapClearsItAtOnce) {
    Module::newPushImageOptions o;
    o.image = "Images/menu/homeSelected.png";
    auto b = btn().newPushImage(o);
    auto image = part<engine::Image>(b, "image");
    const Color grey{180, 180, 180, 255};
    e().touch(TouchPhase::Began, 50, 50);
    EXPECT_EQ(image->tint(), grey);
    e().touch(TouchPhase::Moved, 55, 50);
    EXPECT_EQ(image->tint(), grey); // other phases change nothing
    t.advance(240);
    EXPECT_EQ(image->tint(), kWhite);
    // Closes the first touch, so that the next Began opens a new one.
    e().touch(TouchPhase::Ended, 55, 50);

    // No time passes between these two phases, so the white tint below can't come from the timer.
    e().touch(TouchPhase::Began, 50, 50);
    e().touch(TouchPhase::Ended, 50, 50); // a tap follows
    EXPECT_EQ(image->tint(), kWhite);
}

TEST_F(Buttons, FillterWinsOverFilterAndFocusMovesThePicturesCentre) {
    int actions = 0;
    Module::newPushImageOptions o;
    o.image = "Images/menu/homeSelected.png";
    // The two areas don't overlap, so each tap tells which one is in force: (310, 310) lies only
    // in filter and does nothing, (10, 10) only in fillter and runs the action.
    o.fillter = Module::btnFilter{0, 0, 20, 20};
    o.filter = Module::btnFilter{300, 300, 20, 20};
    o.action = [&] { ++actions; };
    auto b = btn().newPushImage(o);
    e().tap(310, 310);
    EXPECT_EQ(actions, 0);
    e().tap(10, 10);
    EXPECT_EQ(actions, 1);

    Module::newPushImageOptions f;
    f.image = "Images/menu/homeSelected.png";
    f.focusX = 320;
    f.focusY = 500;
    auto c = btn().newPushImage(f);
    const engine::Bounds pic = part<engine::DisplayObject>(c, "image")->contentBounds();
    // The picture is 160 wide, so centring it on 320 puts its left edge at 240, and the hit area
    // starts at 230.
    EXPECT_DOUBLE_EQ((pic.xMin + pic.xMax) / 2, 320);
    const engine::Bounds hit = part<engine::DisplayObject>(c, "filter")->contentBounds();
    EXPECT_DOUBLE_EQ(hit.xMin, pic.xMin - 10);
    EXPECT_DOUBLE_EQ(hit.yMin, pic.yMin - 10);
    // A picture button without an image is refused with an exception, whereas newRect accepts
    // empty options.
    EXPECT_THROW(btn().newPushImage({}), std::logic_error);
}
