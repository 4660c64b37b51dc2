// Rows of digit pictures: one picture per character, gaps of 2, the comma on the row's bottom,
// the row centred on its position; a new text replaces every picture; a character without a
// picture is skipped; a row that keeps its pictures draws what a new row draws. Glyphs of known
// sizes are drawn into the test's resource folder; the last case checks the build's own digit art.
#include "Module/number.h"

#include "App.h"
#include "engine/Engine.h"
#include "engine/display/Image.h"
#include "support/Png.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TestApp;
using testsupport::TestAppOptions;
using testsupport::writePng;

namespace {

struct DigitRows : ::testing::Test {
    TestApp t{TestAppOptions{.server = false}};
    const std::string folder = "Images/digits";

    void SetUp() override {
        struct Glyph {
            const char* file;
            int w, h;
        };
        for (auto [file, w, h] : {Glyph{"1", 10, 30}, {"5", 14, 30}, {"0", 12, 30}, {"m", 20, 30}, {",", 6, 8}})
            writePng(t.dir() / "resource" / folder / (std::string(file) + ".png"), w, h);
    }
    Module::number& number() { return t.app().require<Module::number>(); }
    // The pictures of a row in content coordinates, left to right.
    static std::vector<engine::Bounds> boxes(const Module::numberRow& row) {
        std::vector<engine::Bounds> out;
        for (auto& c : row.inner->children()) out.push_back(c->contentBounds());
        return out;
    }
};

} // namespace

TEST_F(DigitRows, OnePicturePerCharacterTwoApartTheCommaOnTheBottomTheRowCentred) {
    auto row = number().newImage(t.engine().stage(), "1m5,000", folder, 200, 100);
    const auto got = boxes(*row);
    // Row: 1 (10) m (20) 5 (14) , (6) 0 (12) 0 0, with 2 between: 98 wide, 30 high.
    struct Place {
        double left, top, width;
    };
    const std::vector<Place> want = {{0, 0, 10},  {12, 0, 20}, {34, 0, 14}, {50, 22, 6},
                                     {58, 0, 12}, {72, 0, 12}, {86, 0, 12}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(got[i].xMin, 200 - 49 + want[i].left);
        EXPECT_DOUBLE_EQ(got[i].yMin, 100 - 15 + want[i].top);
        EXPECT_DOUBLE_EQ(got[i].width(), want[i].width);
    }
    EXPECT_DOUBLE_EQ(got[3].yMax, got[2].yMax); // the comma's bottom on the digits' bottom
    const engine::Bounds all = row->group->contentBounds();
    EXPECT_DOUBLE_EQ((all.xMin + all.xMax) / 2, 200);
    EXPECT_DOUBLE_EQ((all.yMin + all.yMax) / 2, 100);
    EXPECT_EQ(row->dir, folder);
}

TEST_F(DigitRows, ANewTextReplacesEveryPictureAndGrowsToBothSides) {
    auto row = number().newImage("10", folder, 300, 50);
    std::vector<engine::DisplayObjectRef> old(row->inner->children().begin(), row->inner->children().end());
    row->text("1,000,000");
    for (auto& o : old) EXPECT_TRUE(o->removed());
    EXPECT_EQ(row->inner->numChildren(), 9u);
    EXPECT_EQ(row->group->numChildren(), 1u); // only the current row
    const engine::Bounds all = row->group->contentBounds();
    EXPECT_DOUBLE_EQ((all.xMin + all.xMax) / 2, 300);
    row->text(5.0); // a number is drawn in its text form
    ASSERT_EQ(row->inner->numChildren(), 1u);
    EXPECT_DOUBLE_EQ(row->inner->child(0)->contentBounds().xMin, 300 - 7);
}

