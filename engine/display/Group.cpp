// Groups: child order, insertion, removal, bounds, drawing and hit collection, and the
// factories that make every display object with its top-left at the def's left/top.
#include "engine/display/Group.h"

#include "engine/display/Image.h"
#include "engine/display/Mask.h"
#include "engine/display/Renderer.h"
#include "engine/display/Resources.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
// Objects are made only here, so make_shared needs a way past the protected constructors.
template <class T> struct Made : T {};
template <class T> std::shared_ptr<T> make() { return std::make_shared<Made<T>>(); }
} // namespace

std::shared_ptr<Group> Group::makeRoot(std::shared_ptr<Resources> res) {
    auto g = make<Group>();
    g->res_ = std::move(res);
    return g;
}

DisplayObjectRef Group::child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }

int Group::indexOf(const DisplayObject* object) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == object) return static_cast<int>(i);
    return -1;
}

void Group::insert(const DisplayObjectRef& object) { insert(children_.size(), object); }

void Group::insert(size_t index, const DisplayObjectRef& object) {
    if (!object || object.get() == this || object->removed() || removed()) return;
    // A group can't go inside its own subtree.
    for (const Group* p = this; p; p = p->parent_)
        if (p == object.get()) return;
    auto keep = object;
    if (object->parent_) object->parent_->detach(object.get());
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
    invalidate();
}

void Group::detach(DisplayObject* object) {
    int i = indexOf(object);
    if (i < 0) return;
    object->parent_ = nullptr;
    children_.erase(children_.begin() + i);
    invalidate();
}

void Group::removeAll() {
    while (!children_.empty()) children_.back()->removeSelf();
}

Group::~Group() = default;

void Group::onRemoved() {
    // Children stay attached to a removed group (a holder may still look at them), but none
    // of them takes part any more.
    for (auto& c : children_) c->markRemoved();
    if (maskBuffers_) maskBuffers_->release();
}

namespace {

// The box around every child's box as boxOf gives it; {0, 0, 0, 0} for no children.
template <class BoxOf> Bounds unionOf(const std::vector<DisplayObjectRef>& children, BoxOf boxOf) {
    bool any = false;
    Bounds b{0, 0, 0, 0};
    for (auto& c : children) {
        Bounds cb = boxOf(*c);
        if (!any) {
            b = cb;
            any = true;
        } else {
            b.xMin = std::min(b.xMin, cb.xMin);
            b.yMin = std::min(b.yMin, cb.yMin);
            b.xMax = std::max(b.xMax, cb.xMax);
            b.yMax = std::max(b.yMax, cb.yMax);
        }
    }
    return b;
}

} // namespace

Bounds Group::childBounds() const {
    return unionOf(children_, [](const DisplayObject& c) { return c.boundsIn(c.localTransform()); });
}

void Group::setAnchor(double ax, double ay) {
    const Bounds b = childBounds();
    refX_ = b.xMin + ax * b.width();
    refY_ = b.yMin + ay * b.height();
    DisplayObject::setAnchor(ax, ay);
}

Bounds Group::boundsIn(const Transform& world) const {
    if (children_.empty()) {
        double ox, oy;
        world.apply(0, 0, ox, oy);
        return {ox, oy, ox, oy};
    }
    return unionOf(children_, [&world](const DisplayObject& c) { return c.boundsIn(world * c.localTransform()); });
}

namespace {

// The first lines of an object, as many as a picture's draw reads (the common leaf; its file
// path, last, is not read).
constexpr size_t kObjectBytes = sizeof(Image) - sizeof(std::string);

void prefetchObject(const DisplayObject* o) {
    const char* p = reinterpret_cast<const char*>(o);
    for (size_t at = 0; at < kObjectBytes; at += 64) __builtin_prefetch(p + at);
}

} // namespace

void Group::drawChildren(Renderer& renderer, const Transform& world, double alpha) {
    // Index walk: drawing never calls game code, but stay safe against a changed list. The
    // renderer fetches what comes next from the last walk's path; the objects a few children on
    // are fetched too, for a path that changed here (their pointers are in the list read now).
    const size_t n = children_.size();
    renderer.reads(children_.data(), n * sizeof(children_[0]));
    for (size_t i = 0; i < n; ++i) {
        if (i + 3 < n) prefetchObject(children_[i + 3].get());
        renderer.reads(children_[i].get(), kObjectBytes);
        if (!renderer.hidden(*children_[i], world, alpha)) children_[i]->draw(renderer, world, alpha);
    }
}

