/*
 * Draws shapes, pictures, text and scroll views on a 640 by 1136 stage and checks the pixels that
 * come out. Screenshots are written under dir, loaded back as a Picture and probed at chosen
 * points, with near allowing a small difference in colour. Black is the empty background, so a
 * black probe means that nothing was drawn there. The test of changed images instead reads whole
 * frames from the renderer and wants them equal. Probes keep clear of shape edges, where smoothing
 * would blur the answer.
 */
#include "EngineTest.h"

#include "support/Png.h"

#include <optional>

using enginetest::EngineTest;
using enginetest::near;
using enginetest::Picture;
using namespace engine;

TEST_F(EngineTest, ScreenshotsHoldWhatWasDrawn) {
    stage.newRect(rect(10, 10, 100, 100, {255, 0, 0, 255}));
    auto half = stage.newRect(rect(200, 10, 100, 100, {0, 0, 255, 255}));
    // Half of blue 255 over black comes out near 127.
    half->alpha = 0.5;
    auto hidden = stage.newRect(rect(400, 10, 100, 100, {0, 255, 0, 255}));
    hidden->isVisible = false;
    RoundedRectDef rr;
    rr.left = 10;
    rr.top = 200;
    rr.width = 200;
    rr.height = 100;
    // The corner's arc is centred on (50, 240). The probe at (12, 202) is about 54 away from it,
    // outside the radius of 40 though inside the rectangle.
    rr.radius = 40;
    rr.fill = {255, 255, 0, 255};
    stage.newRoundedRect(rr);
    CircleDef c;
    c.x = 400;
    c.y = 250;
    c.radius = 50;
    c.fill = {0, 255, 255, 255};
    // The circle's top is at (400, 200), where the outline is probed. The probe at (354, 204) is
    // in the corner of its bounding box, 65 from the centre, beyond circle and outline.
    c.strokeWidth = 6;
    c.stroke = {255, 0, 255, 255};
    stage.newCircle(c);
    LineDef line;
    line.points = {{10, 400}, {300, 400}};
    // Four units about y 400 reach from 398 to 402, so the probe at y 405 is just clear of the
    // line.
    line.width = 4;
    line.color = {0, 255, 0, 255};
    stage.newLine(line);

    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(e.screenshot(path));
    Picture p(path);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.width(), 640);
    EXPECT_EQ(p.height(), 1136);
    EXPECT_TRUE(near(p.at(60, 60), {255, 0, 0, 255}));
    EXPECT_TRUE(near(p.at(250, 60), {0, 0, 127, 255}));
    EXPECT_TRUE(near(p.at(450, 60), {0, 0, 0, 255}));
    EXPECT_TRUE(near(p.at(110, 250), {255, 255, 0, 255}));
    EXPECT_TRUE(near(p.at(12, 202), {0, 0, 0, 255})); // the rounded corner is cut
    EXPECT_TRUE(near(p.at(400, 250), {0, 255, 255, 255}));
    EXPECT_TRUE(near(p.at(400, 200), {255, 0, 255, 255})); // the outline on the edge
    EXPECT_TRUE(near(p.at(350 + 4, 200 + 4), {0, 0, 0, 255}));
    EXPECT_TRUE(near(p.at(150, 400), {0, 255, 0, 255}));
    EXPECT_TRUE(near(p.at(150, 405), {0, 0, 0, 255}));
}

TEST_F(EngineTest, ImagesDrawScaledMirroredAndTinted) {
    // Left half red, right half green, so mirroring shows.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    const std::string file = (dir / "halves.png").string();
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);

    ImageDef d;
    d.path = file;
    d.left = 0;
    d.top = 0;
    // Ten times the file's 20 by 10 pixels, which puts the seam between red and green at x 100;
    // the probes at 50 and 150 are far from it.
    d.width = 200;
    d.height = 100;
    stage.newImage(d);
    d.top = 200;
    auto mirrored = stage.newImage(d);
    // The flip is about the picture's centre, so it still covers x 0 to 200 with the halves
    // changed over.
    mirrored->xScale = -1;
    d.top = 400;
    auto tinted = stage.newImage(d);
    // The tint multiplies each channel: red 255 * 128 / 255 = 128, while green and blue stay 0.
    tinted->setFillColor({128, 128, 128, 255});
    d.top = 600;
    auto turned = stage.newImage(d);
    // A half turn also swaps left and right. Both halves are of one colour from top to bottom, so
    // the probes match those of the mirrored picture.
    turned->rotation = 180;

    // The first frame draws scaled copies; once sizes hold still, copies baked at that size.
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const std::string path = (dir / "shot.png").string();
        ASSERT_TRUE(e.screenshot(path));
        Picture p(path);
        EXPECT_TRUE(near(p.at(50, 50), {255, 0, 0, 255}));
        EXPECT_TRUE(near(p.at(150, 50), {0, 255, 0, 255}));
        EXPECT_TRUE(near(p.at(50, 250), {0, 255, 0, 255}));
        EXPECT_TRUE(near(p.at(150, 250), {255, 0, 0, 255}));
        EXPECT_TRUE(near(p.at(50, 450), {128, 0, 0, 255}));
        EXPECT_TRUE(near(p.at(50, 650), {0, 255, 0, 255}));
        EXPECT_TRUE(near(p.at(150, 650), {255, 0, 0, 255}));
        EXPECT_TRUE(near(p.at(100, 310), {0, 0, 0, 255})); // nothing spills below a picture
    }
    // Without this the loop could pass with scaled copies alone, and the baked path would go
    // untested.
    EXPECT_GE(e.display.resources().textures.bakedCount(), 1u);
}

