// A frame is drawn only when its picture changes: the display compares the frame's draw list
// with the one drawn last. What a skipped frame leaves on screen must be what a full draw gives.
#include "EngineTest.h"

#include "engine/display/Capture.h"
#include "engine/backend/Backend.h"
#include "engine/display/Mask.h"
#include "support/Png.h"

#include <algorithm>

#include <functional>
#include <limits>
#include <vector>

using namespace engine;
using enginetest::EngineTest;

namespace {

struct Frames : EngineTest {
    std::shared_ptr<Rect> box;
    std::shared_ptr<Image> picture;
    std::shared_ptr<Text> label;
    std::shared_ptr<Group> group;
    std::shared_ptr<Rect> page; // over the whole screen: nothing beneath it shows
    std::string path;

    std::shared_ptr<Image> makePicture() {
        ImageDef d;
        d.path = path;
        d.left = 300;
        d.top = 40;
        return stage.newImage(d);
    }

    // Drawn last: made anew, it lands where it was in draw order.
    std::shared_ptr<Group> makeGroup() {
        auto g = stage.newGroup();
        g->newRect(rect(400, 400, 50, 50, {30, 30, 200, 255}));
        return g;
    }

    void SetUp() override {
        box = stage.newRect(rect(10, 10, 100, 60, {200, 30, 30, 255}));
        path = writePng("pic.png", 40, 30, {30, 200, 30, 255});
        picture = makePicture();
        TextDef t;
        t.text = "12";
        t.left = 20;
        t.top = 200;
        t.size = 40;
        label = stage.newText(t);
        group = makeGroup();
        e.display.render();
    }

    // What the headless surface holds now.
    std::vector<uint32_t> screen() { return testsupport::screenPixels(e.display.resources().renderer); }

    // drawIfChanged's answer, checking the screen then holds what a full draw gives.
    bool frame() {
        const bool drew = e.display.drawIfChanged();
        const auto shown = screen();
        e.display.render();
        EXPECT_TRUE(shown == screen()) << "the screen is not what a full draw gives";
        return drew;
    }
};

TEST_F(Frames, AChangeThatShowsIsDrawn) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    for (auto& c : {Case{"moved", [&] { box->x += 1; }}, Case{"moved a fraction", [&] { box->y += 0.25; }},
                    Case{"faded", [&] { picture->alpha = 0.5; }}, Case{"faded back", [&] { picture->alpha = 1; }},
                    Case{"recoloured",
                         [&] {
                             box->setFillColor({10, 200, 200, 255});
                         }},
                    Case{"tinted",
                         [&] {
                             picture->setFillColor({255, 0, 0, 255});
                         }},
                    Case{"re-texted, same size", [&] { label->setText("13"); }},
                    Case{"re-texted back", [&] { label->setText("12"); }}, Case{"scaled", [&] { group->xScale = 1.5; }},
                    Case{"rotated", [&] { box->rotation = 10; }}, Case{"hidden", [&] { group->isVisible = false; }},
                    Case{"shown", [&] { group->isVisible = true; }}, Case{"removed", [&] { picture->removeSelf(); }},
                    Case{"a new object", [&] { picture = makePicture(); }},
                    Case{"a page comes over the scene",
                         [&] {
                             e.display.sceneLayer().newRect(rect(0, 0, 200, 200, {200, 0, 200, 255}));
                             page = e.display.sceneLayer().newRect(
                                 rect(0, 0, e.contentWidth(), e.contentHeight(), {90, 90, 90, 255}));
                         }},
                    Case{"the page fades", [&] { page->alpha = 0.5; }},
                    Case{"the page is opaque again", [&] { page->alpha = 1; }},
                    Case{"the page goes", [&] { page->removeSelf(); }}}) {
        SCOPED_TRACE(c.what);
        c.change();
        const uint64_t before = e.display.renders();
        EXPECT_TRUE(frame());
        EXPECT_EQ(e.display.renders(), before + 2); // the frame and the full draw that checked it
    }
    EXPECT_EQ(e.display.identicalRenders(), 18u); // only the checks drew what was there
}

// A page over the whole screen paints every pixel: nothing under it is drawn, not even the
// clear, unless the picture was lost (then the frame clears first, as a resize needs).
TEST_F(Frames, NothingIsClearedUnderAPageOverTheWholeScreen) {
    auto clears = [&] {
        const auto& ops = e.display.drawn().ops();
        return std::count_if(ops.begin(), ops.end(),
                             [](const DrawList::Op& op) { return op.kind == DrawList::Op::Kind::Clear; });
    };
    EXPECT_EQ(clears(), 1);
    page = e.display.sceneLayer().newRect(rect(0, 0, e.contentWidth(), e.contentHeight(), {90, 90, 90, 255}));
    EXPECT_TRUE(frame());
    EXPECT_EQ(clears(), 0);
    EXPECT_EQ(e.display.drawn().ops().front().kind, DrawList::Op::Kind::Clip);
    e.display.requestRedraw();
    EXPECT_TRUE(frame());
    EXPECT_EQ(clears(), 0); // the check's full draw after it: nothing lost any more
    e.display.requestRedraw();
    EXPECT_TRUE(e.display.drawIfChanged());
    EXPECT_EQ(clears(), 1);
    page->removeSelf();
    EXPECT_TRUE(frame());
    EXPECT_EQ(clears(), 1);
}

