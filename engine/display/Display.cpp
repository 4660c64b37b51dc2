#include "engine/display/Display.h"

namespace engine {

Display::Display(SDL_Renderer* renderer, double contentWidth, double contentHeight)
    : width_(contentWidth), height_(contentHeight), res_(std::make_shared<Resources>(renderer)),
      renderer_(renderer) {
    scenes_ = Group::makeRoot(res_);
    stage_ = Group::makeRoot(res_);
    alerts_ = Group::makeRoot(res_);
    scenes_->name = "scenes";
    stage_->name = "stage";
    alerts_->name = "alerts";
}

Display::~Display() {
    // Break the cycles listeners make (a listener holding its own object), then let the
    // textures go while the renderer still stands.
    alerts_->removeAll();
    stage_->removeAll();
    scenes_->removeAll();
    res_->shutdown();
}

TextSize Display::measureText(const TextDef& def) {
    res_->fonts.layout(def, measureLayout_);
    return {def.width > 0 ? def.width : measureLayout_.width, def.height > 0 ? def.height : measureLayout_.height};
}

void Display::hitTest(double x, double y, std::vector<DisplayObjectRef>& out) {
    const Transform identity;
    // A root itself is never a target: it is the whole screen, not an object on it.
    for (Group* root : {alerts_.get(), stage_.get(), scenes_.get()}) {
        size_t before = out.size();
        if (root->collectHits(x, y, identity, out) && out.size() > before) out.pop_back();
    }
}

bool Display::needsRedraw() const {
    return forced_ || scenes_->changedSinceDrawn() || stage_->changedSinceDrawn() || alerts_->changedSinceDrawn();
}

void Display::render() {
    forced_ = false;
    SDL_Renderer* r = renderer_.sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderClear(r);
    const Transform identity;
    scenes_->draw(renderer_, identity, 1);
    stage_->draw(renderer_, identity, 1);
    alerts_->draw(renderer_, identity, 1);
}

} // namespace engine
