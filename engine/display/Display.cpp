#include "engine/display/Display.h"

#include <algorithm>

namespace engine {

Display::Display(SDL_Renderer* renderer, double contentWidth, double contentHeight)
    : width_(contentWidth), height_(contentHeight), res_(std::make_shared<Resources>(renderer)), renderer_(renderer) {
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

// Places follow draw order. A change of a group (moved, faded, a child taken out) touches all
// it holds, so it counts at its last descendant; a hidden or faded-out object's children are
// not drawn, so only its own change counts.
void Display::scan(const DisplayObject& o, const Transform& parentWorld, double parentAlpha, bool clipped,
                   bool parentChanged, Scan& s) const {
    const size_t at = s.next++;
    const bool changed = parentChanged || o.ownChanged();
    const double alpha = parentAlpha * o.alpha;
    if (o.isVisible && alpha > 0) {
        const Transform world = parentWorld * o.localTransform();
        if (!clipped && o.hidesArea(world, alpha, Bounds{0, 0, width_, height_})) {
            s.cover = &o;
            s.coverAt = at;
        }
        if (auto* g = dynamic_cast<const Group*>(&o))
            for (const auto& c : g->children()) scan(*c, world, alpha, clipped || o.clipsChildren(), changed, s);
    }
    if (changed) {
        s.changed = true;
        s.lastChange = std::max(s.lastChange, s.next - 1);
    }
}

Display::Scan Display::scanAll() const {
    Scan s;
    const Transform identity;
    for (const Group* root : {scenes_.get(), stage_.get(), alerts_.get()}) scan(*root, identity, 1, false, false, s);
    return s;
}

bool Display::marksChanged(const Scan& s) const {
    const bool sameCover = s.cover ? drawnCover_.lock().get() == s.cover : !drewCover_;
    return !sameCover || (s.changed && s.lastChange >= s.coverAt);
}

void Display::walk(const DisplayObject* cover) {
    res_->textures.beginFrame();
    next_.clear();
    next_.clip(nullptr);
    // A cover found by the walk drops what was recorded before it, the clear too where the
    // screen keeps its pixels between frames (the software renderer's surface) and nothing
    // outside the content (black bands left by a resize) is left to clear. Elsewhere, and on a
    // frame after the picture was lost, the clear stays.
    const bool clearStays = forced_ || !res_->textures.software();
    if (clearStays) next_.clearScreen({0, 0, 0, 255});
    renderer_.record(&next_);
    if (!clearStays) next_.clearScreen({0, 0, 0, 255});
    renderer_.setCover(cover, Bounds{0, 0, width_, height_});
    const Transform identity;
    for (Group* root : {scenes_.get(), stage_.get(), alerts_.get()})
        if (!renderer_.hidden(*root, identity, 1)) root->draw(renderer_, identity, 1);
    renderer_.record(nullptr);
}

void Display::record() {
    const auto assumed = drawnCover_.lock();
    walk(assumed.get());
    if (assumed && renderer_.coverLost()) walk(nullptr);
    const DisplayObject* found = renderer_.coverFound();
    renderer_.setCover(nullptr);
    drewCover_ = found != nullptr;
    drawnCover_ = found ? found->weak_from_this() : std::weak_ptr<const DisplayObject>();
}

bool Display::differs() {
    if (!stale_ && !marksChanged(scanAll())) return false;
    stale_ = false;
    record();
    // Moved back where it was, made anew just as it was, changed under an invisible parent...
    // what the screen shows already needs no drawing.
    return !(next_ == drawn_);
}

void Display::commit(bool whole) {
    SDL_Renderer* sdl = renderer_.sdl();
    int w = 0, h = 0;
    // The target one pixel a content unit: it can be drawn in part where it keeps its pixels,
    // and into directly where it is the canvas.
    const bool unitTarget = SDL_GetRenderTarget(sdl) == nullptr && SDL_GetRendererOutputSize(sdl, &w, &h) == 0 &&
                            w == static_cast<int>(width_) && h == static_cast<int>(height_);
    const bool inPart =
        !whole && changedOnly_ && !forced_ && res_->textures.software() && unitTarget && drawn_.size() > 0;
    SDL_Surface* canvas = unitTarget && canvas_ && canvas_->w == w && canvas_->h == h ? canvas_ : nullptr;
    forced_ = stale_ = pending_ = false;
    ++renders_;
    if (next_ == drawn_) ++identical_;
    std::swap(drawn_, next_);
    whole_ = true;
    if (inPart) {
        DrawList::changes(next_, drawn_, SDL_Rect{0, 0, w, h}, changed_);
        long area = 0;
        for (const SDL_Rect& r : changed_) area += static_cast<long>(r.w) * r.h;
        // Past most of the screen, one whole draw costs less than the parts.
        whole_ = area > static_cast<long>(w) * h * 3 / 4;
    }
    if (whole_) {
        drawn_.replay(sdl, canvas);
        return;
    }
    for (const SDL_Rect& r : changed_) drawn_.replay(sdl, r, canvas);
}

bool Display::needsRedraw() {
    // A walk that found a new frame marked its objects drawn: the answer stays yes until drawn.
    if (!forced_ && !pending_) pending_ = differs();
    return forced_ || pending_;
}

void Display::render() {
    record();
    commit(true);
}

// The walk costs less than the marks' scan followed by a walk when anything moves, and an idle
// frame is rare: a window that shows nothing moving sleeps until a timer or an input.
bool Display::drawIfChanged() {
    record();
    if (!forced_ && !pending_ && next_ == drawn_) return false;
    commit();
    return true;
}

} // namespace engine
