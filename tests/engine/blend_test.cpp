// Our own blend of a picture onto the canvas must paint exactly what SDL's blitter paints, or
// the window and the screenshots would drift apart from a whole redraw.
#include "engine/display/Blend.h"
#include "engine/display/DrawList.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace engine;

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr surface(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
}

Uint32& at(SDL_Surface* s, int x, int y) { return static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x]; }

std::vector<Uint32> pixels(const SDL_Surface* s) {
    std::vector<Uint32> out;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) out.push_back(at(const_cast<SDL_Surface*>(s), x, y));
    return out;
}

} // namespace

// Every source alpha and channel value over every destination value, in each channel.
TEST(Blend, PaintsWhatSdlPaintsForEveryAlphaAndValue) {
    if (!sdlBlendsSo()) GTEST_SKIP() << "this SDL blends otherwise: the game draws every blend through SDL";
    // A row per (alpha, source value), a column per destination value; the channels get
    // different mixes of both so that each meets every value.
    auto src = surface(256, 256 * 256), theirs = surface(256, 256 * 256);
    ASSERT_TRUE(src && theirs);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            for (int d = 0; d < 256; ++d) {
                const int y = a * 256 + v;
                at(src.get(), d, y) =
                    Uint32(a) << 24 | Uint32(v) << 16 | Uint32((v * 7 + d) & 255) << 8 | Uint32(255 - v);
                at(theirs.get(), d, y) =
                    Uint32((d * 3 + 1) & 255) << 24 | Uint32(d) << 16 | Uint32((d * 11) & 255) << 8 | Uint32(d ^ v);
            }
    auto ours = surface(256, 256 * 256); // the same destination, for our blend
    ASSERT_TRUE(ours);
    SDL_SetSurfaceBlendMode(theirs.get(), SDL_BLENDMODE_NONE);
    ASSERT_EQ(SDL_BlitSurface(theirs.get(), nullptr, ours.get(), nullptr), 0);
    ASSERT_EQ(SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND), 0);
    ASSERT_EQ(SDL_BlitSurface(src.get(), nullptr, theirs.get(), nullptr), 0);
    for (int y = 0; y < ours->h; ++y) blendRow(&at(src.get(), 0, y), &at(ours.get(), 0, y), ours->w);
    size_t differ = 0;
    for (int y = 0; y < ours->h; ++y)
        for (int x = 0; x < ours->w; ++x)
            if (at(ours.get(), x, y) != at(theirs.get(), x, y) && differ++ < 5)
                ADD_FAILURE() << "alpha " << y / 256 << " value " << y % 256 << " over " << x << ": " << std::hex
                              << at(ours.get(), x, y) << " instead of " << at(theirs.get(), x, y);
    EXPECT_EQ(differ, 0u);
}

// Placed and clipped as SDL places and clips a blit: partly off each edge, inside a clip,
// outside it, and rows of every length the eight-pixel steps leave a tail of.
TEST(Blend, IsPlacedAndClippedAsSdlDoes) {
    if (!sdlBlendsSo()) GTEST_SKIP() << "this SDL blends otherwise: the game draws every blend through SDL";
    auto picture = surface(37, 23);
    ASSERT_TRUE(picture);
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x)
            at(picture.get(), x, y) =
                Uint32((x * 29 + y * 13) % 256) << 24 | Uint32(x * 7) << 16 | Uint32(y * 11) << 8 | 0x40;
    SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_BLEND);
    struct Case {
        SDL_Rect from;
        int x, y;
        SDL_Rect clip;
    } cases[] = {
        {{0, 0, 37, 23}, 10, 10, {0, 0, 100, 80}},   // whole, inside
        {{0, 0, 37, 23}, -5, -7, {0, 0, 100, 80}},   // off the top left
        {{0, 0, 37, 23}, 80, 70, {0, 0, 100, 80}},   // off the bottom right
        {{3, 2, 20, 15}, 40, 30, {0, 0, 100, 80}},   // a part of the picture
        {{0, 0, 37, 23}, 20, 20, {30, 25, 9, 5}},    // cut by a clip
        {{0, 0, 37, 23}, 20, 20, {70, 60, 10, 10}},  // wholly outside the clip
        {{0, 0, 37, 23}, 200, 20, {0, 0, 100, 80}},  // wholly off the surface
        {{1, 1, 9, 3}, 13, 50, {-20, -20, 300, 300}} // a clip reaching past the surface
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int w = 1; w <= 17; ++w) all.push_back({{3, 5, w, 2}, 50, 40, {0, 0, 100, 80}}); // every tail length
    for (const Case& c : all) {
        auto ours = surface(100, 80), theirs = surface(100, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) at(ours.get(), x, y) = at(theirs.get(), x, y) = 0x80000000u | Uint32(x * y);
        blendOnto(picture->pixels, picture->pitch, c.from, ours.get(), c.x, c.y, c.clip);
        SDL_SetClipRect(theirs.get(), &c.clip);
        SDL_Rect from = c.from, to{c.x, c.y, c.from.w, c.from.h};
        ASSERT_EQ(SDL_BlitSurface(picture.get(), &from, theirs.get(), &to), 0);
        EXPECT_TRUE(pixels(ours.get()) == pixels(theirs.get())) << "at " << c.x << ", " << c.y;
    }
}

