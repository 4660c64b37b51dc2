// The texture cache's copies: baked copies read from the picture's one copy of its pixels, faded
// copies, and which baked copies stay when too many are kept.
#include "EngineTest.h"

#include "engine/display/DrawList.h"
#include "engine/display/Textures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

using enginetest::EngineTest;
using enginetest::Picture;
using namespace engine;

namespace {

// Every pixel different: red and green count x and y, alpha falls along the rows.
uint32_t patternPixel(int x, int y) {
    return uint32_t(255 - 7 * y) << 24 | uint32_t(x * 9) << 16 | uint32_t(y * 7) << 8 | 40;
}

struct TexturesTest : EngineTest {
    Textures& textures = e.display.resources().textures;

    std::string writePattern(const std::string& name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = patternPixel(x, y);
        std::string path = (dir / name).string();
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    }

    // The texture's pixels, row after row.
    static std::vector<uint32_t> pixelsOf(const Texture& t) {
        std::vector<uint32_t> out;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(t.sdl, nullptr, &pixels, &pitch) != 0) return out;
        for (int y = 0; y < t.h; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) + y * pitch);
            out.insert(out.end(), row, row + t.w);
        }
        SDL_UnlockTexture(t.sdl);
        return out;
    }
};

TEST_F(TexturesTest, APictureKeepsOneCopyThatBakedCopiesAreReadFrom) {
    const std::string path = writePattern("pattern.png", 12, 7);
    const Texture* base = textures.get(path);
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->readable);
    EXPECT_EQ(textures.pictureBytes(), 12u * 7u * 4u + std::filesystem::file_size(path)); // pixels once, and the file
    EXPECT_EQ(pixelsOf(*base)[3 * 12 + 5], patternPixel(5, 3));

    // A part at its own size, mirrored every way (an odd height keeps a middle row).
    struct Case {
        bool flipX, flipY;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        const Texture* b = textures.baked(BakeKey{base, 2, 1, 9, 5, 9, 5, c.flipX, c.flipY});
        ASSERT_TRUE(b);
        const auto got = pixelsOf(*b);
        ASSERT_EQ(got.size(), 45u);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const int sx = 2 + (c.flipX ? 8 - x : x), sy = 1 + (c.flipY ? 4 - y : y);
                ASSERT_EQ(got[y * 9 + x], patternPixel(sx, sy)) << x << "," << y;
            }
    }
    const Texture* twice = textures.baked(BakeKey{base, 0, 0, 12, 7, 24, 14, false, false});
    ASSERT_TRUE(twice);
    EXPECT_EQ(pixelsOf(*twice).size(), 24u * 14u);
    EXPECT_EQ(textures.bakedBytes(), (4u * 45u + 24u * 14u) * 4u);
    // Only asked for, never made.
    EXPECT_EQ(textures.baked(BakeKey{base, 0, 0, 12, 7, 30, 30, false, false}, false), nullptr);
    EXPECT_EQ(textures.bakedCount(), 5u);
}

TEST_F(TexturesTest, AFadedCopyMultipliesAlphaAsModulationRoundsIt) {
    const Texture* base = textures.get(writePattern("pattern.png", 12, 7));
    ASSERT_TRUE(base);
    for (uint8_t alpha : {uint8_t(1), uint8_t(128), uint8_t(254)}) {
        SCOPED_TRACE(int(alpha));
        const Texture* f = textures.faded(*base, SDL_Rect{3, 2, 6, 4}, alpha);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->w, 6);
        ASSERT_EQ(f->h, 4);
        const auto got = pixelsOf(*f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const uint32_t p = patternPixel(3 + x, 2 + y);
                ASSERT_EQ(got[y * 6 + x], (p & 0xFFFFFFu) | ((p >> 24) * alpha / 255) << 24) << x << "," << y;
            }
    }
    EXPECT_EQ(textures.faded(*base, SDL_Rect{8, 0, 6, 4}, 128), nullptr); // leaves the picture
}