TEST_F(Frames, AFrameThatLooksTheSameIsNotDrawn) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    for (auto& c : {Case{"nothing", [] {}},
                    Case{"moved and back",
                         [&] {
                             box->x += 3;
                             box->x -= 3;
                         }},
                    Case{"faded out and back",
                         [&] {
                             picture->alpha = 0;
                             picture->alpha = 1;
                         }},
                    Case{"the same text again", [&] { label->setText("12"); }},
                    Case{"the same colour again",
                         [&] {
                             box->setFillColor({200, 30, 30, 255});
                         }},
                    Case{"made anew as it was",
                         [&] {
                             group->removeSelf();
                             group = makeGroup();
                         }},
                    Case{"moved while invisible",
                         [&] {
                             group->isVisible = false;
                             e.display.render();
                             group->x += 5;
                         }},
                    Case{"moved at alpha 0",
                         [&] {
                             group->isVisible = true;
                             group->alpha = 0;
                             e.display.render();
                             group->y += 5;
                         }},
                    Case{"moved beneath an opaque page", [&] {
                             auto under = e.display.sceneLayer().newRect(rect(0, 0, 50, 50, {200, 0, 200, 255}));
                             page = e.display.sceneLayer().newRect(
                                 rect(0, 0, e.contentWidth(), e.contentHeight(), {90, 90, 90, 255}));
                             e.display.render();
                             under->x += 30;
                         }}}) {
        SCOPED_TRACE(c.what);
        c.change();
        const uint64_t before = e.display.renders();
        EXPECT_FALSE(frame());
        EXPECT_EQ(e.display.renders(), before + 1); // only the full draw that checked it
    }
}

// A masked group draws into a texture of its own, rewritten in place at every draw: the same
// copy of the same texture in the frame's list, but new pixels.
TEST_F(Frames, ARecolouredChildOfAMaskedGroupIsDrawn) {
    auto masked = stage.newGroup();
    auto inside = masked->newRect(rect(100, 600, 80, 80, {200, 200, 30, 255}));
    SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(white, nullptr, SDL_MapRGBA(white->format, 255, 255, 255, 255));
    masked->setMask(Mask::fromSurface(white), 140, 640);
    SDL_FreeSurface(white);
    EXPECT_TRUE(frame());
    inside->setFillColor({30, 200, 200, 255});
    EXPECT_TRUE(frame());
}

TEST_F(Frames, AnAnswerOfYesHoldsUntilTheFrameIsDrawn) {
    box->x += 1;
    EXPECT_TRUE(e.display.needsRedraw());
    EXPECT_TRUE(e.display.needsRedraw()); // the first walk marked the box drawn; it was not
    EXPECT_TRUE(frame());
    EXPECT_FALSE(e.display.needsRedraw());
    // A lost picture is drawn even when it holds the same.
    e.display.requestRedraw();
    EXPECT_TRUE(e.display.drawIfChanged());
}

TEST_F(Frames, ACaptureDoesNotHideAChangeFromTheScreen) {
    box->x += 7;
    ASSERT_NE(capture(e.display, *box, {}), nullptr); // draws the box elsewhere, marking it drawn
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
}

