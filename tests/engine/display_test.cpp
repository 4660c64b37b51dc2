#include "EngineTest.h"

#include <cmath>
#include <functional>
#include <string>

using enginetest::EngineTest;
using namespace engine;

namespace {

void expectBounds(const Bounds& b, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(b.xMin, x0, 1e-9);
    EXPECT_NEAR(b.yMin, y0, 1e-9);
    EXPECT_NEAR(b.xMax, x1, 1e-9);
    EXPECT_NEAR(b.yMax, y1, 1e-9);
}

} // namespace

TEST(ContentHeight, FollowsTallWindowsAndLetterboxesWideOnes) {
    struct Case {
        int w, h, contentH;
    };
    for (auto [w, h, contentH] : {Case{640, 1136, 1136},
                                  {320, 568, 1136},
                                  {1080, 1920, 1138},
                                  {1080, 2340, 1387},
                                  {750, 1334, 1138},
                                  {768, 1024, 1136},
                                  {1920, 1080, 1136}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EngineConfig c;
        c.windowWidth = w;
        c.windowHeight = h;
        Engine e(c);
        EXPECT_EQ(e.config().contentHeight, contentH);
        EXPECT_EQ(e.config().contentWidth, 640);
        EXPECT_EQ(e.display.contentHeight(), contentH);
    }
}

TEST_F(EngineTest, ConstructorPlacesTopLeftAndLaterXYMoveTheCentre) {
    auto r = stage.newRect(rect(10, 20, 100, 50));
    EXPECT_DOUBLE_EQ(r->x, 60);
    EXPECT_DOUBLE_EQ(r->y, 45);
    expectBounds(r->contentBounds(), 10, 20, 110, 70);
    r->x = 300;
    r->y = 300;
    expectBounds(r->contentBounds(), 250, 275, 350, 325);
}

TEST_F(EngineTest, ChildrenArePlacedFromTheirGroupsOrigin) {
    auto g = stage.newGroup();
    g->x = 100;
    g->y = 200;
    auto r = g->newRect(rect(10, 10, 20, 20));
    expectBounds(r->contentBounds(), 110, 210, 130, 230);
    // Scaling a group scales around its origin.
    g->xScale = 2;
    expectBounds(r->contentBounds(), 120, 210, 160, 230);
    double cx, cy;
    r->localToContent(0, 0, cx, cy);
    EXPECT_DOUBLE_EQ(cx, 120);
    EXPECT_DOUBLE_EQ(cy, 210);
}

TEST_F(EngineTest, AnchorsAndReferencePoints) {
    struct Case {
        double ax, ay;
        bool keep;
        double x0, y0;
    };
    // A 100 x 50 rect with its top-left at (10, 20): x, y = (60, 45).
    for (auto c : {Case{0, 0, false, 60, 45},
                   {1, 1, false, -40, -5},
                   {0, 0, true, 10, 20},
                   {1, 0.5, true, 10, 20},
                   {0.5, 1, true, 10, 20}}) {
        SCOPED_TRACE(std::to_string(c.ax) + "," + std::to_string(c.ay) + (c.keep ? " keep" : " move"));
        auto r = stage.newRect(rect(10, 20, 100, 50));
        if (c.keep) r->setReferencePoint(c.ax, c.ay);
        else r->setAnchor(c.ax, c.ay);
        const Bounds b = r->contentBounds();
        EXPECT_NEAR(b.xMin, c.x0, 1e-9);
        EXPECT_NEAR(b.yMin, c.y0, 1e-9);
        // From now on x, y is the anchor's place.
        r->x = 0;
        r->y = 0;
        EXPECT_NEAR(r->contentBounds().xMin, -c.ax * 100, 1e-9);
        EXPECT_NEAR(r->contentBounds().yMin, -c.ay * 50, 1e-9);
        r->removeSelf();
    }
}

TEST_F(EngineTest, MirroringAndRotationTurnAroundTheReferencePoint) {
    auto r = stage.newRect(rect(0, 0, 100, 50));
    r->xScale = -1;
    expectBounds(r->contentBounds(), 0, 0, 100, 50);
    r->xScale = 1;
    r->setReferencePoint(refpoint::topLeft);
    r->xScale = -1;
    expectBounds(r->contentBounds(), -100, 0, 0, 50); // mirrored around its left edge
    r->xScale = 1;
    r->rotation = 90;
    expectBounds(r->contentBounds(), -50, 0, 0, 100);
}

TEST_F(EngineTest, GroupReferencePointAtItsCentreMovesTheCentre) {
    // How a button is made: face at the group's origin, group placed, then anchored at the
    // centre of its bounds; later positions move its centre.
    auto g = stage.newGroup();
    g->newRect(rect(0, 0, 200, 80));
    g->x = 50;
    g->y = 60;
    g->setReferencePoint(refpoint::center);
    expectBounds(g->contentBounds(), 50, 60, 250, 140);
    g->x = 320;
    g->y = 500;
    expectBounds(g->contentBounds(), 220, 460, 420, 540);
    g->xScale = g->yScale = 0.5;
    expectBounds(g->contentBounds(), 270, 480, 370, 520);
}

TEST_F(EngineTest, ChildOrderInsertAndRemoval) {
    auto g = stage.newGroup();
    auto a = g->newRect(rect(0, 0, 1, 1));
    auto b = g->newRect(rect(0, 0, 1, 1));
    auto c = g->newRect(rect(0, 0, 1, 1));
    EXPECT_EQ(g->numChildren(), 3u);
    a->toFront();
    EXPECT_EQ(g->child(2), a);
    a->toBack();
    EXPECT_EQ(g->child(0), a);
    g->insert(1, c);
    EXPECT_EQ(g->indexOf(c.get()), 1);
    EXPECT_EQ(g->child(3), nullptr);

    // Moving an object to another group takes it out of the first.
    auto other = stage.newGroup();
    other->insert(b);
    EXPECT_EQ(g->numChildren(), 2u);
    EXPECT_EQ(b->parent(), other.get());

    g->removeSelf();
    EXPECT_TRUE(g->removed());
    EXPECT_TRUE(a->removed());
    EXPECT_FALSE(b->removed());
    g->removeSelf(); // safe twice
    EXPECT_EQ(stage.numChildren(), 1u);
    // A removed group takes no new children.
    g->insert(b);
    EXPECT_EQ(b->parent(), other.get());
}

TEST_F(EngineTest, TextMeasuresAndWrapsJapanese) {
    TextDef d;
    d.text = "ころりんみけだま";
    d.size = 30;
    auto t = stage.newText(d);
    EXPECT_GT(t->width(), 8 * 20);
    EXPECT_LT(t->width(), 8 * 40);
    EXPECT_EQ(t->lines().size(), 1u);
    const TextSize measured = e.display.measureText(d);
    EXPECT_DOUBLE_EQ(measured.width, t->width());
    EXPECT_DOUBLE_EQ(measured.height, t->height());
    EXPECT_EQ(stage.numChildren(), 1u); // measuring added nothing

    // A box narrower than the line wraps at characters; no line is wider than the box.
    d.width = 100;
    auto wrapped = stage.newText(d);
    EXPECT_GE(wrapped->lines().size(), 3u);
    for (auto& l : wrapped->lines()) EXPECT_LE(l.width, 100 + 30); // a closing mark may hang
    EXPECT_DOUBLE_EQ(wrapped->width(), 100);
    EXPECT_GT(wrapped->height(), 2 * 30);

    // A changed string is laid out again.
    const double before = t->width();
    t->setText("ねこ");
    EXPECT_LT(t->width(), before);
    d.text = "first\nsecond";
    d.width = 0;
    EXPECT_EQ(stage.newText(d)->lines().size(), 2u);
}

TEST_F(EngineTest, LatinWordsWrapAtSpaces) {
    TextDef d;
    d.text = "tap the cat to collect more cats";
    d.size = 24;
    d.width = 160;
    auto t = stage.newText(d);
    ASSERT_GE(t->lines().size(), 2u);
    for (auto& l : t->lines()) {
        std::string line = t->text().substr(l.start, l.length);
        SCOPED_TRACE(line);
        // Each line ends at a word's end.
        size_t end = l.start + l.length;
        EXPECT_TRUE(end == t->text().size() || t->text()[end - 1] == ' ');
    }
}

TEST_F(EngineTest, ImagesTakeTheirFileSizeOrTheSizeAskedFor) {
    const std::string path = writePng("red.png", 40, 30, {255, 0, 0, 255});
    ImageDef d;
    d.path = path;
    d.left = 5;
    d.top = 6;
    auto img = stage.newImage(d);
    ASSERT_TRUE(img);
    EXPECT_DOUBLE_EQ(img->width(), 40);
    EXPECT_DOUBLE_EQ(img->height(), 30);
    expectBounds(img->contentBounds(), 5, 6, 45, 36);
    d.width = 80;
    d.height = 10;
    auto scaled = stage.newImage(d);
    expectBounds(scaled->contentBounds(), 5, 6, 85, 16);
    d.width = d.height = 0;
    d.source = SourceRect{10, 0, 20, 30};
    EXPECT_DOUBLE_EQ(stage.newImage(d)->width(), 20);
    // One texture for every image of a file.
    EXPECT_EQ(e.display.resources().textures.size(), 1u);

    d.path = (dir / "missing.png").string();
    EXPECT_EQ(stage.newImage(d), nullptr);
    EXPECT_EQ(stage.numChildren(), 3u);
}

TEST_F(EngineTest, RedrawOnlyWhenSomethingChanged) {
    auto r = stage.newRect(rect(0, 0, 10, 10));
    EXPECT_TRUE(e.display.needsRedraw());
    e.display.render();
    EXPECT_FALSE(e.display.needsRedraw());
    r->x += 1;
    EXPECT_TRUE(e.display.needsRedraw());
    e.display.render();
    r->setFillColor({1, 2, 3, 255});
    EXPECT_TRUE(e.display.needsRedraw());
    e.display.render();
    // Changes inside an invisible group don't show.
    auto g = stage.newGroup();
    auto inner = g->newRect(rect(0, 0, 5, 5));
    g->isVisible = false;
    e.display.render();
    inner->x = 100;
    EXPECT_FALSE(e.display.needsRedraw());
    r->removeSelf();
    EXPECT_TRUE(e.display.needsRedraw());
}

TEST_F(EngineTest, WhatLiesUnderAnOpaqueFullScreenPageNeitherDrawsNorAsksForARedraw) {
    const double W = e.contentWidth(), H = e.contentHeight();
    auto scene = e.display.sceneLayer().newGroup();
    auto walker = scene->newRect(rect(100, 100, 50, 50, {255, 0, 0, 255}));
    auto page = e.display.sceneLayer().newGroup();
    auto background = page->newRect(rect(0, 0, W, H, {0, 0, 255, 255}));
    auto card = page->newRect(rect(200, 200, 40, 40, {0, 255, 0, 255}));
    auto header = stage.newRect(rect(0, 0, W, 20, {255, 255, 0, 255}));
    e.display.render();
    ASSERT_FALSE(e.display.needsRedraw());

    // Beneath the page: no redraw, and the page's pixels are what a full draw gives.
    walker->x += 5;
    EXPECT_FALSE(e.display.needsRedraw());
    // On the page, and above it on the stage: a redraw.
    card->x += 1;
    EXPECT_TRUE(e.display.needsRedraw());
    e.display.render();
    header->setFillColor({255, 0, 255, 255});
    EXPECT_TRUE(e.display.needsRedraw());
    const std::string shot = (dir / "covered.png").string();
    ASSERT_TRUE(e.screenshot(shot));
    {
        enginetest::Picture p(shot);
        EXPECT_TRUE(enginetest::near(p.at(120, 120), {0, 0, 255, 255})); // the walker stays hidden
        EXPECT_TRUE(enginetest::near(p.at(221, 221), {0, 255, 0, 255}));
    }

    // A cover that isn't one: rounded, see-through, fading, mirrored into a clip... each
    // lets the scene show, so its changes count again.
    struct Case {
        const char* what;
        std::function<void()> make, undo;
    };
    for (auto& c :
         {Case{"fading", [&] { background->alpha = 0.5; }, [&] { background->alpha = 1; }},
          Case{"translucent",
               [&] {
                   background->setFillColor({0, 0, 255, 200});
               },
               [&] {
                   background->setFillColor({0, 0, 255, 255});
               }},
          Case{"short of the screen", [&] { background->setSize(W, H - 1); }, [&] { background->setSize(W, H); }},
          Case{"hidden", [&] { page->isVisible = false; }, [&] { page->isVisible = true; }}}) {
        SCOPED_TRACE(c.what);
        c.make();
        e.display.render();
        walker->x += 5;
        EXPECT_TRUE(e.display.needsRedraw());
        c.undo();
        e.display.render();
        walker->x += 5;
        EXPECT_FALSE(e.display.needsRedraw());
    }

    // The page goes: the scene shows again at once, as it is now.
    page->removeSelf();
    EXPECT_TRUE(e.display.needsRedraw());
    ASSERT_TRUE(e.screenshot(shot));
    enginetest::Picture p(shot);
    EXPECT_TRUE(enginetest::near(p.at(static_cast<int>(walker->x), 125), {255, 0, 0, 255}));
}
