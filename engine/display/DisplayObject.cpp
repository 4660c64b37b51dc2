// The base object: transform, bounds, listeners and removal. A redraw is decided by comparing
// the plain fields with what the last draw saw, so game code may set x, y, alpha directly.
#include "engine/display/DisplayObject.h"

#include "engine/display/Group.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

const char* phaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
    }
    return "";
}

Transform Transform::inverse() const {
    const double det = a * d - b * c;
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Bounds Transform::box(double x0, double y0, double x1, double y1) const {
    double px[4], py[4];
    apply(x0, y0, px[0], py[0]);
    apply(x1, y0, px[1], py[1]);
    apply(x1, y1, px[2], py[2]);
    apply(x0, y1, px[3], py[3]);
    Bounds b{px[0], py[0], px[0], py[0]};
    for (int i = 1; i < 4; ++i) {
        b.xMin = std::min(b.xMin, px[i]);
        b.xMax = std::max(b.xMax, px[i]);
        b.yMin = std::min(b.yMin, py[i]);
        b.yMax = std::max(b.yMax, py[i]);
    }
    return b;
}

DisplayObject::~DisplayObject() = default;

void DisplayObject::setSize(double w, double h) {
    width_ = std::max(0.0, w);
    height_ = std::max(0.0, h);
    invalidate();
}

void DisplayObject::referenceOffset(double& rx, double& ry) const {
    rx = anchorX_ * width();
    ry = anchorY_ * height();
}

void DisplayObject::setAnchor(double ax, double ay) {
    anchorX_ = ax;
    anchorY_ = ay;
    invalidate();
}

void DisplayObject::setReferencePoint(double ax, double ay) {
    // Keep the box where it is: move x, y by the shift of the reference point, through the
    // object's own rotation and scale.
    double ox, oy, nx, ny;
    referenceOffset(ox, oy);
    setAnchor(ax, ay);
    referenceOffset(nx, ny);
    Transform rs = localTransform();
    rs.tx = rs.ty = 0;
    double dx, dy;
    // localTransform already includes the new offset; only the linear part matters here.
    rs.apply(nx - ox, ny - oy, dx, dy);
    x += dx;
    y += dy;
}

void DisplayObject::setTopLeft(double left, double top) {
    double rx, ry;
    referenceOffset(rx, ry);
    const Bounds box = localBox();
    x = left + (rx - box.xMin);
    y = top + (ry - box.yMin);
}

Transform DisplayObject::localTransform() const {
    // Most objects never turn: skip the sine and cosine (exactly 1 and 0 there anyway).
    const double rad = rotation * M_PI / 180.0;
    const double cs = rotation == 0 ? 1.0 : std::cos(rad), sn = rotation == 0 ? 0.0 : std::sin(rad);
    double rx, ry;
    referenceOffset(rx, ry);
    // T(x, y) * R * S * T(-rx, -ry)
    Transform t;
    t.a = cs * xScale;
    t.b = sn * xScale;
    t.c = -sn * yScale;
    t.d = cs * yScale;
    t.tx = x - (t.a * rx + t.c * ry);
    t.ty = y - (t.b * rx + t.d * ry);
    return t;
}

Transform DisplayObject::worldTransform() const {
    Transform t = localTransform();
    for (const Group* p = parent_; p; p = p->parent_) t = p->localTransform() * t;
    return t;
}

Bounds DisplayObject::boundsIn(const Transform& world) const {
    const Bounds box = localBox();
    return world.box(box.xMin, box.yMin, box.xMax, box.yMax);
}

Bounds DisplayObject::contentBounds() const { return boundsIn(worldTransform()); }

void DisplayObject::localToContent(double lx, double ly, double& cx, double& cy) const {
    // Local coordinates are the object's own: for a group its children's space, for a leaf
    // its box with (0, 0) at the top-left.
    worldTransform().apply(lx, ly, cx, cy);
}

void DisplayObject::contentToLocal(double cx, double cy, double& lx, double& ly) const {
    worldTransform().inverse().apply(cx, cy, lx, ly);
}

void DisplayObject::toFront() {
    if (!parent_) return;
    Group* p = parent_;
    auto self = shared_from_this();
    p->detach(this);
    p->insert(self);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    Group* p = parent_;
    auto self = shared_from_this();
    p->detach(this);
    p->insert(0, self);
}

void DisplayObject::removeSelf() {
    if (removed_) return;
    auto keep = shared_from_this(); // the parent may hold the last reference
    if (parent_) parent_->detach(this);
    markRemoved();
}

void DisplayObject::markRemoved() {
    removed_ = true;
    // Listeners often capture their own objects; dropping them breaks those cycles.
    if (dispatching_ > 0)
        for (auto& l : listeners_) l.second.reset();
    else listeners_.clear();
    onRemoved();
}

bool DisplayObject::addEventListener(const std::string& name, TouchListenerRef listener) {
    if (!listener || removed_) return false;
    for (auto& l : listeners_)
        if (l.second == listener && l.first == name) return false;
    listeners_.emplace_back(name, std::move(listener));
    return true;
}

void DisplayObject::removeEventListener(const std::string& name, const TouchListenerRef& listener) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == name && it->second == listener) {
            if (dispatching_ > 0) it->second.reset(); // tombstone: the walk in progress keeps its indices
            else listeners_.erase(it);
            return;
        }
}

