// The score header over the real score ledger and the build's digit art: the score row redrawn
// from "setScore" with its right edge fixed, the rate text in 匹/秒, the yellow pulse of a
// production bonus (one pulse at a time, exactly 100 % after it), and the tap guard.
#include "View/headerView.h"

#include "App.h"
#include "Model/scoreModel.h"
#include "Module/number.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using testsupport::TestApp;
using testsupport::TestAppOptions;
using View::headerView;

namespace {

// The rate text's colours: white, and yellow while a production bonus runs.
constexpr engine::Color white{255, 255, 255, 255}, yellow{255, 247, 104, 255};

struct Header : ::testing::Test {
    TestApp t{TestAppOptions{.server = false, .builtAssets = true}};
    headerView& header() { return t.app().require<headerView>(); }
    Model::scoreModel& score() { return t.app().require<Model::scoreModel>(); }
    void SetUp() override { header().create(); }

    // The characters the score row shows, from its picture files.
    std::string shown() {
        std::string out;
        for (auto& c : header().score()->inner->children()) {
            auto image = std::dynamic_pointer_cast<engine::Image>(c);
            const std::string file = std::filesystem::path(image->path()).filename().string();
            out += file.substr(0, file.size() - 4);
        }
        return out;
    }
    double scoreRight() { return header().score()->group->contentBounds().xMax; }
    Model::bonusOption fever() { return {.tap = 10, .increment = 3, .duration = 30000}; }
};

} // namespace

TEST_F(Header, StartsWithAZeroAndTheBareUnitNarrowed) {
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(header().rate()->text(), "匹/秒");
    EXPECT_DOUBLE_EQ(header().rate()->xScale, 0.8);
    EXPECT_EQ(header().rate()->color(), white);
    EXPECT_EQ(header().create(), header().group()); // built once
    const engine::Bounds unit = header().unit()->contentBounds();
    EXPECT_GE(unit.xMin, scoreRight());
    EXPECT_LE(unit.xMin - scoreRight(), 8);
}

TEST_F(Header, TheScoreIsRedrawnInTheLetterFormWithItsRightEdgeFixed) {
    const double right = scoreRight();
    const double unitLeft = header().unit()->contentBounds().xMin;
    struct Case {
        double score;
        const char* shown;
    };
    for (auto [value, text] :
         {Case{15000, "1m5,000"}, {9999, "9,999"}, {150000000, "1o5,000m"}, {123456789, "1o2,346m"}, {0, "0"}}) {
        SCOPED_TRACE(value);
        score().set(value);
        EXPECT_EQ(shown(), text);
        EXPECT_NEAR(scoreRight(), right, 1e-9);
        EXPECT_NEAR(header().unit()->contentBounds().xMin, unitLeft, 1e-9);
    }
    // The longest scores shrink to stay clear of the title on the left of the band.
    score().set(9999.9999e16);
    EXPECT_EQ(shown(), Module::number::format(9999.9999e16, 0, true));
    EXPECT_EQ(shown().size(), 12u);
    EXPECT_NEAR(scoreRight(), right, 1e-9);
    EXPECT_GE(header().score()->group->contentBounds().xMin, 140);
}

TEST_F(Header, TheScoreIsDrawnByThePicturesMadeWhenTheHeaderWasBuilt) {
    // The score changes every second or so: its row changes what its pictures show, in one
    // inner group, and every picture it needs was made (and its file read) with the header.
    const auto inner = header().score()->inner;
    std::set<const engine::DisplayObject*> pictures;
    for (double value : {1.0, 12.0, 999.0, 1234.0, 9999.0, 15000.0, 10001.0, 150000000.0, 123456789.0, 3.0e12, 7.0,
                         4.5e16, 9999.9999e16, 0.0, 1.0e24, 88888.0}) {
        SCOPED_TRACE(value);
        score().set(value);
        EXPECT_EQ(shown(), Module::number::format(value, 0, true));
        EXPECT_EQ(header().score()->inner, inner);
        for (auto& c : inner->children()) pictures.insert(c.get());
    }
    // No more than were made with the header, one for each character a score can show.
    EXPECT_LE(pictures.size(), std::string("0123456789,-mockde").size());
    for (auto& line : t.log) {
        EXPECT_EQ(line.find("no picture"), std::string::npos) << line;
        EXPECT_EQ(line.find("newImage"), std::string::npos) << line;
    }
}