// A fade blended as it goes paints what the picture's faded copy, blended by SDL, paints: for
// every source alpha, fades from the faintest to the nearly whole, rows longer than the piece
// faded at a time, placed partly off the surface and cut by a clip.
TEST(Blend, AFadedBlendPaintsWhatItsFadedCopyBlendedPaints) {
    if (!sdlBlendsSo()) GTEST_SKIP() << "this SDL blends otherwise: the game draws every blend through SDL";
    constexpr int w = 600, h = 256;
    auto picture = surface(w, h);
    ASSERT_TRUE(picture);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(picture.get(), x, y) = Uint32((x + y) % 256) << 24 | Uint32(x * 7 + y) % 256 << 16 |
                                      Uint32(y * 3) % 256 << 8 | Uint32(255 - x % 256);
    const SDL_Rect clip{5, 3, 590, 240};
    for (int fade : {1, 2, 77, 128, 200, 254}) {
        SCOPED_TRACE(fade);
        auto copy = surface(w, h), ours = surface(w, h), theirs = surface(w, h);
        ASSERT_TRUE(copy && ours && theirs);
        for (int y = 0; y < h; ++y) {
            fadeRow(&at(picture.get(), 0, y), &at(copy.get(), 0, y), w, Uint8(fade));
            for (int x = 0; x < w; ++x) {
                const Uint32 p = at(picture.get(), x, y);
                ASSERT_EQ(at(copy.get(), x, y) >> 24, (p >> 24) * Uint32(fade) / 255) << x << "," << y;
                at(ours.get(), x, y) = at(theirs.get(), x, y) = Uint32(x * y) | 0x80000000u;
            }
        }
        blendFadedOnto(picture->pixels, picture->pitch, SDL_Rect{0, 0, w, h}, ours.get(), -3, 4, clip, Uint8(fade));
        SDL_SetSurfaceBlendMode(copy.get(), SDL_BLENDMODE_BLEND);
        SDL_SetClipRect(theirs.get(), &clip);
        SDL_Rect to{-3, 4, w, h};
        ASSERT_EQ(SDL_BlitSurface(copy.get(), nullptr, theirs.get(), &to), 0);
        EXPECT_TRUE(pixels(ours.get()) == pixels(theirs.get()));
    }
}

namespace {

// A software renderer on a surface of its own, and streaming pictures made in it.
struct Canvas {
    SurfacePtr surface = ::surface(120, 90);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    std::vector<SDL_Texture*> pictures;
    ~Canvas() {
        for (SDL_Texture* t : pictures) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer);
    }
    // w x h pixels; alpha from the pattern, or 255 everywhere for an opaque one.
    SDL_Texture* picture(int w, int h, bool opaque, Uint32 seed) {
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        std::vector<Uint32> px(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Uint32 a = opaque ? 255 : Uint32((x * 37 + y * 11 + seed) % 256);
                px[static_cast<size_t>(y) * w + x] =
                    a << 24 | Uint32((x * 5 + seed) & 255) << 16 | Uint32((y * 9) & 255) << 8 | (seed & 255);
            }
        SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
        pictures.push_back(t);
        return t;
    }
    void fill(Uint32 v) { SDL_FillRect(surface.get(), nullptr, v); }
};

