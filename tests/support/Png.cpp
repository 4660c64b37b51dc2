/*
 * Writes one-colour PNG files and reads a renderer's pixels back, both through SDL in ARGB8888.
 */
#include "support/Png.h"

#include <SDL.h>
#include <SDL_image.h>

namespace testsupport {

void writePng(const std::filesystem::path& path, int w, int h, Rgba colour) {
    std::filesystem::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, colour.r, colour.g, colour.b, colour.a));
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

std::vector<uint32_t> screenPixels(SDL_Renderer* r) {
    SDL_RenderFlush(r);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    // The pitch is w * 4 bytes with no padding, so pixel (x, y) is px[y * w + x]; at width 100,
    // (3, 2) is px[203].
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
}

} // namespace testsupport
