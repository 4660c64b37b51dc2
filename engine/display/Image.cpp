// Images draw their part of the shared texture onto their natural box.
#include "engine/display/Image.h"

#include "engine/display/Renderer.h"
#include "engine/display/Resources.h"

#include <cmath>

namespace engine {

void Image::setFillColor(Color tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    invalidate();
}

void Image::setSize(double w, double h) { DisplayObject::setSize(w, h); }

bool Image::hidesArea(const Transform& world, double alpha, const Bounds& area) const {
    return texture_ && texture_->opaque && tint_.a == 255 && alpha >= 1 && world.axisAligned() &&
           boundsIn(world).covers(area);
}

void Image::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    markDrawn();
    if (!drawable(parentAlpha) || !res_ || !res_->alive || !texture_) return;
    const Transform world = parentWorld * localTransform();
    if (renderer.clippedOut(boundsIn(world))) return;
    SDL_Rect src{src_.x, src_.y, src_.w, src_.h};
    Textures& textures = res_->textures;
    if (world.axisAligned() && textures.bakes()) {
        // A sprite whose size on screen holds still is drawn from a copy already at that size
        // and mirroring: a plain copy instead of a scaled or flipped one.
        Seen now{static_cast<int>(std::lround(std::fabs(world.a) * width_)),
                 static_cast<int>(std::lround(std::fabs(world.d) * height_)), world.a < 0, world.d < 0};
        steadyDraws_ = now == seen_ ? steadyDraws_ + 1 : 0;
        seen_ = now;
        const bool plain = now.w == src_.w && now.h == src_.h && !now.flipX && !now.flipY;
        if (!plain && steadyDraws_ >= 2) {
            BakeKey key{texture_, src_.x, src_.y, src_.w, src_.h, now.w, now.h, now.flipX, now.flipY};
            if (const Texture* b = textures.baked(key)) {
                double x0 = world.tx, y0 = world.ty;
                if (now.flipX) x0 += world.a * width_;
                if (now.flipY) y0 += world.d * height_;
                Transform at{1, 0, 0, 1, std::round(x0), std::round(y0)};
                renderer.texture(b->sdl, SDL_Rect{0, 0, b->w, b->h}, b->opaque, at, b->w, b->h, tint_,
                                 parentAlpha * alpha);
                return;
            }
        }
    }
    renderer.texture(texture_->sdl, src, texture_->opaque, world, width_, height_, tint_, parentAlpha * alpha);
}

} // namespace engine