// A frame drawn in a canvas's pictures: a cover over most of the screen at a corner between
// pixels, blends at corners between pixels (also left of and above the screen), a copy cut by
// a clip, and an opaque copy near the end with a blend over it.
engine::DrawList frame(Canvas& c) {
    SDL_Texture* ground = c.picture(110, 80, true, 3);
    SDL_Texture* sprite = c.picture(23, 17, false, 101);
    SDL_Texture* tile = c.picture(30, 20, true, 57);
    engine::DrawList list;
    list.clip(nullptr);
    list.clearScreen({20, 40, 60, 255});
    const SDL_Color plain{255, 255, 255, 255};
    auto copy = [&](SDL_Texture* t, int w, int h, float x, float y, bool blend) {
        list.copy(t, SDL_Rect{0, 0, w, h}, SDL_FRect{x, y, float(w), float(h)}, SDL_FLIP_NONE, plain, blend);
    };
    copy(ground, 110, 80, 4.6f, 5.4f, false);
    copy(sprite, 23, 17, 12.7f, 30.2f, true);
    copy(sprite, 23, 17, -3.5f, -6.9f, true);
    copy(sprite, 23, 17, 100.5f, 80.99f, true);
    const SDL_Rect cut{50, 10, 30, 25};
    list.clip(&cut);
    copy(sprite, 23, 17, 45.3f, 20.8f, true);
    copy(tile, 30, 20, 60.2f, 5.7f, false);
    list.clip(nullptr);
    copy(tile, 30, 20, 70.9f, 60.1f, false);
    copy(sprite, 23, 17, 75.5f, 62.5f, true);
    return list;
}

std::vector<Uint32> part(SDL_Surface* s, const SDL_Rect& r) {
    std::vector<Uint32> out;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) out.push_back(at(s, x, y));
    return out;
}

} // namespace

// The draws the game does itself (blends and copies at corners between pixels, straight into
// the canvas) and the areas it redraws alone (starting at a copy that hides the whole area)
// paint what SDL paints drawing the whole frame.
TEST(Blend, AFrameDrawnIntoTheCanvasAndInPartsIsWhatSdlDraws) {
    if (!sdlBlendsSo()) GTEST_SKIP() << "this SDL blends otherwise: the game draws every blend through SDL";
    Canvas theirs, ours;
    ASSERT_TRUE(theirs.renderer && ours.renderer);
    const engine::DrawList theirList = frame(theirs), ourList = frame(ours);
    theirs.fill(0xFF123456);
    theirList.replay(theirs.renderer);
    SDL_RenderFlush(theirs.renderer);
    ours.fill(0xFF654321);
    ourList.replay(ours.renderer, ours.surface.get());
    SDL_RenderFlush(ours.renderer);
    EXPECT_TRUE(pixels(ours.surface.get()) == pixels(theirs.surface.get())) << "the whole frame";
    const SDL_Rect areas[] = {
        {20, 20, 40, 30},  // under the cover
        {0, 0, 30, 30},    // past its top left corner: the clear shows there
        {55, 12, 20, 15},  // in the clip, under the cover
        {72, 61, 25, 18},  // under the last opaque copy and the blend over it
        {100, 70, 20, 20}, // the cover's corner, the screen's edge
        {4, 5, 110, 80},   // the cover's own corner cut to a whole pixel
        {14, 32, 8, 8},    // inside a blend, which hides nothing
    };
    for (const SDL_Rect& area : areas) {
        ours.fill(0xFFABCDEF); // what was there before must not show
        ourList.replay(ours.renderer, area, ours.surface.get());
        SDL_RenderFlush(ours.renderer);
        EXPECT_TRUE(part(ours.surface.get(), area) == part(theirs.surface.get(), area))
            << "area " << area.x << "," << area.y << " " << area.w << "x" << area.h;
    }
}

// A row shown larger or smaller takes each pixel from the column asked for, at every scale the
// window may have (under half the frame's size too) and at every start and length.
TEST(Blend, AScaledRowTakesEachPixelFromItsColumn) {
    constexpr int srcW = 640;
    std::vector<Uint32> src(srcW);
    for (int x = 0; x < srcW; ++x) src[static_cast<size_t>(x)] = 0x01000193u * Uint32(x + 1) ^ 0xA5A5A5A5u;
    for (int shown : {100, 299, 450, 639, 640, 641, 900, 1333}) {
        std::vector<int> cols(static_cast<size_t>(shown));
        for (int i = 0; i < shown; ++i)
            cols[static_cast<size_t>(i)] = std::min(srcW - 1, int((2L * i + 1) * srcW / (2L * shown)));
        for (int from : {0, 1, 7, shown / 2, shown - 9})
            for (int n : {1, 8, 9, 17, shown - from}) {
                if (from < 0 || n <= 0 || from + n > shown) continue;
                std::vector<Uint32> dst(static_cast<size_t>(n) + 2, 0xDEADBEEF);
                scaleRow(src.data(), srcW, cols.data() + from, dst.data() + 1, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(dst[static_cast<size_t>(i) + 1],
                              src[static_cast<size_t>(cols[static_cast<size_t>(from + i)])])
                        << shown << " wide, from " << from << ", pixel " << i;
                EXPECT_EQ(dst.front(), 0xDEADBEEF);
                EXPECT_EQ(dst.back(), 0xDEADBEEF) << "written past the row: " << shown << " " << from << " " << n;
            }
    }
}
