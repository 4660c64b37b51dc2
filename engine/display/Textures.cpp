// Pictures load through SDL2_image; each is scanned once for transparency so fully opaque
// ones (photos, backgrounds) can be copied without blending. On the software renderer a
// picture's file bytes stay with it, so pixels that only baked copies are drawn from can go.
#include "engine/display/Textures.h"

#include "engine/display/Blend.h"
#include "engine/display/DrawList.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {

namespace {

// The bounds of the pixels of an ARGB8888 surface whose alpha isn't 0 (empty when there are none).
SDL_Rect shownPart(const SDL_Surface* s) {
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        int first = 0;
        while (first < s->w && (row[first] >> 24) == 0) ++first;
        if (first == s->w) continue;
        int last = s->w - 1;
        while ((row[last] >> 24) == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    return x1 < 0 ? SDL_Rect{} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A format without an alpha mask counts as opaque without looking at its pixels. When the
// conversion fails the answer is false, which costs only speed: the picture is blended where a
// plain copy might have done.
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

// False both when the file can't be opened and when reading breaks off, so get never decodes or
// caches half a file.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

Textures::Textures(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // Room made once: a new copy never grows the table's buckets mid-frame, nor a sweep that
    // lets go of pictures the list of textures waiting for the next frame.
    baked_.reserve(kMaxBaked);
    retired_.reserve(kMaxBaked);
}

// The base counts by its address, which holds because entries of cache_ don't move when the map
// grows. The two mirror flags share one number from 0 to 3, so each combination hashes
// differently.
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

// Fills in size, handle and readable, but leaves opaque to the caller. The surface stays the
// caller's to free.
bool Textures::upload(SDL_Surface* surface, Texture& t) {
    t.w = surface->w;
    t.h = surface->h;
    if (software_ && surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        // The software renderer's streaming texture is a surface it hands out when locked, so
        // it is at once the picture drawn and the pixels read for baking.
        t.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, t.w, t.h);
        if (t.sdl && SDL_UpdateTexture(t.sdl, nullptr, surface->pixels, surface->pitch) == 0) {
            t.readable = true;
            return true;
        }
        // Readable is still false here. The half-made streaming texture goes before t.sdl is
        // overwritten below, or its handle would be lost.
        if (t.sdl) SDL_DestroyTexture(t.sdl);
    }
    t.sdl = SDL_CreateTextureFromSurface(renderer_, surface);
    return t.sdl != nullptr;
}

// Needs at least one baked copy, since the middle age is read without a check; baked calls it only
// at kMaxBaked. Each ask has its own number, so of 384 copies the 192 older than the middle one go
// and the other 192 stay.
void Textures::dropOldBakes() {
    std::vector<unsigned long long> ages;
    ages.reserve(baked_.size());
    for (auto& [k, t] : baked_) ages.push_back(t.usedAt);
    auto middle = ages.begin() + ages.size() / 2;
    std::nth_element(ages.begin(), middle, ages.end());
    const unsigned long long cut = *middle;
    for (auto it = baked_.begin(); it != baked_.end();) {
        if (it->second.usedAt < cut) {
            // The frame's draw list may already hold this copy, so it is retired and not destroyed
            // at once.
            retire(it->second.sdl);
            it = baked_.erase(it);
        } else {
            ++it;
        }
    }
}

const Texture* Textures::baked(const BakeKey& key, bool make) {
    auto it = baked_.find(key);
    if (it != baked_.end()) {
        it->second.usedAt = ask();
        it->first.base->servedAt = asks_;
        return &it->second;
    }
    if (!make || !key.base || !key.base->readable || key.w <= 0 || key.h <= 0 || key.w > 4096 || key.h > 4096)
        return nullptr;
    if (!use(*key.base)) return nullptr;
    if (baked_.size() >= kMaxBaked) dropOldBakes();
    void* pixels = nullptr;
    int pitch = 0;
    // Locking only reads here: the software renderer hands out the texture's own surface.
    if (SDL_LockTexture(key.base->sdl, nullptr, &pixels, &pitch) != 0) return nullptr;
    SDL_Surface* base =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, key.base->w, key.base->h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* out = base ? SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (out) {
        SDL_SetSurfaceBlendMode(base, SDL_BLENDMODE_NONE); // bakes copy pixels as they are
        SDL_Rect src{key.sx, key.sy, key.sw, key.sh};
        SDL_Rect dst{0, 0, key.w, key.h};
        if (key.sw == key.w && key.sh == key.h) SDL_BlitSurface(base, &src, out, &dst);
        else SDL_SoftStretchLinear(base, &src, out, &dst);
    }
    if (base) SDL_FreeSurface(base);
    SDL_UnlockTexture(key.base->sdl);
    if (!out) return nullptr;
    if (key.flipX || key.flipY) {
        // Mirrored in place, row by row.
        for (int y = 0; y < (key.flipY ? key.h / 2 : key.h); ++y) {
            auto* a = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
            auto* b =
                key.flipY
                    ? reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + (key.h - 1 - y) * out->pitch)
                    : a;
            if (key.flipY && key.flipX)
                for (int x = 0; x < key.w; ++x) std::swap(a[x], b[key.w - 1 - x]);
            else if (key.flipY) std::swap_ranges(a, a + key.w, b);
            else std::reverse(a, a + key.w);
        }
        if (key.flipX && key.flipY && key.h % 2) {
            auto* mid = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + (key.h / 2) * out->pitch);
            std::reverse(mid, mid + key.w);
        }
    }
    Texture t;
    t.opaque = key.base->opaque;
    t.box = t.opaque ? SDL_Rect{0, 0, key.w, key.h} : shownPart(out);
    const bool made = upload(out, t);
    SDL_FreeSurface(out);
    if (!made) return nullptr;
    t.usedAt = ask();
    return &baked_.emplace(key, t).first->second;
}

