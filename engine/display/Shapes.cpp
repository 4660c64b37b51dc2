// Shapes draw their fill, then their outline, under their world transform and alpha.
#include "engine/display/Shapes.h"

#include "engine/display/Renderer.h"

#include <algorithm>

namespace engine {

void Shape::setFillColor(Color c) {
    if (fill_ == c) return;
    fill_ = c;
    invalidate();
}

void Shape::setStrokeColor(Color c) {
    if (stroke_ == c) return;
    stroke_ = c;
    invalidate();
}

void Shape::setStrokeWidth(double w) {
    // A negative width becomes 0, which draw() takes as no outline.
    strokeWidth_ = std::max(0.0, w);
    invalidate();
}

void Shape::setSize(double w, double h) { DisplayObject::setSize(w, h); }

void Shape::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    // Comes before the early returns, so it runs even when the shape ends up drawing nothing.
    markDrawn();
    if (!drawable(parentAlpha)) return;
    const Transform world = parentWorld * localTransform();
    const double a = parentAlpha * alpha;
    if (renderer.clippedOut([&] { return boundsIn(world); })) return;
    renderer.fillBox(world, width_, height_, cornerRadius(), fill_, a);
    // Drawn after the fill because the inner half of the outline lies over the fill's edge.
    if (strokeWidth_ > 0) renderer.strokeBox(world, width_, height_, cornerRadius(), strokeWidth_, stroke_, a);
}

bool Shape::hidesArea(const Transform& world, double alpha, const Bounds& area) const {
    // Only for an axis-aligned box do the bounds match the shape; a rotated one leaves their
    // corners bare.
    return opaqueBoxAt(alpha) && world.axisAligned() && boundsIn(world).covers(area);
}

bool Shape::hidesAreaUnder(const Transform& parentWorld, double alpha, const Bounds& area) const {
    // Testing opacity first spares most see-through or rounded shapes the matrix product.
    return opaqueBoxAt(alpha) && hidesArea(parentWorld * localTransform(), alpha, area);
}

void RoundedRect::setRadius(double r) {
    // Only the lower limit is applied here. The renderer caps the radius when drawing: 50 on a 40
    // by 20 box is drawn as 10.
    radius_ = std::max(0.0, r);
    invalidate();
}

void Line::setFillColor(Color c) {
    color_ = c;
    invalidate();
}

void Line::setStrokeWidth(double w) {
    lineWidth_ = std::max(0.0, w);
    invalidate();
}

Bounds Line::localBox() const {
    // Starts at the origin because that is the line's first point: offsets (0, 0) and (30, -10)
    // give x 0 to 30 and y -10 to 0. The line's width is not counted.
    Bounds b{0, 0, 0, 0};
    for (auto& p : points_) {
        b.xMin = std::min(b.xMin, p.first);
        b.xMax = std::max(b.xMax, p.first);
        b.yMin = std::min(b.yMin, p.second);
        b.yMax = std::max(b.yMax, p.second);
    }
    return b;
}

void Line::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    markDrawn();
    if (!drawable(parentAlpha)) return;
    renderer.polyline(parentWorld * localTransform(), points_, lineWidth_, color_, parentAlpha * alpha);
}

} // namespace engine