TEST_F(TexturesTest, APictureDrawnOnlyThroughBakedCopiesGivesItsPixelsBackAndDecodesThemAgain) {
    const std::string path = writePattern("pattern.png", 12, 7);
    const Texture* served = textures.get(path);
    const Texture* drawn = textures.get(writePattern("other.png", 12, 7));
    ASSERT_TRUE(served && drawn);
    const BakeKey key{served, 0, 0, 12, 7, 6, 3, true, false};
    const Texture* copy = textures.baked(key);
    ASSERT_TRUE(copy);
    const auto copyPixels = pixelsOf(*copy);
    // Some seconds of frames: the copy is drawn, and the other picture as itself.
    for (int i = 0; i < 40000; ++i) {
        ASSERT_EQ(textures.baked(key, false), copy);
        if (i % 10 == 0) { ASSERT_TRUE(textures.use(*drawn)); }
    }
    EXPECT_EQ(served->sdl, nullptr);
    EXPECT_TRUE(drawn->sdl);
    EXPECT_EQ(textures.decodedCount(), 1u);
    EXPECT_EQ(pixelsOf(*copy), copyPixels); // the copy stays as it was
    EXPECT_EQ(textures.pictureBytes(),
              12u * 7u * 4u + std::filesystem::file_size(path) + std::filesystem::file_size(dir / "other.png"));

    // Drawn as itself again (the file is gone meanwhile: its bytes were kept).
    std::filesystem::remove(path);
    ASSERT_TRUE(textures.use(*served));
    const auto again = pixelsOf(*served);
    ASSERT_EQ(again.size(), 84u);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(again[y * 12 + x], patternPixel(x, y));
    EXPECT_EQ(textures.decodedCount(), 2u);
    // And baked from at a new size.
    EXPECT_TRUE(textures.baked(BakeKey{served, 0, 0, 12, 7, 24, 14, false, false}));
}

TEST_F(TexturesTest, TooManyBakedCopiesDropTheOnesAskedForLongestAgo) {
    const Texture* base = textures.get(writePattern("pattern.png", 12, 7));
    ASSERT_TRUE(base);
    auto key = [&](int w) { return BakeKey{base, 0, 0, 12, 7, w, 7, false, false}; };
    const Texture* kept = textures.baked(key(1));
    ASSERT_TRUE(kept);
    size_t most = 0;
    for (int w = 2; w <= 600; ++w) {
        ASSERT_TRUE(textures.baked(key(w)));
        ASSERT_EQ(textures.baked(key(1), false), kept); // asked for at every frame: it stays
        most = std::max(most, textures.bakedCount());
    }
    EXPECT_LT(most, 600u);                             // some went
    EXPECT_EQ(textures.baked(key(2), false), nullptr); // the oldest first
    EXPECT_TRUE(textures.baked(key(600), false));      // not the newest
}

