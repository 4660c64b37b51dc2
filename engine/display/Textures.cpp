// Pictures load through SDL2_image; each is scanned once for transparency so fully opaque
// ones (photos, backgrounds) can be copied without blending.
#include "engine/display/Textures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <utility>

namespace engine {

namespace {

bool fullyOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) return false;
    bool opaque = true;
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h && opaque; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
        for (int x = 0; x < conv->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return opaque;
}

} // namespace

Textures::Textures(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

size_t BakeKeyHash::operator()(const BakeKey& k) const {
    size_t h = std::hash<const void*>()(k.base);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h, int(k.flipX) * 2 + int(k.flipY)}) h = h * 1000003u ^ size_t(v);
    return h;
}

bool Textures::bakes() const {
    if (!software_) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    return sx == 1 && sy == 1;
}

const Texture* Textures::baked(const BakeKey& key) {
    auto it = baked_.find(key);
    if (it != baked_.end()) return &it->second;
    if (!key.base || !key.base->pixels || key.w <= 0 || key.h <= 0 || key.w > 4096 || key.h > 4096) return nullptr;
    if (baked_.size() >= kMaxBaked) {
        for (auto& [k, t] : baked_) SDL_DestroyTexture(t.sdl);
        baked_.clear();
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_Rect src{key.sx, key.sy, key.sw, key.sh};
    SDL_Rect dst{0, 0, key.w, key.h};
    if (key.sw == key.w && key.sh == key.h)
        SDL_BlitSurface(key.base->pixels, &src, out, &dst);
    else
        SDL_SoftStretchLinear(key.base->pixels, &src, out, &dst);
    if (key.flipX || key.flipY) {
        SDL_Surface* flipped = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!flipped) {
            SDL_FreeSurface(out);
            return nullptr;
        }
        SDL_LockSurface(out);
        SDL_LockSurface(flipped);
        for (int y = 0; y < key.h; ++y) {
            const int sy = key.flipY ? key.h - 1 - y : y;
            auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(out->pixels) + sy * out->pitch);
            auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(flipped->pixels) + y * flipped->pitch);
            for (int x = 0; x < key.w; ++x) to[x] = from[key.flipX ? key.w - 1 - x : x];
        }
        SDL_UnlockSurface(flipped);
        SDL_UnlockSurface(out);
        SDL_FreeSurface(out);
        out = flipped;
    }
    Texture t;
    t.w = key.w;
    t.h = key.h;
    t.opaque = key.base->opaque;
    t.sdl = SDL_CreateTextureFromSurface(renderer_, out);
    SDL_FreeSurface(out);
    if (!t.sdl) return nullptr;
    return &baked_.emplace(key, t).first->second;
}

const Texture* Textures::get(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return &it->second;
    if (!renderer_ || path.empty()) return nullptr;
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) return nullptr;
    // In the target's own format, copies are plain row copies (a PNG loads as RGBA, which
    // the software renderer would convert pixel by pixel at every draw).
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (conv) {
            SDL_FreeSurface(surface);
            surface = conv;
        }
    }
    Texture t;
    t.w = surface->w;
    t.h = surface->h;
    t.opaque = fullyOpaque(surface);
    t.sdl = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!t.sdl) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    // The picture is kept for baking only where baking pays; in a scaled window it would be a
    // second full copy of every picture for nothing.
    if (bakes()) {
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE); // bakes copy pixels as they are
        t.pixels = surface;
    }
    else
        SDL_FreeSurface(surface);
    return &cache_.emplace(path, t).first->second;
}

size_t Textures::bytes() const {
    size_t n = 0;
    for (auto& [path, t] : cache_) n += size_t(t.w) * size_t(t.h) * 4 * (t.pixels ? 2 : 1);
    for (auto& [key, t] : baked_) n += size_t(t.w) * size_t(t.h) * 4;
    return n;
}

void Textures::clear() {
    for (auto& [key, t] : baked_) SDL_DestroyTexture(t.sdl);
    baked_.clear();
    for (auto& [path, t] : cache_) {
        if (t.sdl) SDL_DestroyTexture(t.sdl);
        if (t.pixels) SDL_FreeSurface(t.pixels);
    }
    cache_.clear();
}

} // namespace engine