TouchListenerRef DisplayObject::on(const std::string& name, TouchListener fn) {
    auto ref = std::make_shared<TouchListener>(std::move(fn));
    addEventListener(name, ref);
    return ref;
}

bool DisplayObject::hasListeners(const std::string& name) const {
    for (auto& l : listeners_)
        if (l.second && l.first == name) return true;
    return false;
}

bool DisplayObject::dispatchTouch(TouchEvent& event) {
    if (removed_) return false;
    auto keep = shared_from_this();
    bool handled = false;
    ++dispatching_;
    for (size_t i = 0; i < listeners_.size() && !removed_; ++i) {
        if (listeners_[i].first != event.name) continue;
        auto fn = listeners_[i].second; // survives its own removal
        if (!fn) continue;
        event.target = this;
        if ((*fn)(event)) {
            handled = true;
            break;
        }
    }
    if (--dispatching_ == 0)
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return !l.second; }),
                         listeners_.end());
    return handled;
}

void DisplayObject::draw(Renderer&, const Transform&, double) { markDrawn(); }

bool DisplayObject::collectHits(double cx, double cy, const Transform& parentWorld,
                                std::vector<DisplayObjectRef>& out) {
    if ((!isVisible && !isHitTestable) || !takesTouches) return false;
    const Transform world = parentWorld * localTransform();
    if (world.axisAligned()) {
        // Nearly every object is unturned: its column is tried first, and most misses end
        // there. The corners are the ones Transform::box takes, worked out the same way.
        const Bounds box = localBox();
        double x0, y0, x1, y1;
        world.apply(box.xMin, box.yMin, x0, y0);
        world.apply(box.xMax, box.yMax, x1, y1);
        if (!(cx >= std::min(x0, x1) && cx <= std::max(x0, x1))) return false;
        if (!(cy >= std::min(y0, y1) && cy <= std::max(y0, y1))) return false;
    } else if (!boundsIn(world).contains(cx, cy)) {
        return false;
    }
    out.push_back(shared_from_this());
    return true;
}

void DisplayObject::markDrawn() {
    // Written only when it changes: the walk marks thousands of objects a frame, most as they
    // were, and leaves those clean in the cache.
    if (!ownChanged()) return;
    drawn_ = {x, y, xScale, yScale, rotation, alpha, anchorX_, anchorY_, isVisible};
    changed_ = false;
}

bool DisplayObject::ownChanged() const {
    return changed_ || drawn_.x != x || drawn_.y != y || drawn_.xScale != xScale || drawn_.yScale != yScale ||
           drawn_.rotation != rotation || drawn_.alpha != alpha || drawn_.anchorX != anchorX_ ||
           drawn_.anchorY != anchorY_ || drawn_.isVisible != isVisible;
}

bool DisplayObject::changedSinceDrawn() const { return ownChanged(); }

} // namespace engine
