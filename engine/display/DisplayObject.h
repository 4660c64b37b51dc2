// The display tree's base object: position, scale, rotation, alpha, visibility, listeners.
// Positions are content units, origin top-left, y down. A constructor's left/top place the
// object's top-left corner; afterwards x, y move its reference point (anchor, the centre by
// default). A group's x, y is its own origin; its children are placed relative to it.
// Objects are shared_ptr-owned by their parent; removeSelf() takes an object (and its children)
// out of the tree for good, and every holder can ask removed() before touching it.
//
// Objects are made only by the factories of a Group (see Group.h), e.g.
//     engine::RectDef def; def.left = 10; def.top = 20; def.width = 100; def.height = 50;
//     auto r = engine.stage().newRect(def);      // top-left at (10, 20), r->x == 60
// Plain fields (x, y, alpha, ...) may be set directly; the display notices the change and
// redraws on the next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Group;
class Renderer;
class DisplayObject;
struct Resources;

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255; // 0 to 255
    bool operator==(const Color&) const = default;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // content units
    bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
    bool covers(const Bounds& o) const { return xMin <= o.xMin && yMin <= o.yMin && xMax >= o.xMax && yMax >= o.yMax; }
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
};

// 2-D affine transform: content = [a c tx; b d ty] * local.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    void apply(double lx, double ly, double& ox, double& oy) const {
        ox = a * lx + c * ly + tx;
        oy = b * lx + d * ly + ty;
    }
    Transform operator*(const Transform& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Transform inverse() const;
    bool axisAligned() const { return b == 0 && c == 0; }
    // The axis-aligned box around the rectangle [x0, x1] x [y0, y1] after the transform.
    Bounds box(double x0, double y0, double x1, double y1) const;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* phaseName(TouchPhase phase); // "began", "moved", "ended", "cancelled"

// A touch or a tap, delivered to a display object's listeners (or the runtime's).
struct TouchEvent {
    std::string name;                     // "touch" or "tap"
    TouchPhase phase = TouchPhase::Began; // touches only
    double x = 0, y = 0;                  // content units
    double xStart = 0, yStart = 0;        // where the finger came down
    int id = 0;                           // finger: 0 is the mouse
    int numTaps = 1;                      // taps only
    DisplayObject* target = nullptr;      // the object whose listener is called (null: runtime)
};

// Returns true to stop the event's stream at this object.
using TouchListener = std::function<bool(TouchEvent&)>;
using TouchListenerRef = std::shared_ptr<TouchListener>;

// Reference points, as fractions of an object's natural box.
struct Anchor {
    double x = 0.5, y = 0.5;
};
namespace refpoint {
inline constexpr Anchor topLeft{0, 0}, topCenter{0.5, 0}, topRight{1, 0};
inline constexpr Anchor centerLeft{0, 0.5}, center{0.5, 0.5}, centerRight{1, 0.5};
inline constexpr Anchor bottomLeft{0, 1}, bottomCenter{0.5, 1}, bottomRight{1, 1};
} // namespace refpoint

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Reference point position in the parent's coordinates.
    double x = 0, y = 0;
    double xScale = 1, yScale = 1; // -1 mirrors
    double rotation = 0;           // degrees, clockwise
    double alpha = 1;              // 0 to 1, multiplied down the tree
    bool isVisible = true;
    bool isHitTestable = false; // invisible objects still get hits when set
    // false: hit tests pass over the object and all it holds, so nothing inside it is touched or
    // tapped, whatever listens there (for what is only shown, like the falling cats: every
    // finger walks the tree three times, and these are most of it).
    bool takesTouches = true;

private:
    // Beside the flags above, in what would be padding: on the cache line the walk reads anyway.
    bool removed_ = false;
    bool changed_ = true;

public:
    std::string name; // for debugging and tests

    // Natural size in content units (before scale). Groups: the box around their children.
    virtual double width() const { return width_; }
    virtual double height() const { return height_; }
    // Changes the natural size of rectangles, images and circles (keeping the reference point
    // where it is); groups and texts ignore it.
    virtual void setSize(double w, double h);
    void setWidth(double w) { setSize(w, height()); }
    void setHeight(double h) { setSize(width(), h); }

    // Anchor, 0 to 1 of the natural size. Setting it changes what x, y point at (the object
    // moves); setReferencePoint changes it and keeps the object where it is on screen.
    // A group's anchor is taken from the box around its children at the time of the call.
    double anchorX() const { return anchorX_; }
    double anchorY() const { return anchorY_; }
    virtual void setAnchor(double ax, double ay);
    void setReferencePoint(double ax, double ay);
    void setReferencePoint(Anchor a) { setReferencePoint(a.x, a.y); }
    // Places the top-left corner at left, top (in the parent's coordinates, ignoring scale).
    void setTopLeft(double left, double top);

    // Fill colour of shapes, tint of images, colour of texts; groups ignore it.
    virtual void setFillColor(Color) {}

    Group* parent() const { return parent_; }
    bool removed() const { return removed_; }
    // Takes the object out of its parent and out of play: its listeners are dropped, its
    // transitions end without onComplete, it never gets another event. Safe twice.
    void removeSelf();
    void toFront();
    void toBack();

    // Bounds on screen, in content units (the axis-aligned box around the object).
    Bounds contentBounds() const;
    double contentWidth() const { return contentBounds().width(); }
    double contentHeight() const { return contentBounds().height(); }
    void localToContent(double lx, double ly, double& cx, double& cy) const;
    void contentToLocal(double cx, double cy, double& lx, double& ly) const;

    // "touch" or "tap" listeners. The same listener twice is refused (returns false).
    bool addEventListener(const std::string& name, TouchListenerRef listener);
    void removeEventListener(const std::string& name, const TouchListenerRef& listener);
    // Convenience: wraps fn; keep the result to remove it.
    TouchListenerRef on(const std::string& name, TouchListener fn);
    bool hasListeners(const std::string& name) const;
    // Calls this object's listeners for the event (in registration order) until one returns
    // true; a listener removed meanwhile is passed over, one added meanwhile is called.
    bool dispatchTouch(TouchEvent& event);

    Transform localTransform() const;
    Transform worldTransform() const;

    // --- engine side ---------------------------------------------------------------------
    // Draws the object under its parent's world transform and alpha; groups recurse.
    virtual void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha);
    // Bounds under the object's own world transform.
    virtual Bounds boundsIn(const Transform& world) const;
    // Adds the objects hit at content point (cx, cy), topmost first; a group follows the
    // children it holds that were hit. Returns whether anything was hit.
    virtual bool collectHits(double cx, double cy, const Transform& parentWorld,
                             std::vector<std::shared_ptr<DisplayObject>>& out);
    // Whether anything drawn changed since the last draw (walks visible children).
    virtual bool changedSinceDrawn() const;
    // Marks the object as changed in a way the plain fields don't show (text, colour, size).
    void invalidate() { changed_ = true; }
    // Whether the object, drawn under world at alpha, paints every pixel of area opaquely, so
    // nothing drawn before it there can show. Only plain boxes and opaque pictures can.
    virtual bool hidesArea(const Transform& /*world*/, double /*alpha*/, const Bounds& /*area*/) const { return false; }
    // hidesArea under the parent's world transform, which is made only for what may hide at all
    // (the walk asks every object every frame; nearly none can).
    virtual bool hidesAreaUnder(const Transform& /*parentWorld*/, double /*alpha*/, const Bounds& /*area*/) const {
        return false;
    }
    // Whether its children are drawn clipped (a child's box then says nothing of what it hides).
    virtual bool clipsChildren() const { return false; }

