/*
 * Draws pictures into SDL surfaces in memory and returns them as encoded bytes. Both public
 * functions follow the same path: make a surface, fill the background, add shapes built from disc,
 * and hand the pixels to encode. An empty string stands for failure of the surface or the encoder.
 * Missing words do not count as failure: the invitation is still returned without them.
 */
#include "tools/game-server/Picture.h"

#include "engine/display/Fonts.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace gameserver {

namespace {

struct Rgb {
    Uint8 r, g, b;
};

// Fills the circle row by row, each row as wide as the chord at the pixel's middle. With radius 10
// and cy 50, row 50 has dy 0.5 and half 9.98, so it is 19 pixels wide. Rows are clamped to the
// surface here; SDL_FillRect clips the sides.
void disc(SDL_Surface* s, double cx, double cy, double radius, Rgb c) {
    Uint32 px = SDL_MapRGB(s->format, c.r, c.g, c.b);
    int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(s->h - 1, static_cast<int>(cy + radius));
    for (int y = y0; y <= y1; ++y) {
        double dy = y + 0.5 - cy;
        // The last row can lie outside the circle (row 60 above has dy 10.5); without the max,
        // sqrt would get a negative number and give NaN.
        double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        SDL_Rect row{static_cast<int>(cx - half), y, static_cast<int>(2 * half), 1};
        SDL_FillRect(s, &row, px);
    }
}

// A rectangle with round corners of radius r.
void roundRect(SDL_Surface* s, SDL_Rect r, int radius, Rgb c) {
    // Two crossing bars leave only the corner squares open, and a disc rounds each. The review
    // button {30, 330, 540, 120} with radius 24 gives bars {30, 354, 540, 72} and {54, 330, 492,
    // 120}. The radius must not exceed half of either side, or a bar gets a negative size.
    SDL_Rect across{r.x, r.y + radius, r.w, r.h - 2 * radius}, down{r.x + radius, r.y, r.w - 2 * radius, r.h};
    Uint32 px = SDL_MapRGB(s->format, c.r, c.g, c.b);
    SDL_FillRect(s, &across, px);
    SDL_FillRect(s, &down, px);
    for (int cx : {r.x + radius, r.x + r.w - radius})
        for (int cy : {r.y + radius, r.y + r.h - radius}) disc(s, cx, cy, radius, c);
}

// One line of text centred on x at top y; false when no Japanese font could be had.
bool text(SDL_Surface* s, engine::Fonts& fonts, const char* utf8, double size, int x, int y, Rgb c) {
    TTF_Font* font = fonts.get("", size, true);
    if (!font) return false;
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, utf8, SDL_Color{c.r, c.g, c.b, 255});
    if (!line) return false;
    SDL_Rect at{x - line->w / 2, y, line->w, line->h};
    SDL_BlitSurface(line, nullptr, s, &at);
    SDL_FreeSurface(line);
    return true;
}

std::string encode(SDL_Surface* s, PictureFormat format) {
    // Encoded into memory: a buffer larger than any encoding of these pixels can be.
    std::vector<char> buf(static_cast<size_t>(s->w) * s->h * 3 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    if (!rw) return {};
    // The 0 keeps the stream open after saving, because its position, read next, is the length of
    // the encoded data.
    int rc = format == PictureFormat::Jpeg ? IMG_SaveJPG_RW(s, rw, 0, 85) : IMG_SavePNG_RW(s, rw, 0);
    Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    if (rc != 0 || size <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(size));
}

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// The surface may be null, so callers test it before drawing; otherwise it is freed when the
// pointer goes out of scope.
Surface surface(int width, int height) {
    return {SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface};
}

} // namespace

std::string drawReviewInvitation() {
    Surface s = surface(kReviewWidth, kReviewHeight);
    if (!s) return {};
    const Rgb cream{255, 246, 232}, brown{110, 70, 40}, orange{240, 130, 50}, white{255, 255, 255};
    // The whole surface gets the frame colour; the cream panel, set in by 8 pixels, leaves it
    // showing as a border.
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, 214, 128, 74));
    roundRect(s.get(), {8, 8, kReviewWidth - 16, kReviewHeight - 16}, 28, cream);
    // A small paw over the words.
    const double cx = kReviewWidth / 2.0, u = 9;
    disc(s.get(), cx, 74, 2.2 * u, orange);
    for (auto [dx, dy] : {std::pair{-2.6, -2.4}, {-0.9, -3.5}, {0.9, -3.5}, {2.6, -2.4}})
        disc(s.get(), cx + dx * u, 74 + dy * u, u, orange);
    engine::Fonts fonts;
    const int mid = kReviewWidth / 2;
    // The chain stops at the first line that fails, and the button's label is then skipped as
    // well.
    bool drawn = text(s.get(), fonts, "いつもあそんでくれてありがとう！", 34, mid, 120, brown) &&
                 text(s.get(), fonts, "レビューを書いてくれたら", 30, mid, 190, brown) &&
                 text(s.get(), fonts, "フィーバー鈴をプレゼント！", 30, mid, 236, orange);
    // The button lies where the prompt's invisible review area does.
    roundRect(s.get(), kReviewButton, 24, orange);
    drawn = drawn && text(s.get(), fonts, "レビューする", 40, mid, kReviewButton.y + kReviewButton.h / 2 - 22, white);
    if (!drawn) std::fprintf(stderr, "game-server: the review picture has no words (no Japanese font)\n");
    return encode(s.get(), PictureFormat::Jpeg);
}

std::string drawPicture(int width, int height, unsigned seed, PictureFormat format) {
    Surface s = surface(width, height);
    if (!s) return {};
    static const Rgb backs[] = {{255, 236, 214}, {224, 242, 255}, {232, 255, 226}, {255, 226, 240}};
    static const Rgb paws[] = {{214, 128, 74}, {96, 120, 180}, {90, 160, 96}, {200, 90, 140}};
    // Backgrounds change with each seed and paws with every fourth, giving 16 pairs: seed 6 takes
    // back 2 and paw 1.
    Rgb back = backs[seed % 4], paw = paws[(seed / 4) % 4];
    // A soft vertical fade behind a paw print.
    for (int y = 0; y < height; ++y) {
        double t = static_cast<double>(y) / height;
        SDL_Rect row{0, y, width, 1};
        SDL_FillRect(s.get(), &row,
                     SDL_MapRGB(s->format, static_cast<Uint8>(back.r * (1 - 0.15 * t)),
                                static_cast<Uint8>(back.g * (1 - 0.15 * t)),
                                static_cast<Uint8>(back.b * (1 - 0.1 * t))));
    }
    // Sizes scale with the shorter side. At 200 by 200, u is 20 and the pad's centre (100, 120),
    // one unit below the middle to make room for the toes, which reach up to y 30.
    double u = std::min(width, height) / 10.0;
    double cx = width / 2.0, cy = height / 2.0 + u;
    disc(s.get(), cx, cy, 2.2 * u, paw);
    disc(s.get(), cx - 2.6 * u, cy - 2.4 * u, 1.0 * u, paw);
    disc(s.get(), cx - 0.9 * u, cy - 3.5 * u, 1.0 * u, paw);
    disc(s.get(), cx + 0.9 * u, cy - 3.5 * u, 1.0 * u, paw);
    disc(s.get(), cx + 2.6 * u, cy - 2.4 * u, 1.0 * u, paw);

    return encode(s.get(), format);
}

} // namespace gameserver
