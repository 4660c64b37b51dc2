#include "engine/display/Capture.h"

#include "engine/Files.h"
#include "engine/display/Display.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

SurfacePtr capture(Display& display, DisplayObject& object, const CaptureDef& def) {
    if (object.removed()) return nullptr;
    const Bounds b = object.contentBounds();
    const int w = static_cast<int>(std::ceil(b.width())), h = static_cast<int>(std::ceil(b.height()));
    if (w <= 0 || h <= 0 || w > def.maxPixels || h > def.maxPixels) return nullptr;
    SDL_Renderer* r = display.renderer().sdl();
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return nullptr;
    SDL_Texture* before = SDL_GetRenderTarget(r);
    SurfacePtr out;
    if (SDL_SetRenderTarget(r, target) == 0) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, def.background.r, def.background.g, def.background.b, def.background.a);
        SDL_RenderSetClipRect(r, nullptr);
        SDL_RenderClear(r);
        // The object's place on screen, moved so its bounds start at the picture's corner.
        Transform shift;
        shift.tx = -b.xMin;
        shift.ty = -b.yMin;
        const Transform parent = object.parent() ? object.parent()->worldTransform() : Transform{};
        object.draw(display.renderer(), shift * parent, 1);
        out.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (out && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0)
            out.reset();
    }
    SDL_SetRenderTarget(r, before);
    SDL_DestroyTexture(target);
    display.recheck(); // the draw marked the object as drawn; the screen has not seen it
    return out;
}

bool saveJpeg(Display& display, DisplayObject& object, const std::filesystem::path& root, const std::string& relative,
              const JpegDef& def) {
    if (!files::resolve(root, relative)) return false;
    SurfacePtr s =
        capture(display, object, {.background = {def.background.r, def.background.g, def.background.b, 255}});
    if (!s) return false;
    // Encoded in memory first, so the file is written whole or not at all. A JPEG is far smaller
    // than its pixels; the header and tables fit in the spare.
    std::vector<char> buffer(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4 + 65536);
    SDL_RWops* mem = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!mem) return false;
    const bool encoded = IMG_SaveJPG_RW(s.get(), mem, 0, std::clamp(def.quality, 1, 100)) == 0;
    const Sint64 size = SDL_RWtell(mem);
    SDL_RWclose(mem);
    if (!encoded || size <= 0) return false;
    return files::write(root, relative, std::string(buffer.data(), static_cast<size_t>(size))) ==
           files::WriteResult::Written;
}

} // namespace engine
