// Drawing primitives on an SDL_Renderer in content units (the renderer's logical size is the
// content size, so both backends take one code path): filled and outlined rounded boxes,
// polylines and textured quads, with a clip stack. Buffers are reused: a steady frame
// allocates nothing. Owns no textures.
#pragma once

#include "engine/display/DisplayObject.h"

#include <SDL.h>

#include <vector>

namespace engine {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);
    SDL_Renderer* sdl() const { return sdl_; }

    // A box [0, w] x [0, h] of the local space with corner radius r (0: sharp; w/2 on a
    // square: a circle), filled, and outlined by strokeWidth centred on its edge.
    void fillBox(const Transform& t, double w, double h, double r, Color c, double alpha);
    void strokeBox(const Transform& t, double w, double h, double r, double strokeWidth, Color c, double alpha);
    void polyline(const Transform& t, const std::vector<std::pair<double, double>>& pts, double width,
                  Color c, double alpha);
    // The texture part src drawn onto the local box [0, w] x [0, h].
    void texture(SDL_Texture* tex, const SDL_Rect& src, bool opaque, const Transform& t, double w, double h,
                 Color tint, double alpha);

    // Clips to the box (content units), intersected with the clip in force.
    void pushClip(const Bounds& b);
    void popClip();
    // True when the box lies wholly outside the clip in force.
    bool clippedOut(const Bounds& b) const;

    // Everything drawn before cover (in draw order) lies under it and is skipped; nullptr
    // draws everything. Set for one render.
    void setCover(const DisplayObject* cover);
    // Whether object, about to be drawn, lies wholly under the cover: drawn before it and
    // neither the cover nor holding it. Reaching the cover ends the skipping.
    bool hidden(const DisplayObject* object);

private:
    static int segments(double w, double h, double r);
    void outline(double w, double h, double r, int seg, std::vector<SDL_FPoint>& out) const;
    void setBlend(bool blend);
    SDL_Renderer* sdl_;
    std::vector<SDL_FPoint> outer_, inner_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    std::vector<SDL_Rect> clips_;
    const DisplayObject* cover_ = nullptr;     // not yet reached in this render
    std::vector<const DisplayObject*> holders_; // the cover's parents up to its root
};

} // namespace engine
