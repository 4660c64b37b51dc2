/*
 * Paints a paw print on a fading background in an SDL surface, then encodes the pixels into a
 * memory buffer and returns them as a string. Positions and radii are multiples of a tenth of the
 * shorter side, so the print scales with the picture.
 */
#include "tools/game-server/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <memory>
#include <vector>

namespace gameserver {

namespace {

struct Rgb {
    Uint8 r, g, b;
};

// Fills the disc row by row: dy is the distance from the row's middle to cy, and half the chord
// there. Rows are clamped to the surface here, while SDL_FillRect clips the sides.
void disc(SDL_Surface* s, double cx, double cy, double radius, Rgb c) {
    Uint32 px = SDL_MapRGB(s->format, c.r, c.g, c.b);
    int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(s->h - 1, static_cast<int>(cy + radius));
    for (int y = y0; y <= y1; ++y) {
        double dy = y + 0.5 - cy;
        double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        SDL_Rect row{static_cast<int>(cx - half), y, static_cast<int>(2 * half), 1};
        SDL_FillRect(s, &row, px);
    }
}

} // namespace

std::string drawPicture(int width, int height, unsigned seed, PictureFormat format) {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
    if (!s) return {};
    static const Rgb backs[] = {{255, 236, 214}, {224, 242, 255}, {232, 255, 226}, {255, 226, 240}};
    static const Rgb paws[] = {{214, 128, 74}, {96, 120, 180}, {90, 160, 96}, {200, 90, 140}};
    // Sixteen colour pairs: seed 6 takes back 2 (6 % 4) and paw 1 (6 / 4).
    Rgb back = backs[seed % 4], paw = paws[(seed / 4) % 4];
    // A soft vertical fade behind a paw print.
    for (int y = 0; y < height; ++y) {
        double t = static_cast<double>(y) / height;
        SDL_Rect row{0, y, width, 1};
        SDL_FillRect(s.get(), &row,
                     SDL_MapRGB(s->format, static_cast<Uint8>(back.r * (1 - 0.15 * t)),
                                static_cast<Uint8>(back.g * (1 - 0.15 * t)), static_cast<Uint8>(back.b * (1 - 0.1 * t))));
    }
    // At 200 x 200, u is 20: the pad has radius 44 around (100, 120), the outer toes sit at y 72
    // and the inner ones at y 50.
    double u = std::min(width, height) / 10.0;
    double cx = width / 2.0, cy = height / 2.0 + u;
    disc(s.get(), cx, cy, 2.2 * u, paw);
    disc(s.get(), cx - 2.6 * u, cy - 2.4 * u, 1.0 * u, paw);
    disc(s.get(), cx - 0.9 * u, cy - 3.5 * u, 1.0 * u, paw);
    disc(s.get(), cx + 0.9 * u, cy - 3.5 * u, 1.0 * u, paw);
    disc(s.get(), cx + 2.6 * u, cy - 2.4 * u, 1.0 * u, paw);

    // Encoded into memory: a buffer larger than any encoding of these pixels can be.
    std::vector<char> buf(static_cast<size_t>(width) * height * 3 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    if (!rw) return {};
    int rc = format == PictureFormat::Jpeg ? IMG_SaveJPG_RW(s.get(), rw, 0, 85) : IMG_SavePNG_RW(s.get(), rw, 0);
    // Read before the close, as the stream's position is the encoded length; the 0 given to the
    // savers keeps rw open until then.
    Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    if (rc != 0 || size <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(size));
}

} // namespace gameserver
