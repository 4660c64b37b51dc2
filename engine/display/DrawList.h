// A frame as the SDL calls that paint it: clears, clip changes, texture copies (source and
// destination rectangles, mirroring, colour and alpha modulation, blend mode) and triangle
// geometry. The display records a frame into a list, compares it with the list it drew last
// (an identical list paints identical pixels: nothing to draw) and replays it with bare SDL
// calls. Buffers are reused: a steady frame allocates nothing.
//
// A texture is told apart by its content, not only its address: every texture drawn gets a
// stamp (SDL's user data), and code that rewrites a texture's pixels in place calls
// textureChanged() so the next list differs. A texture freed and another made at the same
// address carries no stamp yet and gets a new one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

// Marks a texture whose pixels were rewritten in place: lists drawn before no longer match.
void textureChanged(SDL_Texture* texture);
// The texture's content stamp (given at its first ask; 0 for none): the same stamp, the same pixels.
uintptr_t textureStamp(SDL_Texture* texture);

class DrawList {
public:
    struct Op {
        enum class Kind : uint8_t { Clear, Clip, Copy, Geometry };
        Kind kind = Kind::Clear;
        bool blend = false;  // the texture's blend mode (the draw blend mode untextured): BLEND, else NONE
        uint8_t flip = 0;    // Copy: SDL_RendererFlip
        bool clipOn = false; // Clip: false lifts the clip
        SDL_Color color{};   // Clear: the colour; with a texture: its colour and alpha modulation
        SDL_Texture* texture = nullptr;
        uintptr_t stamp = 0;                                  // the texture's content
        SDL_Rect rect{};                                      // Copy: source; Clip: the clip
        SDL_FRect dst{};                                      // Copy
        int vertex = 0, vertices = 0, index = 0, indices = 0; // Geometry: ranges of the pools
        // What recorded it (a display object; null for the frame's own clear and clips): lets
        // two frames' ops be paired by who drew them. No part of what is drawn.
        const void* owner = nullptr;
    };

    DrawList();
    void clear();
    // The ops recorded from now on are owner's (nullptr: the frame's own).
    void setOwner(const void* owner) { owner_ = owner; }
    // Drops every op after the first n (those before n draw no geometry).
    void keepFirst(size_t n);
    void clearScreen(SDL_Color color);
    void clip(const SDL_Rect* rect); // nullptr: no clip
    void copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_RendererFlip flip,
              SDL_Color modulation, bool blend);
    // Untextured geometry (texture nullptr) blends by the draw blend mode; textured by the
    // texture's own, under its modulation.
    void geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                  SDL_Color modulation, bool blend);

    // Issues the list to the renderer: state set only where it differs from the call before.
    // With canvas (the surface a software renderer draws into, one pixel a unit), the plain
    // blends and copies of streaming pictures are drawn into it directly (Blend.h), painting
    // what SDL would.
    void replay(SDL_Renderer* renderer, SDL_Surface* canvas = nullptr) const;
    // Issues only what falls in area (pixels of the target, its logical size at scale 1), clipped
    // to it: the clear becomes a fill of the area, every clip is cut to it, ops wholly outside
    // are skipped, and so is whatever lies beneath a copy that hides the whole area. Ends with no clip.
    void replay(SDL_Renderer* renderer, const SDL_Rect& area, SDL_Surface* canvas = nullptr) const;

    // Where the pixels painted by after may differ from those painted by before, on a target of
    // screen: a few rectangles into out (cleared first). Ops are paired by who drew them (the
    // n-th op of an owner's run with the n-th of its run in the other list), in order in both
    // lists, so an object that came or went shifts no other (one drawn at another place among
    // the others counts as gone and come). A pair counts with its bounds in both lists when it
    // differs (in what it draws, where, how, or under which clip); an op without a pair counts
    // with its own. Outside the rectangles the ops kept touch every pixel in the same order, so
    // paint it the same. A copy that scales or mirrors, or textured geometry, is sampled from where its
    // clipped rectangle starts, so a rectangle that cuts one is grown to hold it whole: a
    // replay clipped to the rectangles then paints exactly what the whole list paints there.
    static void changes(const DrawList& before, const DrawList& after, const SDL_Rect& screen,
                        std::vector<SDL_Rect>& out);

    bool operator==(const DrawList& other) const;
    const std::vector<Op>& ops() const { return ops_; }
    size_t size() const { return ops_.size(); }

private:
    // Pixels an op may touch, unclipped (a pixel of margin for rounding); the whole screen for a clear.
    SDL_Rect bounds(const Op& op, const SDL_Rect& screen) const;
    bool sameDrawing(const Op& a, const DrawList& other, const Op& b) const;
    void issue(SDL_Renderer* r, const SDL_Rect* area, SDL_Surface* canvas) const;
    // A copy drawn into canvas by our own blend or copy; false where it must go through SDL.
    static bool drawDirect(SDL_Renderer* r, const Op& op, SDL_Surface* canvas, const SDL_Rect& clip);
    // The last op that paints every pixel of area whatever lay beneath (0: none).
    size_t coverOf(const SDL_Rect& area) const;

    std::vector<Op> ops_;
    const void* owner_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

} // namespace engine
