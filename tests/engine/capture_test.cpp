// Pictures of display objects and alpha masks, read back pixel by pixel: a group saved as a
// JPEG at its own size, inside its folder only; a mask that hides, shows and lets part through,
// and follows the group when it moves.
#include "engine/display/Capture.h"
#include "engine/display/Mask.h"

#include "EngineTest.h"

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

namespace {

using enginetest::EngineTest;

struct Pixel {
    int r, g, b, a;
};

Pixel at(SDL_Surface* s, int x, int y) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    const uint32_t p = static_cast<const uint32_t*>(argb->pixels)[y * (argb->pitch / 4) + x];
    SDL_FreeSurface(argb);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), int(p >> 24)};
}

// JPEG is lossy: a colour within a few steps counts.
void expectNear(Pixel p, engine::Color c, int slack = 12) {
    EXPECT_LE(std::abs(p.r - c.r), slack) << p.r;
    EXPECT_LE(std::abs(p.g - c.g), slack) << p.g;
    EXPECT_LE(std::abs(p.b - c.b), slack) << p.b;
}

TEST_F(EngineTest, AGroupSavesAsAJpegOfItsOwnSize) {
    auto g = stage.newGroup();
    g->newRect(rect(100, 500, 80, 40, {230, 40, 40, 255}));
    g->newRect(rect(180, 500, 80, 40, {40, 40, 230, 255}));
    g->newRect(rect(100, 540, 40, 20, {255, 255, 255, 128})); // half see-through, over the black
    ASSERT_TRUE(engine::saveJpeg(e.display, *g, dir.path(), "shot.jpg", {.quality = 95}));

    SDL_Surface* s = IMG_Load((dir / "shot.jpg").string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 160);
    EXPECT_EQ(s->h, 60);
    expectNear(at(s, 20, 20), {230, 40, 40});
    expectNear(at(s, 140, 20), {40, 40, 230});
    expectNear(at(s, 150, 50), {0, 0, 0}); // nothing drawn there: the background
    expectNear(at(s, 20, 50), {128, 128, 128}, 16);
    SDL_FreeSurface(s);

    EXPECT_FALSE(engine::saveJpeg(e.display, *g, dir.path(), "../out.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "out.jpg"));
    auto empty = stage.newGroup();
    EXPECT_FALSE(engine::saveJpeg(e.display, *empty, dir.path(), "empty.jpg")) << "nothing to draw";
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.jpg"));
}

TEST_F(EngineTest, AMaskShowsWhiteHidesBlackAndLetsGreyThroughInPart) {
    // A 90 x 20 mask: white, grey and black thirds, left to right.
    SDL_Surface* m = SDL_CreateRGBSurfaceWithFormat(0, 90, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect third{0, 0, 30, 20};
    SDL_FillRect(m, &third, SDL_MapRGBA(m->format, 255, 255, 255, 255));
    third.x = 30;
    SDL_FillRect(m, &third, SDL_MapRGBA(m->format, 128, 128, 128, 255));
    third.x = 60;
    SDL_FillRect(m, &third, SDL_MapRGBA(m->format, 0, 0, 0, 255));
    auto mask = engine::Mask::fromSurface(m);
    SDL_FreeSurface(m);
    ASSERT_NE(mask, nullptr);

    stage.newRect(rect(0, 0, 640, 400, {0, 0, 255, 255})); // blue beneath
    auto g = stage.newGroup();
    g->newRect(rect(0, 0, 200, 100, {255, 0, 0, 255}));
    g->setMask(mask, 100, 50); // its centre on the rectangle's centre: x 55 to 145, y 40 to 60
    g->x = 100;
    g->y = 100; // the group's origin moves; the mask goes with it

    auto shot = engine::capture(e.display, *stage.child(0)->parent());
    ASSERT_NE(shot, nullptr);
    SDL_Surface* s = shot.get();
    expectNear(at(s, 100 + 70, 100 + 50), {255, 0, 0}, 2);    // white: shown
    expectNear(at(s, 100 + 100, 100 + 50), {128, 0, 127}, 4); // grey: half
    expectNear(at(s, 100 + 130, 100 + 50), {0, 0, 255}, 2);   // black: hidden
    expectNear(at(s, 100 + 20, 100 + 50), {0, 0, 255}, 2);    // outside the mask
    expectNear(at(s, 100 + 70, 100 + 30), {0, 0, 255}, 2);

    g->setMask(nullptr);
    shot = engine::capture(e.display, *stage.child(0)->parent());
    expectNear(at(shot.get(), 100 + 130, 100 + 50), {255, 0, 0}, 2); // without the mask it all shows
}

TEST_F(EngineTest, AMaskFileThatIsNoPictureIsRefused) {
    std::FILE* f = std::fopen((dir / "mask.png").string().c_str(), "w");
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_EQ(engine::Mask::load(dir / "mask.png"), nullptr);
    EXPECT_EQ(engine::Mask::load(dir / "missing.png"), nullptr);
    writePng("white.png", 4, 4, {255, 255, 255, 255});
    auto ok = engine::Mask::load(dir / "white.png");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->at(1, 1), 255);
    EXPECT_EQ(ok->at(4, 1), 0) << "outside the picture hides";
}

} // namespace