const Texture* Textures::faded(const Texture& from, const SDL_Rect& src, uint8_t alpha) {
    if (!from.readable || src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > from.w ||
        src.y + src.h > from.h || !use(from))
        return nullptr;
    const uint64_t size = uint64_t(uint32_t(src.w)) << 32 | uint32_t(src.h);
    ScratchSize& pool = scratch_[size];
    if (pool.used == pool.slots.size()) {
        Scratch fresh;
        fresh.t.w = src.w;
        fresh.t.h = src.h;
        fresh.t.readable = true;
        fresh.t.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, src.w, src.h);
        if (!fresh.t.sdl) return nullptr;
        pool.slots.push_back(fresh);
    }
    // The slot that holds this very fade, whichever place it had last frame (a popup gone
    // before it moves the rest up): while the alpha holds it is drawn again as it is. Alpha
    // comes in the renderer's own 1/255 steps, which draw exactly what a modulated copy would.
    const uintptr_t stamp = textureStamp(from.sdl);
    for (size_t i = pool.used; i < pool.slots.size(); ++i) {
        const Scratch& s = pool.slots[i];
        if (s.from == stamp && s.sx == src.x && s.sy == src.y && s.alpha == alpha) {
            std::swap(pool.slots[i], pool.slots[pool.used]);
            return &pool.slots[pool.used++].t;
        }
    }
    Scratch& slot = pool.slots[pool.used++];
    slot.from = stamp;
    slot.sx = src.x;
    slot.sy = src.y;
    slot.alpha = alpha;
    textureChanged(slot.t.sdl);
    const Texture& out = slot.t;
    void *fromPixels = nullptr, *toPixels = nullptr;
    int fromPitch = 0, toPitch = 0;
    if (SDL_LockTexture(from.sdl, &src, &fromPixels, &fromPitch) != 0) return nullptr;
    if (SDL_LockTexture(out.sdl, nullptr, &toPixels, &toPitch) != 0) {
        SDL_UnlockTexture(from.sdl);
        return nullptr;
    }
    // Width and height in locals, rows restrict: otherwise every store through b may change
    // src (int and uint32_t alias), the bounds are read again each pixel and nothing vectorises.
    const int w = src.w, h = src.h;
    for (int y = 0; y < h; ++y) {
        fadeRow(reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(fromPixels) + y * fromPitch),
                reinterpret_cast<Uint32*>(static_cast<uint8_t*>(toPixels) + y * toPitch), w, alpha);
    }
    SDL_UnlockTexture(out.sdl);
    SDL_UnlockTexture(from.sdl);
    return &out;
}

// On success the surface is the caller's to free. The size is passed on as an int, which is why
// get turns away larger files.
bool Textures::decode(const std::string& file, const std::string& path, SDL_Surface*& out) const {
    // As IMG_Load does it: the name's extension tells formats without a signature apart.
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    out = IMG_LoadTyped_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1,
                           ext.empty() ? nullptr : ext.c_str());
    if (!out) return false;
    // In the target's own format, copies are plain row copies (a PNG loads as RGBA, which
    // the software renderer would convert pixel by pixel at every draw).
    if (out->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // If the conversion fails the picture is kept in its own format. It still draws, but
        // upload then makes a texture that can't be read back or baked from.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(out, SDL_PIXELFORMAT_ARGB8888, 0);
        if (conv) {
            SDL_FreeSurface(out);
            out = conv;
        }
    }
    return true;
}

