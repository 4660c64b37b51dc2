// A group: an origin of its own and an ordered list of children, the last drawn on top.
// Owns its children (shared_ptr) and is the factory of every display object: each newX(def)
// makes the object, places its top-left at def.left/top and inserts it on top of this group.
//     auto label = group->newText(def);   auto veil = group->newRect(def);
// Keeps no screen state of its own; removing a group removes everything inside it.
#pragma once

#include "engine/display/DisplayObject.h"

#include <cstddef>
#include <memory>

namespace engine {

class Rect;
class RoundedRect;
class Circle;
class Line;
class Image;
class Text;
class ScrollView;
struct RectDef;
struct RoundedRectDef;
struct CircleDef;
struct LineDef;
struct ImageDef;
struct TextDef;
struct ScrollViewDef;
class Mask;
struct MaskBuffers;

class Group : public DisplayObject {
public:
    ~Group() override;
    size_t numChildren() const { return children_.size(); }
    // nullptr past the end.
    DisplayObjectRef child(size_t index) const;
    const std::vector<DisplayObjectRef>& children() const { return children_; }
    // Inserts on top (or at index, 0 = bottom, clamped), taking the object from its old parent.
    // Its position stays the same numbers, now in this group's coordinates.
    void insert(const DisplayObjectRef& object);
    void insert(size_t index, const DisplayObjectRef& object);
    // Index of a child, or -1.
    int indexOf(const DisplayObject* object) const;
    // removeSelf() of every child.
    void removeAll();

    // Shows the group only through the mask (engine/display/Mask.h), its centre at (x, y) of the
    // group's own coordinates; nullptr takes the mask off.
    void setMask(std::shared_ptr<const Mask> mask, double x = 0, double y = 0);
    const std::shared_ptr<const Mask>& mask() const { return mask_; }

    // Factories: the object is inserted on top of this group.
    std::shared_ptr<Group> newGroup();
    std::shared_ptr<Rect> newRect(const RectDef& def);
    std::shared_ptr<RoundedRect> newRoundedRect(const RoundedRectDef& def);
    std::shared_ptr<Circle> newCircle(const CircleDef& def);
    std::shared_ptr<Line> newLine(const LineDef& def);
    // nullptr when the picture can't be read (missing, not an image); nothing is inserted.
    std::shared_ptr<Image> newImage(const ImageDef& def);
    std::shared_ptr<Text> newText(const TextDef& def);
    std::shared_ptr<ScrollView> newScrollView(const ScrollViewDef& def);

    // The box around the children in this group's coordinates (origin point when empty).
    Bounds childBounds() const;
    double width() const override { return childBounds().width(); }
    double height() const override { return childBounds().height(); }
    void setAnchor(double ax, double ay) override;

    void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) override;
    Bounds boundsIn(const Transform& world) const override;
    bool collectHits(double cx, double cy, const Transform& parentWorld, std::vector<DisplayObjectRef>& out) override;
    bool changedSinceDrawn() const override;

    // A root group (the stage, the scene layer, the alert layer); made by the Display.
    static std::shared_ptr<Group> makeRoot(std::shared_ptr<Resources> res);

protected:
    Bounds localBox() const override { return childBounds(); }
    void referenceOffset(double& rx, double& ry) const override {
        rx = refX_;
        ry = refY_;
    }
    void onRemoved() override;
    template <class T> std::shared_ptr<T> adopt(std::shared_ptr<T> object);
    void drawChildren(Renderer& renderer, const Transform& world, double alpha);
    void drawMasked(Renderer& renderer, const Transform& world, double alpha); // in Mask.cpp

    std::vector<DisplayObjectRef> children_;
    double refX_ = 0, refY_ = 0; // the point of the group's own coordinates that x, y refer to
    std::shared_ptr<const Mask> mask_;
    std::shared_ptr<MaskBuffers> maskBuffers_; // shared_ptr: complete only in Mask.cpp

private:
    friend class DisplayObject;
    void detach(DisplayObject* object); // takes a child out without marking it removed

public:
    // The mask's centre (setMask). Last: only a masked draw reads them, and what every draw
    // reads then fits fewer cache lines.
    double maskX = 0, maskY = 0;
};

} // namespace engine
