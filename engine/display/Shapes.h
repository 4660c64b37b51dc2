// Filled shapes: rectangles, rounded rectangles, circles, and plain lines.
// Each is drawn as triangles through the renderer (so rotation and scale apply), with an
// optional outline centred on its edge. Sizes and widths are content units.
#pragma once

#include "engine/display/DisplayObject.h"

namespace engine {

struct RectDef {
    double left = 0, top = 0; // top-left corner in the parent's coordinates
    double width = 0, height = 0;
    Color fill{255, 255, 255, 255};
    Color stroke{0, 0, 0, 255};
    double strokeWidth = 0; // 0: no outline
};

struct RoundedRectDef : RectDef {
    double radius = 0; // corner radius, limited to half the shorter side
};

// A circle is placed by its centre, unlike the other shapes.
struct CircleDef {
    double x = 0, y = 0; // centre in the parent's coordinates
    double radius = 0;
    Color fill{255, 255, 255, 255};
    Color stroke{0, 0, 0, 255};
    double strokeWidth = 0;
};

struct LineDef {
    std::vector<std::pair<double, double>> points{}; // in the parent's coordinates, 2 or more
    Color color{255, 255, 255, 255};
    double width = 1;
};

// Rectangle with an optional corner radius; Rect, RoundedRect and Circle are all this shape.
class Shape : public DisplayObject {
public:
    void setFillColor(Color c) override;
    void setStrokeColor(Color c);
    void setStrokeWidth(double w);
    Color fillColor() const { return fill_; }
    Color strokeColor() const { return stroke_; }
    double strokeWidth() const { return strokeWidth_; }
    void setSize(double w, double h) override;
    void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) override;

    bool hidesArea(const Transform& world, double alpha, const Bounds& area) const override;
    bool hidesAreaUnder(const Transform& parentWorld, double alpha, const Bounds& area) const override;

protected:
    friend class Group;
    virtual double cornerRadius() const { return 0; }
    // Paints its whole box opaquely at alpha.
    bool opaqueBoxAt(double alpha) const { return alpha >= 1 && fill_.a == 255 && cornerRadius() <= 0; }
    Color fill_{255, 255, 255, 255};
    Color stroke_{0, 0, 0, 255};
    double strokeWidth_ = 0;
};

class Rect : public Shape {};

class RoundedRect : public Shape {
public:
    double radius() const { return radius_; }
    void setRadius(double r);

protected:
    double cornerRadius() const override { return radius_; }

private:
    friend class Group;
    double radius_ = 0;
};

class Circle : public Shape {
public:
    double radius() const { return width_ / 2; }
    void setRadius(double r) { setSize(2 * r, 2 * r); }

protected:
    double cornerRadius() const override { return width_ / 2; }
};

// A polyline. Its x, y is its first point; the other points keep their offsets from it.
class Line : public DisplayObject {
public:
    void setFillColor(Color c) override; // the line's colour
    void setStrokeWidth(double w);
    void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) override;

protected:
    Bounds localBox() const override;
    void referenceOffset(double& rx, double& ry) const override { rx = ry = 0; }

private:
    friend class Group;
    std::vector<std::pair<double, double>> points_; // relative to the first point
    Color color_{255, 255, 255, 255};
    double lineWidth_ = 1;
};

} // namespace engine