const Texture* Textures::get(std::string_view path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return &it->second;
    if (!renderer_ || path.empty()) return nullptr;
    auto name = std::make_shared<const std::string>(path);
    std::string file;
    if (!readFile(*name, file) || file.size() > size_t(INT32_MAX)) return nullptr;
    SDL_Surface* surface = nullptr;
    if (!decode(file, *name, surface)) return nullptr;
    Texture t;
    t.opaque = fullyOpaque(surface);
    const bool made = upload(surface, t);
    SDL_FreeSurface(surface);
    if (!made) return nullptr;
    t.drawnAt = ask();
    // To decode again after giving the pixels back, where baked copies are drawn instead.
    if (t.readable && bakes()) t.file = std::move(file);
    t.path = name;
    return &cache_.emplace(*name, std::move(t)).first->second;
}

// The clock for all ages here: it counts requests, not time, and every 4096th one runs a sweep.
unsigned long long Textures::ask() {
    if (++asks_ % kSweepAsks == 0) giveBack();
    return asks_;
}

SDL_Texture* Textures::use(const Texture& t) {
    t.drawnAt = asks_ + 1; // before the ask, so a sweep it runs keeps t
    ask();
    if (t.sdl || t.file.empty()) return t.sdl;
    for (auto& [path, own] : cache_) {
        if (&own != &t) continue;
        SDL_Surface* surface = nullptr;
        if (!decode(own.file, path, surface)) return nullptr;
        Texture again;
        if (surface->w == own.w && surface->h == own.h && upload(surface, again) && again.readable) {
            own.sdl = again.sdl;
            ++decodedAgain_;
        } else if (again.sdl) SDL_DestroyTexture(again.sdl);
        SDL_FreeSurface(surface);
        break;
    }
    return t.sdl;
}

// A picture last drawn at ask 1000 and served by a copy at 31000 stays at the sweep of 28672
// (27672 asks idle) and goes at 32768 (31768 idle). One with no copy served since it was last
// drawn keeps its pixels, and so does one without file bytes, which could not be decoded again.
void Textures::giveBack() {
    bool gave = false;
    for (auto& [path, t] : cache_)
        if (t.sdl && t.readable && !t.file.empty() && t.servedAt > t.drawnAt && asks_ - t.drawnAt > kIdleAsks) {
            retire(t.sdl);
            t.sdl = nullptr;
            gave = true;
        }
#ifdef __GLIBC__
    // Pictures are big blocks among small ones: hand the freed pages back to the system.
    if (gave) malloc_trim(0);
#endif
}

size_t Textures::decodedCount() const {
    size_t n = 0;
    for (auto& [path, t] : cache_) n += t.sdl != nullptr;
    return n;
}

size_t Textures::pictureBytes() const {
    size_t n = 0;
    for (auto& [path, t] : cache_) n += (t.sdl ? size_t(t.w) * size_t(t.h) * 4 : 0) + t.file.size();
    return n;
}

size_t Textures::bakedBytes() const {
    size_t n = 0;
    for (auto& [key, t] : baked_) n += size_t(t.w) * size_t(t.h) * 4;
    for (auto& [key, pool] : scratch_)
        for (auto& slot : pool.slots) n += size_t(slot.t.w) * size_t(slot.t.h) * 4;
    return n;
}

void Textures::retire(SDL_Texture* texture) {
    if (texture) retired_.push_back(texture);
}

void Textures::beginFrame() {
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
    retired_.clear();
    for (auto it = scratch_.begin(); it != scratch_.end();) {
        ScratchSize& pool = it->second;
        for (size_t i = 0; i < pool.used; ++i) pool.slots[i].idleFrames = 0;
        // Past the frame's own: slots the last frame did not draw, so no list holds them.
        const size_t bytes = pool.slots.empty() ? 0 : size_t(pool.slots[0].t.w) * size_t(pool.slots[0].t.h) * 4;
        size_t kept = pool.used;
        for (size_t i = pool.used; i < pool.slots.size(); ++i) {
            Scratch& slot = pool.slots[i];
            if (++slot.idleFrames > kScratchIdleFrames || bytes > kScratchKeepBytes) SDL_DestroyTexture(slot.t.sdl);
            else if (kept++ != i) pool.slots[kept - 1] = std::move(slot);
        }
        pool.slots.resize(kept);
        pool.used = 0;
        it = pool.slots.empty() ? scratch_.erase(it) : std::next(it);
    }
}

// A Texture doesn't destroy its handle, so each is destroyed by hand before its map is emptied.
// Pointers from get, baked and faded are invalid afterwards.
void Textures::clear() {
    for (auto& [key, pool] : scratch_)
        for (auto& slot : pool.slots) SDL_DestroyTexture(slot.t.sdl);
    scratch_.clear();
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
    retired_.clear();
    for (auto& [key, t] : baked_) SDL_DestroyTexture(t.sdl);
    baked_.clear();
    for (auto& [path, t] : cache_)
        if (t.sdl) SDL_DestroyTexture(t.sdl);
    cache_.clear();
}

} // namespace engine