protected:
    DisplayObject() = default;
    // The natural box in the object's own coordinates, before the reference point is applied.
    virtual Bounds localBox() const { return {0, 0, width(), height()}; }
    // The point of the box that x, y refer to.
    virtual void referenceOffset(double& rx, double& ry) const;
    virtual void onRemoved() {}
    void markDrawn();
    bool ownChanged() const;
    bool drawable(double parentAlpha) const { return isVisible && alpha * parentAlpha > 0; }

    double width_ = 0, height_ = 0;
    double anchorX_ = 0.5, anchorY_ = 0.5;
    std::shared_ptr<Resources> res_; // images, fonts and the renderer; set by the factory

private:
    friend class Group;
    friend class Display; // reads ownChanged() in its walk for covers and changes
    void markRemoved();

    Group* parent_ = nullptr;
    int dispatching_ = 0;
    std::vector<std::pair<std::string, TouchListenerRef>> listeners_;
    // What the last draw saw, to tell whether a redraw is needed.
    struct Drawn {
        double x, y, xScale, yScale, rotation, alpha, anchorX, anchorY;
        bool isVisible;
    } drawn_{};
};

using DisplayObjectRef = std::shared_ptr<DisplayObject>;
template <class T> using Handle = std::weak_ptr<T>; // a reference that knows when its object is gone

} // namespace engine
