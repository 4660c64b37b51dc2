/*
 * Builds touch-blocking sheets and popup layers, and measures and shrinks text. A blocking sheet
 * registers returnTrue for both "touch" and "tap"; newModal and the fallback of newWallpaper get
 * theirs from createBlackFilter. Each object is created inside the group passed in, in
 * bottom-to-top order, so the order of the calls decides what covers what.
 */
#include "Module/displayutil.h"

#include "Module/display.h"

#include <algorithm>

namespace Module {

bool returnTrue(engine::TouchEvent&) { return true; }

std::shared_ptr<engine::Rect> createBlackFilter(double left, double top, double width, double height,
                                                engine::Group& group, std::optional<engine::Color> colour) {
    engine::RectDef def;
    def.left = left;
    def.top = top;
    def.width = width;
    def.height = height;
    def.fill = colour.value_or(engine::Color{0, 0, 0, 220});
    auto veil = group.newRect(def);
    veil->on("touch", returnTrue);
    veil->on("tap", returnTrue);
    return veil;
}

std::shared_ptr<engine::DisplayObject> newWallpaper(display& display, engine::Group& group, const std::string& path,
                                                    double width, double height) {
    std::shared_ptr<engine::DisplayObject> wallpaper = display.newImage(group, path);
    if (wallpaper) {
        wallpaper->setSize(width, height);
        // Placed after the resize, so that the corner is worked out from the final size and not
        // from the picture's own.
        wallpaper->setTopLeft(0, 0);
    } else {
        wallpaper = createBlackFilter(0, 0, width, height, group, engine::Color{255, 246, 227, 255});
    }
    wallpaper->name = "background";
    wallpaper->on("touch", returnTrue);
    wallpaper->on("tap", returnTrue);
    return wallpaper;
}

modalLayers newModal(engine::Group& parent, const char* name, double width, double height, engine::Color veil,
                     const char* cardName, double x, double y) {
    modalLayers m;
    m.group = parent.newGroup();
    m.group->name = name;
    m.veil = createBlackFilter(0, 0, width, height, *m.group, veil);
    m.veil->name = "veil";
    m.card = m.group->newGroup();
    m.card->name = cardName;
    m.card->x = x;
    m.card->y = y;
    return m;
}

MeasureText textMeasure(engine::Display& display, double fontSize, const std::string& font) {
    // The display is held by reference and must outlive the returned function; size and font are
    // copied into it.
    return [&display, fontSize, font](const std::string& text) {
        engine::TextDef def;
        def.text = text;
        def.size = fontSize;
        def.font = font;
        return display.measureText(def).width;
    };
}

std::string textTruncate(engine::Display& display, const std::string& text, const std::string& ellipsis,
                         double maxWidth, double fontSize, const std::string& font) {
    return textTruncate(text, ellipsis, maxWidth, textMeasure(display, fontSize, font));
}

double widestLine(const engine::Text& t) {
    double w = 0;
    for (const auto& line : t.lines()) w = std::max(w, line.width);
    return w;
}

void fitText(engine::Text& t, double maxWidth, double maxHeight, double minSize) {
    // The size falls on every pass and is clamped, so the loop ends: from 21 with minSize 16 it
    // tries 19, 17 and 16. At minSize the text is left as it is, even if it is still too large.
    while (t.fontSize() > minSize && (widestLine(t) > maxWidth || t.height() > maxHeight))
        t.setFontSize(std::max(minSize, t.fontSize() - 2));
}

std::shared_ptr<engine::Rect> newHitArea(engine::Group& parent, double left, double top, double width, double height) {
    engine::RectDef def;
    def.left = left;
    def.top = top;
    def.width = width;
    def.height = height;
    auto r = parent.newRect(def);
    // Hidden objects take no part in hits unless isHitTestable is set, so the two flags belong
    // together.
    r->isVisible = false;
    r->isHitTestable = true;
    return r;
}

} // namespace Module
