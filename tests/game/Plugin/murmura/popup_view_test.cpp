// The client's toasts and panel on the headless engine: where each layout puts its texts, the
// fade in, the wait and the fade out on the virtual clock, the taps swallowed meanwhile.
#include "Plugin/murmura/popup_view.h"

#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

using Plugin::murmura::popup_view;
using Plugin::murmura::popupShowOptions;

namespace {

// The server is switched off because these tests need only the engine and its virtual clock.
testsupport::TestAppOptions offline() {
    testsupport::TestAppOptions o;
    o.server = false;
    return o;
}

// Looks through the group's direct children only and returns the first match. A null result is
// meaningful: tests use it to show that a layout made no main text.
std::shared_ptr<engine::DisplayObject> named(const engine::Group& g, const std::string& name) {
    for (auto& c : g.children())
        if (c->name == name) return c;
    return nullptr;
}

struct Toasts : ::testing::Test {
    testsupport::TestApp t{offline()};
    popup_view& view() { return t.app().require<popup_view>(); }
    double cx() { return t.app().g.W / 2; }
    double cy() { return t.app().g.H / 2; }
};

TEST_F(Toasts, EachLayoutPlacesItsTexts) {
    struct Case {
        nlohmann::ordered_json type;
        const char* sub;
        double mainDy;
        int texts;
    };
    // The type is JSON because a layout may be asked for by name, by number or by null. Type 35
    // moves its main text up 18 only when there is a second text to fit under it; with an empty
    // one it falls back to a single centred text. An unknown 99 also centres, while null makes no
    // text even though one is given.
    for (auto& [type, sub, mainDy, texts] :
         {Case{"center", "", 0, 1}, Case{35, "下", -18, 2}, Case{35, "", 0, 1}, Case{45, "", 0, 3}, Case{0, "", 55, 1},
          Case{99, "", 0, 1}, Case{nullptr, "", 0, 0}}) {
        SCOPED_TRACE(type.dump());
        popupShowOptions o;
        o.type = type;
        o.text = "ログインしました";
        o.subText = sub;
        o.tText = "上";
        o.bText = "下";
        auto g = view().show(o);
        auto main = named(*g, "text");
        ASSERT_EQ(main != nullptr, texts > 0);
        int count = 0;
        // Counting by cast leaves out the box and any other child that is no text.
        for (auto& c : g->children()) count += dynamic_cast<engine::Text*>(c.get()) != nullptr;
        EXPECT_EQ(count, texts);
        if (main) {
            EXPECT_DOUBLE_EQ(main->x, cx());
            EXPECT_DOUBLE_EQ(main->y, cy() + mainDy);
        }
        auto box = named(*g, "box");
        EXPECT_DOUBLE_EQ(box->width(), 360);
        EXPECT_DOUBLE_EQ(box->height(), 220);
        // The clock never moves in this test, so a toast would not close by itself before the next
        // case.
        g->removeSelf();
    }
}

TEST_F(Toasts, ItStaysAboutASecondSwallowingEveryTapThenCloses) {
    int actions = 0, stageTaps = 0;
    // It covers the whole stage, so a tap the toast lets through would be counted wherever it
    // lands.
    auto under = t.engine().stage().newRect({.left = 0, .top = 0, .width = 640, .height = 1136});
    under->on("tap", [&](engine::TouchEvent&) { return ++stageTaps, true; });
    popupShowOptions o;
    o.type = "center";
    o.text = "シェアしました";
    o.action = [&] { ++actions; };
    auto g = view().show(o);
    EXPECT_DOUBLE_EQ(g->alpha, 0);
    t.advance(200);
    EXPECT_DOUBLE_EQ(g->alpha, 1);
    t.engine().tap(10, 10); // far from the box
    t.engine().tap(cx(), cy());
    EXPECT_EQ(stageTaps, 0);
    // 200 + 950 = 1150 ms is still before the closing and 1250 ms is after its start, which
    // brackets the action within 100 ms. By 1500 ms the fade out is over and the group gone.
    t.advance(950);
    EXPECT_EQ(actions, 0);
    t.advance(100);
    EXPECT_EQ(actions, 1); // at the start of the closing, not its end
    EXPECT_FALSE(g->removed());
    t.advance(250);
    EXPECT_TRUE(g->removed());
    t.engine().tap(10, 10);
    EXPECT_EQ(stageTaps, 1);
}

TEST_F(Toasts, ZeroDurationClosesRightAfterTheFadeIn) {
    popupShowOptions o;
    o.type = "center";
    o.duration = 0;
    auto g = view().show(o);
    // Zero is taken as a real duration, not as a missing one: a default toast is still on the
    // stage at 1250 ms.
    t.advance(450);
    EXPECT_TRUE(g->removed());
}

TEST_F(Toasts, WithoutOptionsAnEmptyBoxOnTheTopLeftCorner) {
    auto g = view().show();
    auto box = named(*g, "box");
    EXPECT_DOUBLE_EQ(box->x, 0);
    EXPECT_DOUBLE_EQ(box->y, 0);
    EXPECT_EQ(named(*g, "text"), nullptr);
    t.advance(1500);
    EXPECT_TRUE(g->removed());
}

TEST_F(Toasts, MultiWrapsTheTextAt300) {
    popupShowOptions o;
    o.type = "center";
    o.multi = true;
    o.text = "音声を録音しないとシェアできません";
    auto g = view().show(o);
    auto main = std::dynamic_pointer_cast<engine::Text>(named(*g, "text"));
    EXPECT_LE(main->width(), 300);
    // More than one line shows that the width was kept by wrapping, not because the text was
    // short.
    EXPECT_GT(main->lines().size(), 1u);
}

TEST_F(Toasts, ThePanelCallsItsActionWhenFadedInAndClosesOnlyWhenAsked) {
    int actions = 0;
    Plugin::murmura::popupCreateOptions o;
    o.background = true;
    o.close = 1;
    o.str = "OK";
    o.action = [&] { ++actions; };
    auto g = view().create(o);
    t.advance(250);
    // A toast runs its action when it starts closing; the panel has already run it by 250 ms, with
    // no closing in sight.
    EXPECT_EQ(actions, 1);
    EXPECT_DOUBLE_EQ(named(*g, "plate")->width(), t.app().g.W - 100);
    t.advance(5000);
    EXPECT_FALSE(g->removed());
    bool closed = false;
    // The callback and the removal are both checked after the fade, since closing takes time on
    // the virtual clock.
    view().close(g, [&] { closed = true; });
    t.advance(250);
    EXPECT_TRUE(g->removed());
    EXPECT_TRUE(closed);
}

} // namespace
