// A vertical scroll view: a clipped window of left/top/width/height over a content group.
// Children go into content() (or insert()). A finger that comes down on it and moves more
// than scrollThreshold vertically becomes a scroll: the objects that got its "began" get
// "cancelled", no tap follows, and the content follows the finger within its range.
// Holds only its scroll position; nothing is saved.
#pragma once

#include "engine/display/Group.h"

namespace engine {

struct ScrollViewDef {
    double left = 0, top = 0;     // top-left corner in the parent's coordinates
    double width = 0, height = 0; // the visible window
    double scrollHeight = 0;      // content height; the content's own bottom if larger
    double scrollThreshold = 10;  // content units a finger moves before it scrolls
};

class ScrollView : public Group {
public:
    // Where the children go; its y is the scroll position (0 at the top, negative down).
    Group& content() { return *content_; }
    const std::shared_ptr<Group>& contentRef() const { return content_; }
    void insert(const DisplayObjectRef& object) { content_->insert(object); }

    double viewWidth() const { return viewW_; }
    double viewHeight() const { return viewH_; }
    void setScrollHeight(double h) { scrollHeight_ = h; }
    // The larger of the given scroll height and the bottom of the content.
    double scrollHeight() const;
    // Content offset: 0 at the top, down to -(scrollHeight - height).
    double scrollY() const { return content_->y; }
    void scrollToY(double y);
    double minScrollY() const;
    double threshold() const { return threshold_; }

    // Drag from the input layer: the finger's total vertical move since it came down.
    void beginDrag() { dragStartY_ = content_->y; }
    void dragBy(double dy) { scrollToY(dragStartY_ + dy); }

    double width() const override { return viewW_; }
    double height() const override { return viewH_; }
    void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) override;
    bool clipsChildren() const override { return true; }
    Bounds boundsIn(const Transform& world) const override;
    bool collectHits(double cx, double cy, const Transform& parentWorld, std::vector<DisplayObjectRef>& out) override;

protected:
    Bounds localBox() const override { return {0, 0, viewW_, viewH_}; }

private:
    friend class Group;
    std::shared_ptr<Group> content_;
    double viewW_ = 0, viewH_ = 0, scrollHeight_ = 0, threshold_ = 10;
    double dragStartY_ = 0;
};

} // namespace engine