TEST_F(DigitRows, TheSameTextAgainKeepsThePicturesAndANewOneStillReplacesThemAll) {
    auto row = number().newImage("1,000", folder, 300, 50);
    const auto inner = row->inner;
    const std::vector<engine::DisplayObjectRef> shown(inner->children().begin(), inner->children().end());
    row->text("1,000"); // as a production tick that left the score's text as it was asks
    EXPECT_EQ(row->inner, inner);
    ASSERT_EQ(inner->numChildren(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(inner->child(i), shown[i]) << i;
    row->text("1,001"); // not the same: a whole new row
    EXPECT_NE(row->inner, inner);
    EXPECT_TRUE(inner->removed());
    row->text("1,000"); // and back again
    EXPECT_EQ(row->inner->numChildren(), 5u);
    EXPECT_NE(row->inner, inner);
}

TEST_F(DigitRows, PicturesFoundBeforeAreTheSameInANewRowAndAMissingOneIsLookedForAgain) {
    auto first = number().newImage("105", folder, 100, 50);
    auto again = number().newImage("501", folder, 100, 50); // every picture found before
    ASSERT_EQ(again->inner->numChildren(), 3u);
    EXPECT_EQ(boxes(*again)[0].width(), 14);
    EXPECT_EQ(boxes(*again)[2].width(), 10);
    for (size_t i = 0; i < 3; ++i) {
        auto a = std::dynamic_pointer_cast<engine::Image>(first->inner->child(2 - i));
        auto b = std::dynamic_pointer_cast<engine::Image>(again->inner->child(i));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->path(), a->path());
    }
    // A character without a picture is not remembered as such: once drawn, it shows.
    EXPECT_EQ(number().newImage("19", folder)->inner->numChildren(), 1u);
    writePng(t.dir() / "resource" / folder / "9.png", 16, 30);
    auto later = number().newImage("19", folder);
    ASSERT_EQ(later->inner->numChildren(), 2u);
    EXPECT_EQ(boxes(*later)[1].width(), 16);
}

TEST_F(DigitRows, ACharacterWithoutAPictureIsSkippedWithADebugLine) {
    auto row = number().newImage("1万0", folder);
    const auto got = boxes(*row);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[1].xMin - got[0].xMax, 2); // the gap closes over the skipped bytes
    bool logged = false;
    for (auto& line : t.log) logged = logged || line.find("no picture") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(DigitRows, ARowThatKeepsItsPicturesShowsWhatANewRowOfEachTextShowsAndOnceWarmMakesNone) {
    // Glyphs of their own colours, so a picture left showing the wrong file shows on screen.
    const std::string coloured = "Images/coloured";
    struct Glyph {
        const char* file;
        int w, h;
        testsupport::Rgba colour;
    };
    for (auto [file, w, h, colour] : {Glyph{"1", 10, 30, {255, 0, 0, 255}},
                                      {"5", 14, 30, {0, 255, 0, 255}},
                                      {"0", 12, 30, {0, 0, 255, 255}},
                                      {"m", 20, 30, {255, 255, 0, 255}},
                                      {",", 6, 8, {0, 255, 255, 255}}})
        writePng(t.dir() / "resource" / coloured / (std::string(file) + ".png"), w, h, colour);
    auto& display = t.engine().display;
    auto screen = [&] {
        display.render();
        return testsupport::screenPixels(display.resources().renderer);
    };
    auto files = [](const Module::numberRow& row) {
        std::vector<std::string> out;
        for (auto& c : row.inner->children()) out.push_back(std::dynamic_pointer_cast<engine::Image>(c)->path());
        return out;
    };
    auto kept = number().newImage("10", coloured, 200, 100);
    kept->keepPictures();
    const auto inner = kept->inner;
    std::set<const engine::DisplayObject*> shownFirst; // every picture the row showed in the first round
    for (int round = 0; round < 2; ++round) {
        // Longer and shorter, a comma, a new character, nothing, characters without a picture.
        for (const char* text : {"1,000,000", "5", "1m5,000", "", "19", "1万0", "105", "0,0", "1m5,000"}) {
            SCOPED_TRACE(std::to_string(round) + ": " + text);
            kept->text(text);
            EXPECT_EQ(kept->inner, inner);
            EXPECT_EQ(kept->group->numChildren(), 1u);
            const auto shown = screen();
            const auto keptBoxes = boxes(*kept);
            const auto keptFiles = files(*kept);
            for (auto& c : inner->children()) {
                if (round == 0) shownFirst.insert(c.get());
                else EXPECT_TRUE(shownFirst.count(c.get())) << "a picture made after the first round";
            }
            kept->group->isVisible = false;
            auto fresh = number().newImage(text, coloured, 200, 100);
            EXPECT_TRUE(screen() == shown) << "the kept row draws other pixels than a new one";
            EXPECT_EQ(files(*fresh), keptFiles);
            const auto freshBoxes = boxes(*fresh);
            ASSERT_EQ(freshBoxes.size(), keptBoxes.size());
            for (size_t i = 0; i < freshBoxes.size(); ++i) {
                EXPECT_DOUBLE_EQ(keptBoxes[i].xMin, freshBoxes[i].xMin) << i;
                EXPECT_DOUBLE_EQ(keptBoxes[i].yMin, freshBoxes[i].yMin) << i;
                EXPECT_DOUBLE_EQ(keptBoxes[i].xMax, freshBoxes[i].xMax) << i;
                EXPECT_DOUBLE_EQ(keptBoxes[i].yMax, freshBoxes[i].yMax) << i;
            }
            fresh->group->removeSelf();
            kept->group->isVisible = true;
        }
    }
}

TEST_F(DigitRows, ARowNeedsAFolder) { EXPECT_THROW(number().newImage("1", ""), std::logic_error); }

TEST(DigitArt, TheBuildsDigitFolderHasAPictureForEveryCharacterOfTheLetterForm) {
    TestApp t{TestAppOptions{.server = false, .builtAssets = true}};
    auto& number = t.app().require<Module::number>();
    const std::string text = Module::number::format(-1.5, 1) + "0123456789" + Module::number::format(1e24, 0, true) +
                             Module::number::format(1.5e12, 0, true) + Module::number::format(1.5e17, 0, true);
    auto row = number.newImage(text, t.app().g.ImgDir + "number1");
    EXPECT_EQ(row->inner->numChildren(), text.size());
    for (auto& line : t.log) EXPECT_EQ(line.find("no picture"), std::string::npos) << line;
}
