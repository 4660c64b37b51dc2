// Images draw their part of the shared texture onto their natural box.
#include "engine/display/Image.h"

#include "engine/display/Blend.h"
#include "engine/display/Renderer.h"
#include "engine/display/Resources.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Image::setFillColor(Color tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    invalidate();
}

const std::string& Image::path() const {
    static const std::string none;
    return path_ ? *path_ : none;
}

void Image::setSize(double w, double h) {
    DisplayObject::setSize(w, h);
    askedWidth_ = width_;
    askedHeight_ = height_;
}

bool Image::setFile(std::string_view path) {
    if (!res_ || !res_->alive) return false;
    const Texture* texture = res_->textures.get(path);
    if (!texture) return false;
    if (texture != texture_) show(*texture);
    return true;
}

void Image::show(const Texture& texture) {
    texture_ = &texture;
    path_ = texture.path;
    src_ = SourceRect{0, 0, texture.w, texture.h};
    if (askedSource_) {
        // Keep the frame inside the picture.
        SourceRect s = *askedSource_;
        s.x = std::clamp(s.x, 0, texture.w);
        s.y = std::clamp(s.y, 0, texture.h);
        s.w = std::clamp(s.w, 0, texture.w - s.x);
        s.h = std::clamp(s.h, 0, texture.h - s.y);
        src_ = s;
    }
    width_ = askedWidth_ > 0 ? askedWidth_ : src_.w;
    height_ = askedHeight_ > 0 ? askedHeight_ : src_.h;
    invalidate();
}

bool Image::opaqueAt(double alpha) const { return texture_ && texture_->opaque && tint_.a == 255 && alpha >= 1; }

bool Image::hidesArea(const Transform& world, double alpha, const Bounds& area) const {
    return opaqueAt(alpha) && world.axisAligned() && boundsIn(world).covers(area);
}

bool Image::hidesAreaUnder(const Transform& parentWorld, double alpha, const Bounds& area) const {
    return opaqueAt(alpha) && hidesArea(parentWorld * localTransform(), alpha, area);
}

void Image::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    markDrawn();
    if (!drawable(parentAlpha) || !res_ || !res_->alive || !texture_) return;
    const Transform world = parentWorld * localTransform();
    if (renderer.clippedOut([&] { return boundsIn(world); })) return;
    const double a = parentAlpha * alpha;
    const SDL_Rect src{src_.x, src_.y, src_.w, src_.h};
    Textures& textures = res_->textures;
    if (!world.axisAligned() || !textures.bakes()) {
        renderer.texture(textures.use(*texture_), src, texture_->opaque, world, width_, height_, tint_, a);
        return;
    }
    // The part drawn as it is, pixel for pixel. Modulating alpha costs the software renderer
    // several plain blends: a fade is blended by our own blend, which fades as it goes, or where
    // SDL blends otherwise, drawn from a copy with its alpha already faded.
    auto plainCopy = [&](const Texture& t, const SDL_Rect& part, const Transform& at, double w, double h) {
        const long fade = std::lround(std::clamp(a, 0.0, 1.0) * tint_.a);
        const bool white = tint_.r == 255 && tint_.g == 255 && tint_.b == 255;
        if (fade > 0 && fade < 255 && white && !sdlBlendsSo())
            if (const Texture* f = textures.faded(t, part, static_cast<uint8_t>(fade))) {
                renderer.texture(f->sdl, SDL_Rect{0, 0, f->w, f->h}, false, at, w, h, tint_, 1.0);
                return;
            }
        renderer.texture(textures.use(t), part, t.opaque, at, w, h, tint_, a);
    };
    // A sprite is drawn from a copy already at its size and mirroring on screen (a plain copy
    // instead of a scaled or flipped one): from its first draw when another sprite of the
    // picture made that copy, else once its size holds still (a size in a transition is not
    // worth a copy).
    Seen now{static_cast<int>(std::lround(std::fabs(world.a) * width_)),
             static_cast<int>(std::lround(std::fabs(world.d) * height_)), world.a < 0, world.d < 0};
    // Written only when it changes: a steady sprite's draw leaves its object clean in the cache.
    if (!(now == seen_)) {
        seen_ = now;
        steadyDraws_ = 0;
    } else if (steadyDraws_ < 2) {
        ++steadyDraws_;
    }
    if (now.w == src_.w && now.h == src_.h && !now.flipX && !now.flipY) {
        plainCopy(*texture_, src, world, width_, height_);
        return;
    }
    BakeKey key{texture_, src_.x, src_.y, src_.w, src_.h, now.w, now.h, now.flipX, now.flipY};
    if (const Texture* b = textures.baked(key, steadyDraws_ >= 2)) {
        double x0 = world.tx, y0 = world.ty;
        if (now.flipX) x0 += world.a * width_;
        if (now.flipY) y0 += world.d * height_;
        // Only the part that shows: the transparent margins of a cat's pose are a third of it.
        const SDL_Rect& box = b->box;
        if (box.w <= 0 || box.h <= 0) return;
        Transform at{1, 0, 0, 1, std::round(x0) + box.x, std::round(y0) + box.y};
        plainCopy(*b, box, at, box.w, box.h);
        return;
    }
    renderer.texture(textures.use(*texture_), src, texture_->opaque, world, width_, height_, tint_, a);
}

} // namespace engine
