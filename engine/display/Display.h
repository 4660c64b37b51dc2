// The screen: three root layers drawn and hit in order — the scene layer at the bottom (scene
// views), the stage above it (what the game puts on screen itself: header, tab bar, popups)
// and the alert layer above everything. Owns the renderer helpers and the shared resources;
// decides whether anything changed since the last frame. Knows nothing of scenes or input.
#pragma once

#include "engine/display/DisplayObject.h"
#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "engine/display/Renderer.h"
#include "engine/display/Resources.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

#include <memory>

namespace engine {

class Display {
public:
    Display(SDL_Renderer* renderer, double contentWidth, double contentHeight);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    double contentWidth() const { return width_; }
    double contentHeight() const { return height_; }

    Group& stage() { return *stage_; }
    const std::shared_ptr<Group>& stageRef() const { return stage_; }
    Group& sceneLayer() { return *scenes_; }
    Group& alertLayer() { return *alerts_; }

    // Size of a text as newText(def) would lay it out, without making it.
    TextSize measureText(const TextDef& def);

    // Objects hit at a content point, topmost first, across the three layers.
    void hitTest(double x, double y, std::vector<DisplayObjectRef>& out);
    // Whether the screen would show anything else than it does since the last render. What lies
    // under a cover (an opaque box or picture over the whole screen, such as a page's
    // background) is not on screen: its changes ask for nothing and it is not drawn. Objects
    // whose own fields say nothing changed cost one walk; otherwise the frame is made into a
    // draw list and compared with the one drawn last: the same list paints the same pixels.
    bool needsRedraw();
    // Clears to black and draws the three layers, from the topmost cover up, the whole screen
    // (the caller presents).
    void render();
    // What a frame does: one walk into a draw list, drawn only when it differs from the list
    // drawn last or the picture was lost. Returns whether it drew (the caller presents).
    bool drawIfChanged();
    // The picture was lost or never shown (a window exposed or resized, a screenshot drawn and
    // not presented): the next frame draws, whatever it holds.
    void requestRedraw() { forced_ = true; }
    // Objects were marked drawn by a draw the screen did not see (a capture): the next frame
    // compares its list instead of trusting the marks.
    void recheck() { stale_ = true; }
    // Renders so far (for benchmarks and tests of what forces a redraw), and how many of them
    // drew the very list drawn before (identical pixels: a wasted redraw).
    uint64_t renders() const { return renders_; }
    uint64_t identicalRenders() const { return identical_; }
    // The SDL calls of the last render.
    const DrawList& drawn() const { return drawn_; }
    // Where the last render drew, in content units: nullptr for the whole screen. Where the
    // target keeps its pixels between frames (the software renderer's surface, at content size)
    // a frame redraws only the rectangles where its draw list paints differently from the one
    // drawn before; elsewhere, or after requestRedraw(), it draws everything.
    const std::vector<SDL_Rect>* changedRects() const { return whole_ ? nullptr : &changed_; }
    // Off: every frame that draws, draws the whole screen (to compare with the changed-region path).
    void setDrawChangedOnly(bool on) { changedOnly_ = on; }
    // The surface the software renderer draws into, when it is one pixel a content unit
    // (nullptr: none): the plain blends are then drawn into it directly.
    void setCanvas(SDL_Surface* canvas) { canvas_ = canvas; }
    SDL_Surface* canvas() const { return canvas_; }
    Resources& resources() { return *res_; }
    // The drawing helpers, for drawing one object elsewhere (engine/display/Capture.h).
    Renderer& renderer() { return renderer_; }

private:
    // One walk over the tree in draw order: the last cover, and where the last change lies.
    struct Scan {
        const DisplayObject* cover = nullptr;
        size_t coverAt = 0;    // the cover's place in draw order
        size_t next = 0;       // places handed out so far
        bool changed = false;  // anything changed at all
        size_t lastChange = 0; // the latest place of a change (a group's: its last descendant)
    };
    void scan(const DisplayObject& object, const Transform& parentWorld, double parentAlpha, bool clipped,
              bool parentChanged, Scan& s) const;
    Scan scanAll() const;
    // Whether the marks show a change on screen since the last walk.
    bool marksChanged(const Scan& s) const;
    // Walks the tree into next_, marking every object drawn, skipping what lay under the
    // last frame's cover (walked again from the start when that cover no longer hides).
    void record();
    void walk(const DisplayObject* cover);
    // Whether the frame differs from the one drawn last; walks into next_ when the marks say so.
    bool differs();
    // Draws next_ (whole: all of the screen, else only where it changed) and keeps it as what
    // the screen shows.
    void commit(bool whole = false);

    double width_, height_;
    std::shared_ptr<Resources> res_;
    Renderer renderer_;
    std::shared_ptr<Group> scenes_, stage_, alerts_;
    bool forced_ = true;
    bool stale_ = false;                            // the marks can't be trusted: compare lists
    bool pending_ = false;                          // a walk found a new frame that is not drawn yet
    std::weak_ptr<const DisplayObject> drawnCover_; // the cover of the last render, if any
    bool drewCover_ = false;
    uint64_t renders_ = 0, identical_ = 0;
    DrawList drawn_, next_; // the last render's list; the one being made
    bool changedOnly_ = true;
    SDL_Surface* canvas_ = nullptr;
    bool whole_ = true;             // the last render drew the whole screen
    std::vector<SDL_Rect> changed_; // else where it drew
    TextLayout measureLayout_;
};

} // namespace engine