// Headless, a screenshot draws only a frame that changed; the surface holds the rest.
// Ops are paired by the object that drew them: one that comes beneath the others, or goes,
// redraws only its own place; one raised over another redraws where it is.
TEST_F(Frames, AnObjectThatComesOrGoesRedrawsOnlyItsOwnPlace) {
    auto drawnArea = [&] {
        EXPECT_TRUE(e.display.drawIfChanged());
        const std::vector<SDL_Rect>* rects = e.display.changedRects();
        SDL_Rect all{};
        if (!rects) return SDL_Rect{0, 0, 1 << 20, 1 << 20}; // the whole screen
        for (const SDL_Rect& r : *rects) SDL_UnionRect(&all, &r, &all);
        const auto shown = screen();
        e.display.render();
        EXPECT_TRUE(shown == screen()) << "the screen is not what a full draw gives";
        e.display.drawIfChanged(); // the full draw is now what was drawn last
        return all;
    };
    auto within = [](const SDL_Rect& r, int x0, int y0, int x1, int y1) {
        return r.w > 0 && r.x >= x0 - 2 && r.y >= y0 - 2 && r.x + r.w <= x1 + 2 && r.y + r.h <= y1 + 2;
    };
    auto under = stage.newRect(rect(500, 600, 40, 40, {200, 200, 30, 255}));
    stage.insert(0, under);
    SDL_Rect a = drawnArea();
    EXPECT_TRUE(within(a, 500, 600, 540, 640)) << a.x << "," << a.y << " " << a.w << "x" << a.h;
    under->removeSelf();
    a = drawnArea();
    EXPECT_TRUE(within(a, 500, 600, 540, 640)) << a.x << "," << a.y << " " << a.w << "x" << a.h;
    // The box (100 x 60 about its centre) over the picture's corner, then raised over it and
    // everything else: only its own place shows a change.
    box->x = 290;
    box->y = 30;
    drawnArea();
    stage.insert(box);
    a = drawnArea();
    EXPECT_TRUE(within(a, 240, 0, 340, 60)) << a.x << "," << a.y << " " << a.w << "x" << a.h;
}

TEST_F(Frames, AShotDrawsOnlyWhatChanged) {
    const std::string first = (dir / "first.png").string(), same = (dir / "same.png").string(),
                      moved = (dir / "moved.png").string();
    ASSERT_TRUE(e.screenshot(first));
    const uint64_t drawn = e.display.renders();
    ASSERT_TRUE(e.screenshot(same));
    EXPECT_EQ(e.display.renders(), drawn);
    box->x += 200;
    ASSERT_TRUE(e.screenshot(moved));
    EXPECT_EQ(e.display.renders(), drawn + 1);
    enginetest::Picture a(first), b(same), c(moved);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_TRUE(enginetest::near(a.at(20, 20), {200, 30, 30, 255}));
    EXPECT_TRUE(enginetest::near(b.at(20, 20), {200, 30, 30, 255}));
    EXPECT_TRUE(enginetest::near(c.at(20, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(enginetest::near(c.at(220, 20), {200, 30, 30, 255}));
    EXPECT_EQ(e.display.identicalRenders(), 0u);
}

// The window's frame loop on the dummy video driver: frames with nothing new present nothing.
// Where a new op counts as changed: the box it draws in, out to whole pixels and a pixel more
// (for rounding), held to the screen; far off the screen nowhere, and not a number all across.
TEST(ChangedRects, ANewOpCountsTheWholePixelsItMayTouch) {
    const SDL_Rect screen{0, 0, 640, 1136};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        SDL_FRect dst;
        std::vector<SDL_Rect> want;
    } cases[] = {
        {{10, 20, 30, 40}, {{9, 19, 32, 42}}},             // on whole pixels
        {{10.5f, 20.25f, 30, 40}, {{9, 19, 33, 43}}},      // between them
        {{-3.5f, -0.5f, 10, 10}, {{0, 0, 8, 11}}},         // past the top left corner, cut to the screen
        {{630.5f, 1130, 20, 20}, {{629, 1129, 11, 7}}},    // past the bottom right corner
        {{1e9f, 5, 10, 10}, {}},                           // far off
        {{-1e9f, -1e9f, 3e9f, 3e9f}, {{0, 0, 640, 1136}}}, // round it all
        {{nan, 5, 10, 10}, {{0, 4, 640, 12}}},             // not a number
    };
    const int owner = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dst.x << "," << c.dst.y << " " << c.dst.w << "x" << c.dst.h);
        DrawList before, after;
        after.setOwner(&owner);
        after.copy(nullptr, SDL_Rect{0, 0, 4, 4}, c.dst, SDL_FLIP_NONE, SDL_Color{255, 255, 255, 255}, true);
        std::vector<SDL_Rect> got;
        DrawList::changes(before, after, screen, got);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.want[i].x);
            EXPECT_EQ(got[i].y, c.want[i].y);
            EXPECT_EQ(got[i].w, c.want[i].w);
            EXPECT_EQ(got[i].h, c.want[i].h);
        }
    }
}

TEST(WindowFrames, OnlyAChangedFramePresents) {
    testsupport::TempDir dir{"window-frames"};
    EngineConfig c;
    c.headless = false;
    c.windowOnDummyVideo = true;
    c.folders.documents = c.folders.resource = c.folders.temporary = dir.path();
    Engine e(c);
    auto box = e.stage().newRect(EngineTest::rect(10, 10, 100, 60));
    e.advance(100);
    const uint64_t drawn = e.display.renders();
    EXPECT_GE(drawn, 1u);
    e.advance(1000);
    EXPECT_EQ(e.display.renders(), drawn);
    box->x += 1;
    box->x -= 1;
    e.advance(100);
    EXPECT_EQ(e.display.renders(), drawn);
    box->x += 1;
    e.advance(100);
    EXPECT_EQ(e.display.renders(), drawn + 1);
    EXPECT_EQ(e.display.identicalRenders(), 0u);
}