TEST_F(TexturesTest, ANewSpriteOfAPictureDrawsFromTheCopyAnotherBakedOnItsFirstFrame) {
    const std::string path = writePattern("pattern.png", 12, 7);
    ImageDef d;
    d.path = path;
    auto first = stage.newImage(d);
    first->xScale = first->yScale = 5;
    first->x = 100;
    first->y = 100;
    const std::string shot = (dir / "shot.png").string();
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(e.screenshot(shot)); // steady: baked
    const size_t baked = textures.bakedCount();
    ASSERT_GE(baked, 1u);
    Picture steady(shot);

    first->removeSelf();
    auto second = stage.newImage(d);
    second->xScale = second->yScale = 5;
    second->x = 100;
    second->y = 100;
    ASSERT_TRUE(e.screenshot(shot));
    Picture now(shot);
    EXPECT_EQ(textures.bakedCount(), baked);
    for (int y = 60; y < 140; ++y)
        for (int x = 60; x < 140; ++x) {
            const Color a = steady.at(x, y), b = now.at(x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x << "," << y;
        }
}

TEST_F(TexturesTest, AFadeLooksLikeTheModulatedOneWithinTwoLevels) {
    // Half alpha over blue-grey, against the software renderer's modulated blend worked out:
    // alpha a * 128 / 255, then colour c * a / 255 + under * (255 - a) / 255.
    const Color under{90, 160, 210, 255};
    stage.newRect(rect(0, 0, 640, 400, under));
    ImageDef d;
    d.path = writePattern("pattern.png", 12, 7);
    d.left = 20;
    d.top = 30;
    auto image = stage.newImage(d);
    image->alpha = 0.5;
    const std::string shot = (dir / "shot.png").string();
    ASSERT_TRUE(e.screenshot(shot));
    Picture p(shot);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            const uint32_t px = patternPixel(x, y);
            const int a = int(px >> 24) * 128 / 255;
            auto blend = [a](int c, int u) { return c * a / 255 + (255 - a) * u / 255; };
            const Color got = p.at(20 + x, 30 + y);
            EXPECT_NEAR(got.r, blend(int(px >> 16) & 255, under.r), 2) << x << "," << y;
            EXPECT_NEAR(got.g, blend(int(px >> 8) & 255, under.g), 2) << x << "," << y;
            EXPECT_NEAR(got.b, blend(int(px) & 255, under.b), 2) << x << "," << y;
        }
}

TEST_F(TexturesTest, FadesOfOneFrameEachKeepTheirOwnAlphaAndAStillFadeIsNotDrawnAgain) {
    // The frame is drawn from its list after the whole walk: two fades of the same size may not
    // share one scratch texture.
    const Color under{90, 160, 210, 255};
    stage.newRect(rect(0, 0, 640, 400, under));
    ImageDef d;
    d.path = writePattern("pattern.png", 12, 7);
    const double alphas[] = {0.5, 0.25};
    for (int i = 0; i < 2; ++i) {
        d.left = 20 + 40 * i;
        d.top = 30;
        stage.newImage(d)->alpha = alphas[i];
    }
    const std::string shot = (dir / "shot.png").string();
    ASSERT_TRUE(e.screenshot(shot));
    Picture p(shot);
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint32_t px = patternPixel(x, y);
                const int a = int(px >> 24) * int(std::lround(alphas[i] * 255)) / 255;
                const int want = int(px >> 16 & 255) * a / 255 + (255 - a) * under.r / 255;
                ASSERT_NEAR(p.at(20 + 40 * i + x, 30 + y).r, want, 2) << i << ": " << x << "," << y;
            }
    // The fades hold still: the next frames' lists match the one drawn.
    e.display.drawIfChanged();
    EXPECT_FALSE(e.display.drawIfChanged());
    EXPECT_FALSE(e.display.drawIfChanged());
}

TEST_F(TexturesTest, CopiesDroppedWhileAFrameIsWalkedLiveUntilItIsDrawn) {
    // More sprites of distinct sizes than copies are kept: the third frame bakes them all, and
    // the copies dropped on the way are still in that frame's list, drawn after the walk (a
    // destroyed one draws nothing; SDL's own code is not watched by the sanitizers).
    ImageDef d;
    d.path = writePattern("pattern.png", 12, 7);
    d.left = d.top = 0;
    for (int i = 0; i < 420; ++i) {
        auto image = stage.newImage(d);
        image->xScale = 1 + i / 100.0;     // 12 to 62 pixels wide,
        image->yScale = 1 + (i % 9) * 0.3; // 7 to 23 high
        image->x = (i % 10) * 64;          // rows of ten
        image->y = (i / 10) * 9;
    }
    const std::string shot = (dir / "shot.png").string();
    for (int frame = 0; frame < 3; ++frame) e.display.render();
    EXPECT_GT(textures.bakedCount(), 100u);
    EXPECT_LT(textures.bakedCount(), 420u); // some went while the frame was walked
    ASSERT_TRUE(e.screenshot(shot));
    Picture p(shot);
    for (int i = 0; i < 420; ++i) {
        const int x = (i % 10) * 64, y = (i / 10) * 9; // the sprite's centre
        ASSERT_GT(p.litIn(std::max(0, x - 4), std::max(0, y - 2), x + 4, y + 3), 0) << "sprite " << i << " not drawn";
    }
}

} // namespace

