/*
 * Runs createBlackFilter, returnTrue, textMeasure and textTruncate inside a real ModuleApp,
 * judging the filter by the taps and bounds the engine reports and the shortened text by the same
 * measure that set its limit.
 */
#include "Module/displayutil.h"

#include "engine/Engine.h"
#include "module_app.h"

#include <gtest/gtest.h>

namespace {

bool sameColor(engine::Color a, engine::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(BlackFilter, SwallowsTapsAndTouchesToWhatLiesBeneath) {
    ModuleApp t;
    auto& e = t.app->engine();
    engine::RectDef d;
    d.width = 640;
    d.height = 1136;
    auto beneath = e.stage().newRect(d);
    int taps = 0, touches = 0;
    beneath->on("tap", [&](engine::TouchEvent&) { return ++taps, true; });
    beneath->on("touch", [&](engine::TouchEvent&) { return ++touches, true; });

    auto popup = e.stage().newGroup();
    auto veil = Module::createBlackFilter(0, 0, 640, 1136, *popup);
    EXPECT_EQ(veil->parent(), popup.get());
    EXPECT_TRUE(sameColor(veil->fillColor(), engine::Color{0, 0, 0, 220}));
    // Nothing is passed for the colour above, so the default 220 alpha applies. The tap lands on
    // both rectangles, and zero counts mean the upper one consumed it.
    e.tap(320, 400);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(touches, 0);

    popup->removeSelf(); // the veil goes with its popup
    e.tap(320, 400);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(touches, 2); // began and ended
}

TEST(BlackFilter, PlacedByItsTopLeftInTheGivenColour) {
    ModuleApp t;
    auto& stage = t.app->engine().stage();
    auto red = Module::createBlackFilter(10, 20, 100, 50, stage, engine::Color{255, 0, 0});
    EXPECT_TRUE(sameColor(red->fillColor(), engine::Color{255, 0, 0, 255})); // three components: opaque
    const auto b = red->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 10);
    EXPECT_DOUBLE_EQ(b.yMin, 20);
    EXPECT_DOUBLE_EQ(b.xMax, 110);
    EXPECT_DOUBLE_EQ(b.yMax, 70);
    engine::TouchEvent ev;
    EXPECT_TRUE(Module::returnTrue(ev));
}

TEST(BlackFilter, TextTruncateMeasuresWithTheGameFont) {
    ModuleApp t;
    auto& display = t.app->engine().display;
    auto measure = Module::textMeasure(display, 20);
    // A width of zero means no usable glyphs, and then the limit below would mean nothing.
    if (measure("みけだま") <= 0) GTEST_SKIP() << "no Japanese font on this machine";
    const std::string name = "みけだまのしっぽはながいながいしっぽ";
    // Room for four kana and one unit more, so the 18-kana name has to be cut.
    const double maxWidth = measure("みけだま") + 1;
    const std::string shown = Module::textTruncate(display, name, "…", maxWidth, 20);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    EXPECT_LE(measure(shown), maxWidth);
    // A cut inside a character would leave a remainder.
    EXPECT_EQ(shown.size() % 3, 0u); // kana and the ellipsis: 3 bytes each
    // The line break goes even though the text fits.
    EXPECT_EQ(Module::textTruncate(display, "ねこ\n", "…", 1000, 20), "ねこ");
}

} // namespace