TEST_F(Header, TheRateReadsInJapaneseUnitsWithOneDecimalBelowAHundred) {
    struct Case {
        double rate;
        const char* text;
    };
    for (auto [rate, text] :
         {Case{15000, "1万5,000匹/秒"}, {45, "45.0匹/秒"}, {100, "100匹/秒"}, {99.96, "100.0匹/秒"}, {0, "0.0匹/秒"}}) {
        SCOPED_TRACE(rate);
        score().dispatchEvent(Event("score-autoIncrementRate", {{"rate", rate}}));
        EXPECT_EQ(header().rate()->text(), text);
    }
    // The ledger's own rate reaches the header the same way.
    const double rate = score().getAutoIncrementRate();
    EXPECT_EQ(header().rate()->text(), headerView::rateText(rate));
}

TEST_F(Header, AFeverShowsTheBoostedRateInYellowPulsingUntilItEnds) {
    const double rate = score().getAutoIncrementRate();
    score().bonus(fever());
    EXPECT_EQ(header().rate()->text(), headerView::rateText(rate * 3));
    EXPECT_EQ(header().rate()->color(), yellow);
    EXPECT_TRUE(header().pulsing());
    t.advance(450);
    EXPECT_NEAR(header().rate()->xScale, 1.2, 1e-9);
    EXPECT_NEAR(header().rate()->yScale, 1.2, 1e-9);
    t.advance(450);
    EXPECT_NEAR(header().rate()->xScale, 1, 1e-9);

    // A cat levelled up meanwhile: the plain rate, still yellow and pulsing.
    score().dispatchEvent(Event("score-autoIncrementRate", {{"rate", 50}}));
    EXPECT_EQ(header().rate()->text(), "50.0匹/秒");
    EXPECT_EQ(header().rate()->color(), yellow);
    EXPECT_TRUE(header().pulsing());

    // A second start during the pulse never starts a second copy of it.
    const size_t running = t.engine().transitions.size();
    score().bonus(fever());
    header().incrementAnim();
    EXPECT_EQ(t.engine().transitions.size(), running);

    t.advance(30000 + 100); // the ledger's own timer ends the fever
    EXPECT_FALSE(score().checkBonustime());
    EXPECT_EQ(header().rate()->text(), headerView::rateText(rate));
    EXPECT_EQ(header().rate()->color(), white);
    EXPECT_FALSE(header().pulsing());
    EXPECT_EQ(header().rate()->xScale, 1);
    EXPECT_EQ(header().rate()->yScale, 1);
    t.advance(1000);
    EXPECT_EQ(header().rate()->xScale, 1); // nothing pulses on
}

TEST_F(Header, ABonusOnTapsOnlyLeavesTheRateButItsEndResetsColourAndScale) {
    const double rate = score().getAutoIncrementRate();
    score().bonus(Model::bonusOption{.tap = 10, .increment = std::nullopt, .duration = 5000});
    EXPECT_EQ(header().rate()->text(), headerView::rateText(rate));
    EXPECT_EQ(header().rate()->color(), white);
    EXPECT_FALSE(header().pulsing());
    EXPECT_DOUBLE_EQ(header().rate()->xScale, 0.8);
    score().bonusFinish();
    EXPECT_EQ(header().rate()->text(), headerView::rateText(score().autoRate()));
    EXPECT_EQ(header().rate()->color(), white);
    EXPECT_EQ(header().rate()->xScale, 1);
}

TEST_F(Header, TapsOnTheTopBandNeverReachTheSceneBelow) {
    int taps = 0, touches = 0;
    engine::RectDef field;
    field.width = 640;
    field.height = 1136;
    auto below = t.engine().display.sceneLayer().newRect(field);
    below->on("tap", [&](engine::TouchEvent&) { return ++taps, true; });
    below->on("touch", [&](engine::TouchEvent&) { return ++touches, true; });
    for (double y : {1.0, 60.0, 149.0}) t.engine().tap(320, y);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(touches, 0);
    t.engine().tap(320, 151);
    EXPECT_EQ(taps, 1);
}

TEST_F(Header, ItsBandIsItsOwnPictureAboveEveryScene) {
    // What a scene draws in the top band (a falling cat, its claw) passes behind the header.
    auto band = header().group()->child(0);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->name, "band");
    EXPECT_EQ(header().group()->parent(), &t.engine().stage());
    const engine::Bounds b = band->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 0);
    EXPECT_DOUBLE_EQ(b.yMin, 0);
    EXPECT_DOUBLE_EQ(b.xMax, 640);
    EXPECT_GE(b.yMax, 104); // the band of the field's art, scallops included
    std::vector<engine::DisplayObjectRef> hits;
    engine::RectDef cat;
    cat.width = cat.height = 100;
    auto below = t.engine().display.sceneLayer().newRect(cat);
    t.engine().display.hitTest(50, 50, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(hits.front(), below);
}