// The software window's present: the frame scaled onto the window surface, each window pixel
// from the same frame pixel whether the whole frame or a changed part is shown, at a window
// smaller and one larger than the frame, and letterboxed.
TEST(WindowFrames, AChangedPartIsShownAsTheWholeFrameWouldBe) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); // as the window backend does on the dummy driver
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Surface* content = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(content);
    auto paint = [&](Uint32 seed, const SDL_Rect& r) {
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                static_cast<Uint32*>(content->pixels)[y * content->pitch / 4 + x] =
                    0xFF000000u | ((Uint32(x) * 2654435761u + Uint32(y) * 40503u + seed) & 0xFFFFFF);
    };
    for (const SDL_Point size : {SDL_Point{450, 800}, SDL_Point{1000, 1300}, SDL_Point{301, 900}}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        SDL_Window* window = SDL_CreateWindow("present", 0, 0, size.x, size.y, 0);
        ASSERT_TRUE(window);
        paint(1, SDL_Rect{0, 0, 640, 1136});
        ASSERT_TRUE(presentContent(window, content));
        const std::vector<SDL_Rect> changed{{10, 20, 100, 50}, {333, 700, 61, 17}, {600, 1100, 40, 36}};
        for (const SDL_Rect& r : changed) paint(2, r);
        ASSERT_TRUE(presentContent(window, content, &changed));
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        ASSERT_TRUE(shown);
        std::vector<Uint32> inParts(static_cast<Uint32*>(shown->pixels),
                                    static_cast<Uint32*>(shown->pixels) + shown->h * shown->pitch / 4);
        ASSERT_TRUE(presentContent(window, content));
        shown = SDL_GetWindowSurface(window);
        const std::vector<Uint32> whole(static_cast<Uint32*>(shown->pixels),
                                        static_cast<Uint32*>(shown->pixels) + shown->h * shown->pitch / 4);
        EXPECT_TRUE(inParts == whole) << "the changed parts differ from the whole frame shown";
        // The whole frame: as large as fits, centred, every pixel from its nearest frame pixel.
        const double k = std::min(size.x / 640.0, size.y / 1136.0);
        const int w = int(std::lround(640 * k)), h = int(std::lround(1136 * k));
        const int x0 = (size.x - w) / 2, y0 = (size.y - h) / 2;
        int wrong = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                Uint32 want = 0;
                if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) {
                    const int cx = std::min(639, int((2L * (x - x0) + 1) * 640 / (2L * w)));
                    const int cy = std::min(1135, int((2L * (y - y0) + 1) * 1136 / (2L * h)));
                    want = static_cast<Uint32*>(content->pixels)[cy * content->pitch / 4 + cx] & 0xFFFFFF;
                }
                const Uint32 got = whole[static_cast<size_t>(y) * (shown->pitch / 4) + x] & 0xFFFFFF;
                if (got != want && wrong++ < 3) ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(wrong, 0);
        SDL_DestroyWindow(window);
    }
    SDL_FreeSurface(content);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Where OpenGL draws on the CPU the window takes SDL's software renderer; a GPU keeps OpenGL.
TEST(WindowRenderer, AnOpenGlOnTheCpuIsToldApart) {
    for (const char* cpu : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa X11 swrast"})
        EXPECT_TRUE(glDrawsOnCpu(cpu)) << cpu;
    for (const char* gpu :
         {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
          "NVIDIA GeForce GTX 1060/PCIe/SSE2", ""})
        EXPECT_FALSE(glDrawsOnCpu(gpu)) << gpu;
}

// The renderer setting forces the software renderer; on the dummy driver, with no OpenGL,
// "auto" takes it too.
TEST(WindowRenderer, TheSettingChoosesTheRenderer) {
    testsupport::TempDir dir{"window-renderer"};
    for (const char* setting : {"software", "auto"}) {
        SCOPED_TRACE(setting);
        EngineConfig c;
        c.headless = false;
        c.windowOnDummyVideo = true;
        c.renderer = setting;
        c.folders.documents = c.folders.resource = c.folders.temporary = dir.path();
        Engine e(c);
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(e.display.resources().renderer, &info), 0);
        EXPECT_TRUE(info.flags & SDL_RENDERER_SOFTWARE);
        e.stage().newRect(EngineTest::rect(10, 10, 100, 60));
        e.advance(100);
        EXPECT_GE(e.display.renders(), 1u);
    }
}

} // namespace
