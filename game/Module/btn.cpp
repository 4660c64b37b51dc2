// Rectangle and picture buttons. The pressed look is undone by a one-shot timer that holds the
// button only weakly, so a button removed meanwhile is simply left alone. A button never holds
// the finger: every phase of a touch also reaches what lies beneath, and a finger that slides
// off a button is heard by whatever it slides onto (the timer still ends the pressed look).
#include "Module/btn.h"

#include "App.h"
#include "Module/sound.h"
#include "Module/display.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Module {

namespace {

// Clamps before narrowing, so 300 becomes 255 and -5 becomes 0 instead of wrapping round in the
// byte.
uint8_t component(const std::optional<int>& v, int fallback) {
    return static_cast<uint8_t>(std::clamp(v.value_or(fallback), 0, 255));
}

constexpr engine::Color kWhite{255, 255, 255, 255};
constexpr engine::Color kBlack{0, 0, 0, 255};

engine::Color colorOr(const std::optional<btnColor>& c, engine::Color fallback) { return c ? c->color() : fallback; }

} // namespace

engine::Color btnColor::color() const { return {component(r, 0), component(g, 0), component(b, 0), component(a, 255)}; }

btn::btn(App& app) : app_(app), sound_(app.require<Module::sound>()), display_(app.require<display>()) {}

// Each component is scaled first and clamped afterwards: {200, 100, 50} gives 160, 80, 40, and 300
// gives 240.
engine::Color btn::pressedColor(const std::optional<btnColor>& color) {
    if (!color) return {204, 204, 204, 204};
    auto dim = [](const std::optional<int>& v) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::floor(v.value_or(0) * 0.8)), 0, 255));
    };
    return {dim(color->r), dim(color->g), dim(color->b), color->a ? dim(color->a) : uint8_t{255}};
}

std::shared_ptr<engine::Group> btn::newRect(const newRectOptions& o) {
    engine::Group& parent = o.group ? *o.group : app_.engine().stage();
    auto group = parent.newGroup();

    engine::TextDef labelDef;
    labelDef.text = o.str;
    labelDef.font = o.font;
    labelDef.size = o.fontSize;
    labelDef.color = colorOr(o.fontColor, kBlack);
    const engine::TextSize labelSize = app_.engine().display.measureText(labelDef);
    const double w = o.width.value_or(labelSize.width + 20);
    const double h = o.height.value_or(labelSize.height + 20);

    auto plate = [&](const btnColor& c, const char* name) {
        engine::RoundedRectDef def;
        def.width = w;
        def.height = h + 3; // a band of 3 shows under the face
        def.radius = o.rounded;
        def.fill = c.color();
        group->newRoundedRect(def)->name = name;
    };
    if (o.edgeColor && o.edge) plate(*o.edgeColor, "edge");
    if (o.shadowColor) plate(*o.shadowColor, "shadow");

    engine::RoundedRectDef faceDef;
    faceDef.width = w;
    faceDef.height = h;
    faceDef.radius = o.rounded;
    faceDef.fill = colorOr(o.color, kWhite);
    if (o.edgeColor) { // wins over colorStroke
        faceDef.stroke = o.edgeColor->color();
        faceDef.strokeWidth = o.edgeWidth;
    } else if (o.colorStroke) {
        const btnColor& s = *o.colorStroke;
        faceDef.stroke = {component(s.r, 145), component(s.g, 208), component(s.b, 95), component(s.a, 255)};
        faceDef.strokeWidth = 1.5;
    }
    auto face = group->newRoundedRect(faceDef);
    face->name = "face";

    if (o.strLine && o.strLine->w && o.strLine->h) {
        labelDef.width = *o.strLine->w;
        labelDef.height = *o.strLine->h;
    }
    auto label = group->newText(labelDef);
    label->name = "label";
    label->x = o.strLine ? o.strLine->x : w / 2;
    label->y = o.strLine ? o.strLine->y : h / 2;
    if (o.strPoint == "center") label->x = w / 2;

    engine::DisplayObjectRef hit = face;
    if (o.filter) {
        engine::RectDef def;
        def.left = o.filter->left.value_or(face->x); // the face's centre, as the screens expect
        def.top = o.filter->top.value_or(face->y);
        def.width = o.filter->width.value_or(w);
        def.height = o.filter->height.value_or(h);
        auto area = group->newRect(def);
        area->name = "filter";
        area->isVisible = false;
        area->isHitTestable = true;
        hit = area;
    }

    // What the press changes and what undoes it.
    const engine::Color faceColor = colorOr(o.color, kWhite);
    const engine::Color fontColor = colorOr(o.fontColor, kBlack);
    const bool pushed = o.pushedColor.has_value();
    const engine::Color pushedFace = pushed ? o.pushedColor->color() : pressedColor(o.color);
    const engine::Color pushedFont = colorOr(o.pushedFontColor, kWhite);
    const bool hasColor = o.color.has_value();
    std::weak_ptr<engine::RoundedRect> weakFace = face;
    std::weak_ptr<engine::Text> weakLabel = label;
    auto restore = [weakFace, weakLabel, faceColor, fontColor, pushed] {
        auto f = weakFace.lock();
        if (!f || f->removed()) return;
        f->setFillColor(faceColor);
        if (auto l = weakLabel.lock(); pushed && l) l->setFillColor(fontColor);
    };
    App& app = app_;
    Module::sound& sound = sound_;
    hit->on("touch", [&app, &sound, weakFace, weakLabel, restore, pushed, hasColor, pushedFace,
                      pushedFont](engine::TouchEvent& e) {
        auto f = weakFace.lock();
        if (!f) return false;
        if (e.phase == engine::TouchPhase::Began) {
            f->setFillColor(pushedFace);
            if (auto l = weakLabel.lock(); pushed && l) l->setFillColor(pushedFont);
            app.engine().timers.after(restoreMs, [restore](engine::TimerEvent&) { restore(); });
            return false;
        }
        if (pushed || hasColor) restore();
        sound.play(sound.btn);
        return false;
    });
    if (o.action) hit->on("tap", o.action);

    group->x = o.x;
    group->y = o.y;
    group->setReferencePoint(engine::refpoint::center);
    return group;
}

