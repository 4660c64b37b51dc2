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
    // Whether anything on screen changed since the last render.
    bool needsRedraw() const;
    // Clears to black and draws the three layers (the caller presents).
    void render();
    void requestRedraw() { forced_ = true; }
    Resources& resources() { return *res_; }
    // The drawing helpers, for drawing one object elsewhere (engine/display/Capture.h).
    Renderer& renderer() { return renderer_; }

private:
    double width_, height_;
    std::shared_ptr<Resources> res_;
    Renderer renderer_;
    std::shared_ptr<Group> scenes_, stage_, alerts_;
    bool forced_ = true;
    TextLayout measureLayout_;
};

} // namespace engine
