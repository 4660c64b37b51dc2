/*
 * Builds a scroll view and handles its clipping, scroll range and hit testing. The window itself
 * stays put: scrolling changes only the y of the content group created with it. The range is
 * worked out from the content's bounds at each call, so children added later extend it without any
 * notice.
 */
#include "engine/widget/ScrollView.h"

#include "engine/display/Renderer.h"

#include <algorithm>

namespace engine {

namespace {
struct MadeScrollView : ScrollView {};
} // namespace

std::shared_ptr<ScrollView> Group::newScrollView(const ScrollViewDef& def) {
    auto sv = std::make_shared<MadeScrollView>();
    sv->res_ = res_;
    sv->viewW_ = std::max(0.0, def.width);
    sv->viewH_ = std::max(0.0, def.height);
    sv->scrollHeight_ = def.scrollHeight;
    sv->threshold_ = def.scrollThreshold;
    // The view's own origin is its top-left corner, like a group's.
    sv->x = def.left;
    sv->y = def.top;
    std::shared_ptr<ScrollView> ref = sv;
    ref->content_ = ref->newGroup();
    insert(ref);
    return ref;
}

double ScrollView::scrollHeight() const {
    const Bounds b = content_->childBounds();
    return std::max(scrollHeight_, content_->numChildren() ? b.yMax : 0.0);
}

// Zero when the content fits: a window 400 high over 1000 of content gives -600, over 300 gives 0.
// As the result is never above 0, the limits scrollToY hands to std::clamp stay in order, which
// std::clamp requires.
double ScrollView::minScrollY() const { return std::min(0.0, viewH_ - scrollHeight()); }

void ScrollView::scrollToY(double y) { content_->y = std::clamp(y, minScrollY(), 0.0); }

Bounds ScrollView::boundsIn(const Transform& world) const { return world.box(0, 0, viewW_, viewH_); }

void ScrollView::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    markDrawn();
    if (!drawable(parentAlpha)) return;
    const Transform world = parentWorld * localTransform();
    renderer.pushClip(boundsIn(world));
    drawChildren(renderer, world, parentAlpha * alpha);
    renderer.popClip();
}

bool ScrollView::collectHits(double cx, double cy, const Transform& parentWorld, std::vector<DisplayObjectRef>& out) {
    if ((!isVisible && !isHitTestable) || !takesTouches) return false;
    const Transform world = parentWorld * localTransform();
    // Nothing outside the window is hit, and the window itself takes the finger so it can
    // scroll even where no child lies.
    if (!boundsIn(world).contains(cx, cy)) return false;
    // Walked from last to first, with the view added after them, so the children's hits come
    // before the view's own in out.
    for (size_t i = children_.size(); i-- > 0;) {
        auto c = children_[i];
        c->collectHits(cx, cy, world, out);
    }
    out.push_back(shared_from_this());
    return true;
}

} // namespace engine
