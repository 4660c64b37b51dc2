// Drawing primitives on an SDL_Renderer in content units (the renderer's logical size is the
// content size, so both backends take one code path): filled and outlined rounded boxes,
// polylines and textured quads, with a clip stack. Buffers are reused: a steady frame
// allocates nothing. Owns no textures. While recording, every SDL draw call it would make goes
// into a draw list instead (the display replays it); otherwise it draws at once.
#pragma once

#include "engine/display/DisplayObject.h"
#include "engine/display/DrawList.h"

#include <SDL.h>

#include <algorithm>
#include <utility>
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
    void polyline(const Transform& t, const std::vector<std::pair<double, double>>& pts, double width, Color c,
                  double alpha);
    // The texture part src drawn onto the local box [0, w] x [0, h].
    void texture(SDL_Texture* tex, const SDL_Rect& src, bool opaque, const Transform& t, double w, double h, Color tint,
                 double alpha);

    // Records into list from now on (nullptr: draws at once). The caller clears the list.
    // Starting a list starts a walk's path (see reads).
    void record(DrawList* list) {
        list_ = list;
        base_ = list ? list->size() : 0;
        if (list) {
            std::swap(path_, lastPath_);
            path_.clear();
        }
    }
    // The walk reads bytes at p next (an object, a child list). The frame's blits evict the tree,
    // and waiting on each object in turn is most of what a walk costs; the last walk's path is
    // nearly always this one's, so what it read a few steps further on is fetched into the cache
    // now, without reading anything on the way there. Where the path changed, that fetch is
    // wasted, never wrong: a fetch reads nothing the walk relies on and faults on nothing.
    void reads(const void* p, size_t bytes) {
        const size_t ahead = path_.size() + kPathAhead;
        if (ahead < lastPath_.size()) {
            const auto& [at, n] = lastPath_[ahead];
            for (size_t b = 0; b < n; b += 64) __builtin_prefetch(static_cast<const char*>(at) + b);
        }
        path_.push_back({p, std::min(bytes, kPathBytes)});
    }
    // Draws at once while it lives, whatever is being recorded (drawing into another target).
    class Direct {
    public:
        explicit Direct(Renderer& r) : r_(r), list_(r.list_) { r.list_ = nullptr; }
        ~Direct() { r_.list_ = list_; }
        Direct(const Direct&) = delete;
        Direct& operator=(const Direct&) = delete;

    private:
        Renderer& r_;
        DrawList* list_;
    };

    // Clips to the box (content units), intersected with the clip in force.
    void pushClip(const Bounds& b);
    void popClip();
    // True when the box lies wholly outside the clip in force. The box is asked for only under
    // a clip (most of a frame is drawn under none).
    template <class BoxOf> bool clippedOut(BoxOf box) const { return !clips_.empty() && outsideClip(box()); }

    // Set for one render. Everything drawn before cover (in draw order) lies under it and is
    // skipped; nullptr draws everything. While recording, an object found to hide the whole
    // screen (opaque over all of it, no clip in force) drops all recorded before it, so covers
    // that came since the last frame are found by the walk itself.
    void setCover(const DisplayObject* cover, const Bounds& screen = {});
    // Whether object, about to be drawn under its parent's world transform and alpha, lies
    // wholly under the cover: drawn before it and neither the cover nor holding it. Reaching
    // the cover ends the skipping.
    bool hidden(const DisplayObject& object, const Transform& parentWorld, double parentAlpha);
    // After a render: the last object found hiding the whole screen (nullptr: none), and
    // whether the cover given was never reached or no longer hides (what it skipped shows).
    const DisplayObject* coverFound() const { return found_; }
    bool coverLost() const { return cover_ != nullptr || lost_; }

private:
    static constexpr size_t kPathAhead = 16;  // steps: enough to cover a miss at a step's cost
    static constexpr size_t kPathBytes = 384; // the most of a read fetched: a picture's draw
    static int segments(double w, double h, double r);
    void outline(double w, double h, double r, int seg, std::vector<SDL_FPoint>& out) const;
    // The SDL calls, recorded or made.
    void copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, SDL_RendererFlip flip, SDL_Color mod,
              bool blend);
    void geometry(SDL_Texture* tex, const SDL_Vertex* v, int n, const int* idx, int ni, SDL_Color mod, bool blend);
    void setClip(const SDL_Rect* rect);
    bool outsideClip(const Bounds& b) const;
    SDL_Renderer* sdl_;
    DrawList* list_ = nullptr;
    size_t base_ = 0; // the list's ops before the frame's objects (clear, clip)
    std::vector<SDL_FPoint> outer_, inner_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    std::vector<SDL_Rect> clips_;
    const DisplayObject* cover_ = nullptr; // not yet reached in this render
    const DisplayObject* given_ = nullptr; // the cover set for this render
    const DisplayObject* found_ = nullptr; // the last object that hid the whole screen
    bool lost_ = false;                    // given_ was reached and hides no more
    Bounds screen_;
    std::vector<const DisplayObject*> holders_; // the cover's parents up to its root
    // This walk's reads and the last one's: where, and how many bytes.
    std::vector<std::pair<const void*, size_t>> path_, lastPath_;
};

} // namespace engine