std::shared_ptr<engine::Group> btn::newPushImage(const newPushImageOptions& o) {
    if (o.image.empty()) throw std::logic_error("ERROR : newPushImage needs an image");
    engine::Group& parent = o.group ? *o.group : app_.engine().stage();
    auto group = parent.newGroup();

    newImageOptions io;
    io.image = o.image;
    io.group = group.get();
    io.dir = o.dir;
    io.x = o.x.value_or(0);
    io.y = o.y.value_or(0);
    auto image = display_.newImage(io);
    // These start values stand when the picture can't be read: the size is then 0, and the default
    // hit area is a 20 x 20 square around (x, y).
    double left = io.x, top = io.y, w = 0, h = 0, cx = io.x, cy = io.y;
    if (image) {
        image->name = "image";
        // Read before imageScale is applied, so scaling the picture doesn't change the default hit
        // area.
        w = image->width();
        h = image->height();
        if (o.imageScale) {
            image->xScale = o.imageScale->first;
            image->yScale = o.imageScale->second;
        }
        // Mirrors by flipping the sign of the scale, so it must follow imageScale, which would
        // overwrite it: {0.5, 0.5} ends as -0.5, 0.5.
        if (o.horizontal == 1) image->xScale = -image->xScale;
        if (o.focusX) image->x = *o.focusX;
        if (o.focusY) image->y = *o.focusY;
        // Measured once scale, mirroring and focus are set, so the label's default centre matches
        // the picture as shown. The bounds are in content coordinates and must be converted,
        // because the parent may itself be moved or scaled.
        const engine::Bounds box = image->contentBounds();
        double gl = 0, gt = 0;
        group->contentToLocal(box.xMin, box.yMin, gl, gt);
        double gr = 0, gb = 0;
        group->contentToLocal(box.xMax, box.yMax, gr, gb);
        cx = (gl + gr) / 2;
        cy = (gt + gb) / 2;
        // The hit area follows the picture's own size; a focus moves its corner.
        if (!o.x && o.focusX) left = *o.focusX - w / 2;
        // A focusY of 50 with a picture 60 high puts the top of the area at 20, before the margin
        // is added.
        if (!o.y && o.focusY) top = *o.focusY - h / 2;
    }

    if (o.str) {
        engine::TextDef def;
        def.text = *o.str;
        def.font = o.font;
        def.size = o.fontSize;
        def.color = colorOr(o.fontColor, kWhite);
        auto label = group->newText(def);
        label->name = "label";
        label->x = o.strX.value_or(cx);
        label->y = o.strY.value_or(cy);
    }

    // One filter is chosen whole: when fillter is given, filter isn't consulted even for entries
    // that fillter leaves out. Those take the default, so a 100 x 60 picture at (0, 0) gets left
    // -10, top -10, width 120, height 80.
    const std::optional<btnFilter>& given = o.fillter ? o.fillter : o.filter;
    engine::RectDef area;
    area.left = given && given->left ? *given->left : left - 10;
    area.top = given && given->top ? *given->top : top - 10;
    area.width = given && given->width ? *given->width : w + 20;
    area.height = given && given->height ? *given->height : h + 20;
    auto hit = group->newRect(area);
    hit->name = "filter";
    hit->isVisible = false;
    hit->isHitTestable = true;

    // Without a picture this pointer is empty: the press then shows nothing, but the hit area
    // still takes the tap.
    std::weak_ptr<engine::DisplayObject> weakImage = image;
    auto untint = [weakImage] {
        auto i = weakImage.lock();
        if (i && !i->removed()) i->setFillColor(kWhite);
    };
    App& app = app_;
    // Only the start of a touch matters here; the tint ends with the tap or the timer, whichever
    // comes first.
    hit->on("touch", [&app, weakImage, untint](engine::TouchEvent& e) {
        if (e.phase != engine::TouchPhase::Began) return false;
        if (auto i = weakImage.lock()) i->setFillColor({pushTint, pushTint, pushTint, 255});
        app.engine().timers.after(restoreMs, [untint](engine::TimerEvent&) { untint(); });
        return false;
    });
    auto action = o.action;
    // The tint is undone before the action runs, so the action finds the picture in its normal
    // look. The result is false whatever the action does, so unlike newRect's listener it can't
    // stop the tap.
    hit->on("tap", [untint, action](engine::TouchEvent&) {
        untint();
        if (action) action();
        return false;
    });
    return group;
}

std::shared_ptr<engine::Group> btn::newHiddenRect(engine::Group& group, double left, double top, double width,
                                                  double height, std::function<bool(engine::TouchEvent&)> action) {
    newRectOptions o;
    o.group = &group;
    o.x = left;
    o.y = top;
    o.width = width;
    o.height = height;
    // The empty text replaces the option's default label.
    o.str = "";
    o.color = btnColor{0, 0, 0, 0};
    o.action = std::move(action);
    auto button = newRect(o);
    // No filter is passed, so newRect() has put the listeners on the face. Hiding it would also
    // take it out of hit testing, hence the explicit flag; the press still recolours it, unseen.
    for (const auto& child : button->children()) {
        child->isVisible = false;
        if (child->name == "face") child->isHitTestable = true;
    }
    return button;
}

} // namespace Module
