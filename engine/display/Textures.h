// The texture cache: one texture per picture file, loaded on first use and kept for the run.
// Remembers whether a picture is fully opaque, so it can be copied without blending.
// A file that can't be read is not remembered (a download may bring it later). For the
// software renderer it also bakes copies already at a sprite's on-screen size and mirroring,
// since a plain copy costs a fraction of a scaled or flipped one.
#pragma once

#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

struct Texture {
    SDL_Texture* sdl = nullptr;
    int w = 0, h = 0;     // pixels
    bool opaque = false;  // no pixel below alpha 255
    SDL_Surface* pixels = nullptr; // the picture (software renderer only), for baking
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
    // it can't be made. Kept until too many are kept, then all are made anew on demand.
    const Texture* baked(const BakeKey& key);
    size_t bakedCount() const { return baked_.size(); }
    // Pixel memory held, in bytes (textures, kept pictures and baked copies; 4 bytes a pixel).
    size_t bytes() const;

private:
    static constexpr size_t kMaxBaked = 384;
    SDL_Renderer* renderer_;
    bool software_ = false;
    std::unordered_map<std::string, Texture> cache_;
    std::unordered_map<BakeKey, Texture, BakeKeyHash> baked_;
};

} // namespace engine