void Group::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    markDrawn();
    if (!drawable(parentAlpha)) return;
    if (mask_) drawMasked(renderer, parentWorld * localTransform(), parentAlpha * alpha);
    else drawChildren(renderer, parentWorld * localTransform(), parentAlpha * alpha);
}

bool Group::collectHits(double cx, double cy, const Transform& parentWorld, std::vector<DisplayObjectRef>& out) {
    if ((!isVisible && !isHitTestable) || !takesTouches) return false;
    const Transform world = parentWorld * localTransform();
    bool any = false;
    // No game code runs while hits are collected, so the list stays as it is: no reference
    // counting per child (every tap walks every falling cat three times). As in drawing, the
    // next child is fetched while this one is tried: a tap comes after frames that evicted it.
    for (size_t i = children_.size(); i-- > 0;) {
        if (i > 0) prefetchObject(children_[i - 1].get());
        any = children_[i]->collectHits(cx, cy, world, out) || any;
    }
    if (any) out.push_back(shared_from_this());
    return any;
}

bool Group::changedSinceDrawn() const {
    if (ownChanged()) return true;
    if (!isVisible || alpha <= 0) return false;
    for (auto& c : children_)
        if (c->changedSinceDrawn()) return true;
    return false;
}

template <class T> std::shared_ptr<T> Group::adopt(std::shared_ptr<T> object) {
    object->res_ = res_;
    insert(object);
    return object;
}

std::shared_ptr<Group> Group::newGroup() { return adopt(make<Group>()); }

std::shared_ptr<Rect> Group::newRect(const RectDef& def) {
    auto r = make<Rect>();
    r->width_ = std::max(0.0, def.width);
    r->height_ = std::max(0.0, def.height);
    r->fill_ = def.fill;
    r->stroke_ = def.stroke;
    r->strokeWidth_ = def.strokeWidth;
    r->setTopLeft(def.left, def.top);
    return adopt(r);
}

std::shared_ptr<RoundedRect> Group::newRoundedRect(const RoundedRectDef& def) {
    auto r = make<RoundedRect>();
    r->width_ = std::max(0.0, def.width);
    r->height_ = std::max(0.0, def.height);
    r->radius_ = std::max(0.0, def.radius);
    r->fill_ = def.fill;
    r->stroke_ = def.stroke;
    r->strokeWidth_ = def.strokeWidth;
    r->setTopLeft(def.left, def.top);
    return adopt(r);
}

std::shared_ptr<Circle> Group::newCircle(const CircleDef& def) {
    auto c = make<Circle>();
    c->width_ = c->height_ = 2 * std::max(0.0, def.radius);
    c->fill_ = def.fill;
    c->stroke_ = def.stroke;
    c->strokeWidth_ = def.strokeWidth;
    c->x = def.x;
    c->y = def.y;
    return adopt(c);
}

std::shared_ptr<Line> Group::newLine(const LineDef& def) {
    auto l = make<Line>();
    if (!def.points.empty()) {
        l->x = def.points[0].first;
        l->y = def.points[0].second;
        for (auto& p : def.points) l->points_.emplace_back(p.first - l->x, p.second - l->y);
    }
    l->color_ = def.color;
    l->lineWidth_ = def.width;
    return adopt(l);
}

std::shared_ptr<Image> Group::newImage(const ImageDef& def) {
    if (!res_ || !res_->alive) return nullptr;
    const Texture* tex = res_->textures.get(def.path);
    if (!tex) {
        std::fprintf(stderr, "engine: can't load image %s\n", def.path.c_str());
        return nullptr;
    }
    auto img = make<Image>();
    img->askedSource_ = def.source;
    img->askedWidth_ = std::max(0.0, def.width);
    img->askedHeight_ = std::max(0.0, def.height);
    img->show(*tex);
    img->setTopLeft(def.left, def.top);
    return adopt(img);
}

std::shared_ptr<Text> Group::newText(const TextDef& def) {
    auto t = make<Text>();
    t->res_ = res_;
    t->def_ = def;
    t->setTopLeft(def.left, def.top);
    return adopt(t);
}

} // namespace engine