// A baked copy knows the part of it that shows, so a sprite draws no transparent margin; with
// nothing showing, it draws nothing.
TEST_F(TexturesTest, ABakedCopyKnowsThePartThatShows) {
    auto write = [&](const std::string& name, bool anything) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0x00FFFFFFu); // white, wholly transparent
        if (anything) {
            SDL_Rect shown{5, 3, 8, 5};
            SDL_FillRect(s, &shown, 0x40102030u);
        }
        const std::string path = (dir / name).string();
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    };
    const Texture* base = textures.get(write("margins.png", true));
    ASSERT_TRUE(base);
    struct Case {
        bool flipX;
        int w, h;
        SDL_Rect box;
    } cases[] = {
        {false, 20, 10, {5, 3, 8, 5}}, // as it is
        {true, 20, 10, {7, 3, 8, 5}},  // mirrored: the margin on the right is now on the left
    };
    for (const Case& c : cases) {
        const Texture* b = textures.baked(BakeKey{base, 0, 0, 20, 10, c.w, c.h, c.flipX, false});
        ASSERT_TRUE(b);
        EXPECT_TRUE(SDL_RectEquals(&b->box, &c.box))
            << b->box.x << "," << b->box.y << " " << b->box.w << "x" << b->box.h;
    }
    const Texture* clear = textures.get(write("clear.png", false));
    ASSERT_TRUE(clear);
    const Texture* b = textures.baked(BakeKey{clear, 0, 0, 20, 10, 10, 5, false, false});
    ASSERT_TRUE(b);
    EXPECT_TRUE(SDL_RectEmpty(&b->box));
}

TEST_F(TexturesTest, AFadeBackWithinAWhileIsNeitherMadeNorFadedAgainAndOnlyThenGoes) {
    const Texture* base = textures.get(writePattern("pattern.png", 12, 7));
    ASSERT_TRUE(base);
    const size_t before = textures.bakedBytes();
    const SDL_Rect part{0, 0, 12, 7};
    textures.beginFrame();
    const Texture* first = textures.faded(*base, part, 100);
    ASSERT_TRUE(first);
    SDL_Texture* const made = first->sdl;
    const uintptr_t stamp = textureStamp(made);
    textures.beginFrame();
    textures.beginFrame(); // a frame without it (a cat's tool gone for a moment)
    const Texture* again = textures.faded(*base, part, 100);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sdl, made);
    EXPECT_EQ(textureStamp(again->sdl), stamp); // the same pixels, not faded again
    EXPECT_EQ(textures.bakedBytes(), before + 12u * 7u * 4u);
    // The frame that drew it, then kScratchIdleFrames without it: kept; one more: gone.
    for (int frame = 0; frame <= Textures::kScratchIdleFrames; ++frame) textures.beginFrame();
    EXPECT_EQ(textures.bakedBytes(), before + 12u * 7u * 4u);
    textures.beginFrame();
    EXPECT_EQ(textures.bakedBytes(), before);

    // A faded plate or page is kept no longer than the list of the frame that drew it.
    const Texture* page = textures.get(writePattern("page.png", 640, 420));
    ASSERT_TRUE(page);
    ASSERT_GT(size_t(640 * 420 * 4), Textures::kScratchKeepBytes);
    ASSERT_TRUE(textures.faded(*page, SDL_Rect{0, 0, 640, 420}, 100));
    textures.beginFrame();
    EXPECT_EQ(textures.bakedBytes(), before + 640u * 420u * 4u);
    textures.beginFrame();
    EXPECT_EQ(textures.bakedBytes(), before);
}
