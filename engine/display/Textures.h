// The texture cache: one texture per picture file, loaded on first use and kept for the run.
// Remembers whether a picture is fully opaque, so it can be copied without blending.
// A file that can't be read is not remembered (a download may bring it later). For the
// software renderer it also bakes copies already at a sprite's on-screen size and mirroring,
// since a plain copy costs a fraction of a scaled or flipped one. There every texture is a
// streaming one, whose pixels the renderer lets us read back: no second copy is kept to bake
// from; and a picture drawn only through its baked copies for a while keeps just its file's
// bytes until it is drawn as itself again.
#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

struct Texture {
    // nullptr while the cache holds the picture only as its file's bytes: Textures::use.
    mutable SDL_Texture* sdl = nullptr;
    int w = 0, h = 0;              // pixels
    bool opaque = false;           // no pixel below alpha 255
    bool readable = false;         // its pixels can be read back (the software renderer's), for baking
    unsigned long long usedAt = 0; // (baked copies) the ask when last asked for
    // (pictures) The ask when last drawn or baked from itself, and when last drawn through a
    // baked copy; the file's bytes, to decode it again after giving its pixels back.
    mutable unsigned long long drawnAt = 0, servedAt = 0;
    std::string file;
    // (pictures) The path it was loaded from, shared by every image of it (none for copies).
    std::shared_ptr<const std::string> path;
    // (baked copies) The smallest part holding every pixel that isn't wholly transparent (empty
    // when none is): drawing only it paints the same, since a blend of alpha 0 leaves the pixel.
    SDL_Rect box{};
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

    // nullptr when the file can't be read as a picture. A picture loaded before is found
    // without making anything.
    const Texture* get(std::string_view path);
    // The texture to draw t from itself. A picture drawn only through baked copies for a while
    // gives its pixels back (a cat's pose is drawn far smaller than its file), keeping its
    // file's bytes: here it is decoded again. nullptr when that fails.
    SDL_Texture* use(const Texture& t);
    // Pictures holding their pixels (the others wait in use), and how often one was decoded again.
    size_t decodedCount() const;
    size_t decodedAgain() const { return decodedAgain_; }
    size_t size() const { return cache_.size(); }
    void clear();

    // Whether the renderer is SDL's software one (its target keeps its pixels between frames).
    bool software() const { return software_; }
    // Whether baking pays (the software renderer at a scale of 1).
    bool bakes() const;
    // The part of base scaled (bilinear) to w x h pixels and mirrored as asked; nullptr when
    // it can't be made, or when it isn't made yet and make is false. When too many are kept,
    // the half asked for longest ago goes.
    const Texture* baked(const BakeKey& key, bool make = true);
    size_t bakedCount() const { return baked_.size(); }
    // The part src of a readable texture with every pixel's alpha multiplied by alpha / 255,
    // rounded as the renderer's own modulation rounds it, in a scratch texture of its own for
    // the rest of the frame; nullptr when it can't be made. A fade drawn from it is a plain
    // blend, several times cheaper on the software renderer than a modulated one.
    const Texture* faded(const Texture& from, const SDL_Rect& src, uint8_t alpha);
    // A frame's draw list holds the textures it draws until it is replayed: textures let go
    // meanwhile (copies dropped, pixels given back) are destroyed only when the next frame
    // begins, and a frame's fades each have their own scratch texture. Called before every walk
    // of the tree. A scratch texture no frame used goes after kScratchIdleFrames walks (a fade
    // that comes back within them, at the same alpha, is neither made nor faded again), one of
    // more than kScratchKeepBytes at the first walk without it.
    void beginFrame();
    static constexpr int kScratchIdleFrames = 300;                 // 5 s at 60 frames a second
    static constexpr size_t kScratchKeepBytes = size_t{256} << 10; // a sprite's, not a plate's or a page's
    // Memory held, in bytes: of the pictures (4 bytes a pixel, with the files' bytes kept), of
    // the baked and faded copies, of both.
    size_t pictureBytes() const;
    size_t bakedBytes() const;
    size_t bytes() const { return pictureBytes() + bakedBytes(); }

private:
    static constexpr size_t kMaxBaked = 384;
    // Asks (draws and baked copies asked for) after which a picture drawn only through its
    // baked copies gives its pixels back: some seconds of play; how often that is looked at.
    static constexpr unsigned long long kIdleAsks = 30000, kSweepAsks = 4096;
    bool decode(const std::string& file, const std::string& path, SDL_Surface*& out) const;
    void giveBack();
    unsigned long long ask();
    // A texture holding the surface's pixels (a streaming one where they can be read back).
    bool upload(SDL_Surface* surface, Texture& t);
    void dropOldBakes();
    SDL_Renderer* renderer_;
    unsigned long long asks_ = 0; // baked copies asked for so far
    size_t decodedAgain_ = 0;
    bool software_ = false;
    struct PathHash {
        using is_transparent = void; // found by a view of the path, no key made
        size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
    };
    std::unordered_map<std::string, Texture, PathHash, std::equal_to<>> cache_;
    std::unordered_map<BakeKey, Texture, BakeKeyHash> baked_;
    // Destroyed at the next beginFrame: a draw list may still hold it.
    void retire(SDL_Texture* texture);
    std::vector<SDL_Texture*> retired_;
    // The fades of a frame, by size, in the order drawn; a slot remembers what it holds, so a
    // fade that holds still is neither made again nor seen as changed.
    struct Scratch {
        Texture t;
        uintptr_t from = 0; // the source's content stamp
        int sx = 0, sy = 0;
        int alpha = -1;
        int idleFrames = 0; // walks since a frame last drew it
    };
    struct ScratchSize {
        std::vector<Scratch> slots;
        size_t used = 0; // this frame
    };
    std::unordered_map<uint64_t, ScratchSize> scratch_; // by width and height
};

} // namespace engine
