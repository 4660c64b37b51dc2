// The texture cache: one texture per picture file, loaded on first use and kept for the run.
// Remembers whether a picture is fully opaque, so it can be copied without blending.
// A file that can't be read is not remembered (a download may bring it later). For the
// software renderer it also bakes copies already at a sprite's on-screen size and mirroring,
// since a plain copy costs a fraction of a scaled or flipped one. There every texture is a
// streaming one, whose pixels the renderer lets us read back: no second copy is kept to bake from.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace engine {

struct Texture {
    SDL_Texture* sdl = nullptr;
    int w = 0, h = 0;     // pixels
    bool opaque = false;  // no pixel below alpha 255
    bool readable = false; // its pixels can be read back (the software renderer's), for baking
    unsigned long long usedAt = 0; // (baked copies) the ask when last asked for
};

// Which part of a picture at which size and mirroring.
struct BakeKey {
    const Texture* base;
    int sx, sy, sw, sh, w, h;
    bool flipX, flipY;
    bool operator==(const BakeKey&) const = default;
};
struct BakeKeyHash {
    size_t operator()(const BakeKey& k) const;
};

class Textures {
public:
    explicit Textures(SDL_Renderer* renderer);
    ~Textures() { clear(); }
    Textures(const Textures&) = delete;
    Textures& operator=(const Textures&) = delete;

    // nullptr when the file can't be read as a picture.
    const Texture* get(const std::string& path);
    size_t size() const { return cache_.size(); }
    void clear();

    // Whether baking pays (the software renderer at a scale of 1).
    bool bakes() const;
    // The part of base scaled (bilinear) to w x h pixels and mirrored as asked; nullptr when
    // it can't be made, or when it isn't made yet and make is false. When too many are kept,
    // the half asked for longest ago goes.
    const Texture* baked(const BakeKey& key, bool make = true);
    size_t bakedCount() const { return baked_.size(); }
    // The part src of a readable texture with every pixel's alpha multiplied by alpha / 255,
    // rounded as the renderer's own modulation rounds it, in a scratch texture of that size that
    // the next call of the size overwrites; nullptr when it can't be made. A fade drawn from it
    // is a plain blend, several times cheaper on the software renderer than a modulated one.
    const Texture* faded(const Texture& from, const SDL_Rect& src, uint8_t alpha);
    // Pixel memory held, in bytes (4 bytes a pixel): of the pictures, of the baked copies, of both.
    size_t pictureBytes() const;
    size_t bakedBytes() const;
    size_t bytes() const { return pictureBytes() + bakedBytes(); }

private:
    static constexpr size_t kMaxBaked = 384;
    // A texture holding the surface's pixels (a streaming one where they can be read back).
    bool upload(SDL_Surface* surface, Texture& t);
    void dropOldBakes();
    SDL_Renderer* renderer_;
    unsigned long long asks_ = 0; // baked copies asked for so far
    bool software_ = false;
    std::unordered_map<std::string, Texture> cache_;
    std::unordered_map<BakeKey, Texture, BakeKeyHash> baked_;
    static constexpr size_t kMaxScratch = 32;
    std::unordered_map<uint64_t, Texture> scratch_; // by width and height
};

} // namespace engine
