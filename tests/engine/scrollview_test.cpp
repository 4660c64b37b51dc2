/*
 * Checks how a scroll view shares touches with the cells inside it and how it limits its position.
 * The fixture builds a window at y 100 to 600 over ten cells, and the first cell writes what it
 * hears into one list. The tests then move the view directly or send it finger events, and compare
 * the position with that list.
 */
#include "EngineTest.h"

using enginetest::EngineTest;
using namespace engine;

namespace {

struct ScrollTest : EngineTest {
    std::shared_ptr<ScrollView> view;
    std::shared_ptr<Rect> cell;
    std::vector<std::string> heard;
    void SetUp() override {
        ScrollViewDef d;
        d.left = 0;
        d.top = 100;
        d.width = 640;
        d.height = 500;
        view = stage.newScrollView(d);
        for (int i = 0; i < 10; ++i) view->insert(stage.newRect(rect(0, i * 200.0, 640, 190)));
        cell = std::static_pointer_cast<Rect>(view->content().child(0));
        // False lets the touch go on, so a tap or a scroll can still follow from it.
        cell->on("touch", [this](TouchEvent& ev) { return heard.push_back(phaseName(ev.phase)), false; });
        cell->on("tap", [this](TouchEvent&) { return heard.push_back("tap"), true; });
    }
};

} // namespace

TEST_F(ScrollTest, ContentHeightAndPositionStayInRange) {
    EXPECT_DOUBLE_EQ(view->scrollHeight(), 9 * 200 + 190);
    view->scrollToY(-500);
    EXPECT_DOUBLE_EQ(view->scrollY(), -500);
    view->scrollToY(-99999);
    // The lowest position is window height minus content height: 500 - 1990 = -1490.
    EXPECT_DOUBLE_EQ(view->scrollY(), 500 - 1990);
    view->scrollToY(50);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
    view->setScrollHeight(3000);
    view->scrollToY(-99999);
    EXPECT_DOUBLE_EQ(view->scrollY(), 500 - 3000);
}

TEST_F(ScrollTest, AStillFingerTapsTheCell) {
    e.tap(320, 150);
    EXPECT_EQ(heard, (std::vector<std::string>{"began", "ended", "tap"}));
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
}

TEST_F(ScrollTest, AMovingFingerScrollsAndCancelsTheCell) {
    e.touch(TouchPhase::Began, 320, 250);
    e.touch(TouchPhase::Moved, 320, 245); // within the threshold: still the cell's
    e.touch(TouchPhase::Moved, 320, 150);
    // The finger went from 250 to 150, and the whole 100 counts, the first 5 within the threshold
    // included.
    EXPECT_DOUBLE_EQ(view->scrollY(), -100);
    e.touch(TouchPhase::Moved, 320, 50);
    e.touch(TouchPhase::Ended, 320, 50);
    EXPECT_DOUBLE_EQ(view->scrollY(), -200);
    EXPECT_EQ(heard, (std::vector<std::string>{"began", "moved", "cancelled"}));
}

TEST_F(ScrollTest, ChildrenOutsideTheWindowAreNotHit) {
    // The third cell lies at content 400..590, shown at 500..690: only its part above 600 is
    // inside the window.
    auto third = std::static_pointer_cast<Rect>(view->content().child(2));
    int taps = 0;
    third->on("tap", [&](TouchEvent&) { return ++taps, true; });
    e.tap(320, 550);
    e.tap(320, 650);
    EXPECT_EQ(taps, 1);
}

TEST_F(ScrollTest, AVeilAboveTheViewKeepsItStill) {
    // Made after the view, so it lies above it and gets the touch first.
    auto veil = stage.newRect(rect(0, 0, 640, 1136));
    veil->on("touch", [](TouchEvent&) { return true; });
    e.touch(TouchPhase::Began, 320, 250);
    e.touch(TouchPhase::Moved, 320, 100);
    e.touch(TouchPhase::Ended, 320, 100);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
    EXPECT_TRUE(heard.empty());
}