TEST_F(EngineTest, JapaneseTextRendersInk) {
    TextDef d;
    d.text = "フィーバー鈴を１枚GETしました！！";
    d.left = 20;
    d.top = 500;
    d.size = 32;
    d.bold = true;
    d.color = {255, 247, 104, 255};
    auto t = stage.newText(d);
    // Stops here if the text has no width, since the area searched below is built from it.
    ASSERT_GT(t->width(), 0);
    const std::string path = (dir / "text.png").string();
    ASSERT_TRUE(e.screenshot(path));
    Picture p(path);
    const int lit = p.litIn(20, 500, 20 + int(t->width()), 500 + int(t->height()));
    EXPECT_GT(lit, 500);
    // Nothing may be lit above the text; the ten rows from 490 to 500 are left out as a margin.
    EXPECT_EQ(p.litIn(0, 0, 640, 490), 0);
    // Its colour is the text's.
    bool yellow = false;
    // Glyph edges are blended with the background, so one pixel of full ink is enough. Both loops
    // end as soon as it is found.
    for (int x = 20; x < 20 + t->width() && !yellow; ++x)
        for (int y = 500; y < 540 && !yellow; ++y) yellow = near(p.at(x, y), {255, 247, 104, 255}, 6);
    EXPECT_TRUE(yellow);
}

TEST_F(EngineTest, ScrollViewsClipTheirContent) {
    ScrollViewDef d;
    d.left = 100;
    d.top = 100;
    d.width = 200;
    d.height = 200;
    auto view = stage.newScrollView(d);
    // The rect is twice the view's size each way, so without clipping it would cover the probes at
    // (350, 150) and (150, 350).
    view->insert(stage.newRect(rect(0, 0, 400, 400, {255, 255, 255, 255})));
    const std::string path = (dir / "clip.png").string();
    ASSERT_TRUE(e.screenshot(path));
    Picture p(path);
    EXPECT_TRUE(near(p.at(150, 150), {255, 255, 255, 255}));
    EXPECT_TRUE(near(p.at(350, 150), {0, 0, 0, 255}));
    EXPECT_TRUE(near(p.at(150, 350), {0, 0, 0, 255}));
}

TEST_F(EngineTest, AnImageShowingAnotherFileFollowsTheRulesOfANewImageOfThatFile) {
    const std::string small = writePng("small.png", 10, 6, {255, 0, 0, 255});
    // Partly transparent, so a picture drawn twice or over a leftover would show in the pixels.
    const std::string big = writePng("big.png", 30, 20, {0, 255, 0, 160});
    struct Case {
        const char* what;
        double width, height;             // asked at making (0: the picture's own)
        std::optional<SourceRect> source; // a part of the picture
        bool sizedSince;                  // setSize(16, 12) after making
    };
    // The last case asks for a part larger than small.png can hold. After the change it has to be
    // worked out again from the part first asked for, not from what was left of it in the small
    // picture.
    for (const Case& c :
         {Case{"its own size", 0, 0, std::nullopt, false}, Case{"a size asked at making", 24, 9, std::nullopt, false},
          Case{"a size set since", 0, 0, std::nullopt, true},
          Case{"a part, kept inside each picture", 0, 0, SourceRect{4, 2, 20, 10}, false}}) {
        SCOPED_TRACE(c.what);
        // Each case begins on an empty stage, so one image alone is visible in either frame.
        stage.removeAll();
        auto make = [&](const std::string& path) {
            ImageDef d;
            d.path = path;
            d.left = 40;
            d.top = 30;
            d.width = c.width;
            d.height = c.height;
            d.source = c.source;
            auto image = stage.newImage(d);
            // Set after making, so this size is not in the def, yet it has to outlast a change of
            // file.
            if (c.sizedSince) image->setSize(16, 12);
            return image;
        };
        auto changed = make(small);
        // Kept for the new image below as well as for the checks.
        const double x = changed->x, y = changed->y;
        ASSERT_TRUE(changed->setFile(big));
        EXPECT_EQ(changed->path(), big);
        EXPECT_EQ(changed->x, x); // the reference point stays
        EXPECT_EQ(changed->y, y);
        changed->setFile(big); // the same file again changes nothing
        e.display.render();
        const auto shown = testsupport::screenPixels(e.display.resources().renderer);

        // Hidden, not removed: its size and path are still checked below. Left visible, it would
        // blend with the new image.
        changed->isVisible = false;
        auto fresh = make(big);
        // The same left edge gives another centre when the size differs: from left 40, a width of
        // 10 centres at 45 and one of 30 at 55. The new image is moved to the old reference point
        // so that only the rules for size and part are compared.
        fresh->x = x;
        fresh->y = y;
        EXPECT_EQ(changed->width(), fresh->width());
        EXPECT_EQ(changed->height(), fresh->height());
        e.display.render();
        EXPECT_TRUE(testsupport::screenPixels(e.display.resources().renderer) == shown)
            << "other pixels than a new image of the file";

        // A file that is no picture leaves the image as it was.
        const std::string w = std::to_string(changed->width());
        EXPECT_FALSE(changed->setFile((dir / "missing.png").string()));
        EXPECT_EQ(changed->path(), big);
        EXPECT_EQ(std::to_string(changed->width()), w);
    }
}
