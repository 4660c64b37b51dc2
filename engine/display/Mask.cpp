/*
 * Turns pictures into tables of brightness levels and draws groups through them. A masked group's
 * children are rendered into a texture, read back to a surface, scaled in alpha by the table on
 * the CPU, uploaded to a second texture and handed to the renderer as one picture. The buffers for
 * this stay with the group between draws and are rebuilt when its pixel size or the renderer
 * changes.
 */
#include "engine/display/Mask.h"

#include "engine/display/Group.h"
#include "engine/display/Renderer.h"
#include "engine/display/Resources.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<const Mask> Mask::load(const std::filesystem::path& file) {
    SDL_Surface* s = IMG_Load(file.string().c_str());
    if (!s) return nullptr;
    auto mask = fromSurface(s);
    SDL_FreeSurface(s);
    return mask;
}

// Works on a converted copy, so the surface passed in stays the caller's to free.
std::shared_ptr<const Mask> Mask::fromSurface(SDL_Surface* surface) {
    if (!surface || surface->w <= 0 || surface->h <= 0 || surface->w > maxSide || surface->h > maxSide) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    auto mask = std::make_shared<Mask>();
    mask->w_ = argb->w;
    mask->h_ = argb->h;
    mask->level_.resize(static_cast<size_t>(argb->w) * argb->h);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            const uint32_t p = row[x];
            const double a = (p >> 24) & 0xFF, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Brightness, and a transparent pixel of the picture hides as black does.
            const double level = (0.299 * r + 0.587 * g + 0.114 * b) * a / 255.0;
            // The weights add up to 1, so the level fits a byte: grey 128 gives 128 when opaque
            // and 64 at alpha 128.
            mask->level_[static_cast<size_t>(y) * argb->w + x] = static_cast<uint8_t>(std::lround(level));
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return mask;
}

MaskBuffers::~MaskBuffers() { release(); }

void MaskBuffers::release() {
    // Once the renderer is gone its textures went with it, so destroying them here would free them
    // twice. The surface belongs to no renderer and is freed either way.
    if (res && res->alive) {
        if (target) SDL_DestroyTexture(target);
        if (result) SDL_DestroyTexture(result);
    }
    if (pixels) SDL_FreeSurface(pixels);
    target = result = nullptr;
    pixels = nullptr;
    // A zero size matches no drawable box, which makes the next masked draw build new buffers.
    w = h = 0;
}

void Group::setMask(std::shared_ptr<const Mask> mask, double x, double y) {
    mask_ = std::move(mask);
    maskX = x;
    maskY = y;
    if (!mask_ && maskBuffers_) maskBuffers_->release();
    invalidate();
}

void Group::drawMasked(Renderer& renderer, const Transform& world, double alpha) {
    const Bounds b = boundsIn(world);
    // Rounds outwards to whole pixels: 10.3 to 20.2 covers 10 to 21, 11 wide. A group moved by a
    // fraction can therefore change size by one and get new buffers.
    const int w = static_cast<int>(std::ceil(b.xMax)) - static_cast<int>(std::floor(b.xMin));
    const int h = static_cast<int>(std::ceil(b.yMax)) - static_cast<int>(std::floor(b.yMin));
    if (w <= 0 || h <= 0 || w > Mask::maxSide || h > Mask::maxSide || !res_ || !res_->alive) return;
    const double left = std::floor(b.xMin), top = std::floor(b.yMin);
    SDL_Renderer* r = renderer.sdl();
    if (!maskBuffers_) maskBuffers_ = std::make_shared<MaskBuffers>();
    MaskBuffers& m = *maskBuffers_;
    if (m.w != w || m.h != h || m.renderer != r) {
        m.release();
        m.res = res_;
        m.renderer = r;
        m.target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        m.result = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        m.pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!m.target || !m.result || !m.pixels) {
            m.release();
            return;
        }
        m.w = w;
        m.h = h;
    }

    // The children alone, on transparent black, at one pixel per content unit.
    SDL_Texture* before = SDL_GetRenderTarget(r);
    SDL_Rect beforeClip;
    SDL_RenderGetClipRect(r, &beforeClip);
    if (SDL_SetRenderTarget(r, m.target) != 0) return;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    // The target is reused, so the last draw's pixels must be wiped first.
    SDL_RenderClear(r);
    Transform shift;
    shift.tx = -left;
    shift.ty = -top;
    const Transform inner = shift * world;
    {
        Renderer::Direct direct(renderer); // into the target now, not into the frame's list
        drawChildren(renderer, inner, alpha);
    }
    // Reads the current target, so it must run before the old one is put back. Failure is only
    // acted on after target and clip are restored.
    const bool read =
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, m.pixels->pixels, m.pixels->pitch) == 0;
    SDL_SetRenderTarget(r, before);
    if (beforeClip.w > 0 && beforeClip.h > 0) SDL_RenderSetClipRect(r, &beforeClip);
    if (!read) return;

    // Each pixel's alpha times the mask's level at that point of the group's own space; the
    // colours drawn over transparent black come out multiplied by their alpha and are divided back.
    const Transform toLocal = inner.inverse();
    const double ox = maskX - mask_->width() / 2.0, oy = maskY - mask_->height() / 2.0;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m.pixels->pixels) + y * m.pixels->pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            // Also keeps unmul below from dividing by zero.
            if (a == 0) continue;
            double lx, ly;
            toLocal.apply(x + 0.5, y + 0.5, lx, ly);
            // floor, not a plain cast: -0.4 would be cut to 0 and show the mask's edge column
            // outside the picture.
            const uint32_t level =
                mask_->at(static_cast<int>(std::floor(lx - ox)), static_cast<int>(std::floor(ly - oy)));
            const uint32_t na = (a * level + 127) / 255;
            if (na == 0) {
                row[x] = 0;
                continue;
            }
            // Divides by the drawn alpha, not the masked one: 100 at alpha 200 returns to 128.
            // Rounding can overshoot, hence the cap.
            auto unmul = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            row[x] = (na << 24) | (unmul((p >> 16) & 0xFF) << 16) | (unmul((p >> 8) & 0xFF) << 8) | unmul(p & 0xFF);
        }
    }
    SDL_UpdateTexture(m.result, nullptr, m.pixels->pixels, m.pixels->pitch);
    textureChanged(m.result);
    Transform at;
    at.tx = left;
    at.ty = top;
    // The children already carry the group's alpha, so passing it again would fade them twice.
    renderer.texture(m.result, SDL_Rect{0, 0, w, h}, false, at, w, h, Color{}, 1);
}

} // namespace engine
