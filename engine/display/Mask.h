// Alpha masks: a picture whose brightness says how much of a group shows through it (white
// shows, black hides, grey lets part through; outside the picture nothing shows). A group with
// a mask draws its children into a render target, takes each pixel's alpha times the mask's,
// and draws the result in their place. The mask lies in the group's own coordinates, its centre
// at (maskX, maskY), one mask pixel per content unit, and turns and scales with the group.
//
//     auto mask = engine::Mask::load(folders.path("mask_circle.png", engine::Folder::Resource));
//     photo->setMask(mask);   // photo is a Group
//
// The buffers are kept per group and reused while its size stays; the mask itself is shared.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

class Mask {
public:
    static constexpr int maxSide = 4096; // pixels

    // nullptr when the file is no picture SDL_image reads, or a side is beyond maxSide.
    static std::shared_ptr<const Mask> load(const std::filesystem::path& file);
    static std::shared_ptr<const Mask> fromSurface(SDL_Surface* surface);

    int width() const { return w_; }
    int height() const { return h_; }
    // 0 (hidden) to 255 (shown) at a mask pixel; 0 outside the picture.
    uint8_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= w_ || y >= h_ ? 0 : level_[static_cast<size_t>(y) * w_ + x];
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> level_;
};

struct Resources;

// The render buffers of one masked group. Its textures go with the renderer when that goes first.
struct MaskBuffers {
    ~MaskBuffers();
    void release();
    std::shared_ptr<Resources> res;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr; // the children drawn alone
    SDL_Texture* result = nullptr; // after the mask, drawn on screen
    SDL_Surface* pixels = nullptr;
    int w = 0, h = 0;
};

} // namespace engine
