// Composed pictures ("panel" kind): a stack of layers from the manifest line, drawn in order:
// cards, ribbons, buttons, value plates, texts, cats, props, icons, rays, sparkles, confetti.
// A layer with "region" names a rectangle the screens place things on; it draws as any layer.
#include "CatPainter.h"
#include "Painters.h"
#include "Props.h"
#include "Scenes.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

// Outline colour shared by the drawings below, and the fallback for layers that let "border" or
// "line" replace it.
const Color& L() { return palette::line; }

// The face is the raised top. The edge is the darker side seen under it, and a shade of it
// outlines the label when the layer gives no "outline".
struct ButtonColors {
    Color face, edge;
};

// An unknown style name does not throw; it falls through to pink, which is also the style a button
// gets when it names none.
ButtonColors buttonColors(const std::string& style) {
    if (style == "green") return {{0.45, 0.82, 0.38}, {0.22, 0.58, 0.22}};
    if (style == "blue") return {{0.36, 0.72, 0.96}, {0.18, 0.5, 0.78}};
    if (style == "gold") return {{1, 0.8, 0.28}, {0.85, 0.56, 0.12}};
    if (style == "orange") return {{1, 0.62, 0.3}, {0.85, 0.42, 0.16}};
    if (style == "grey") return {{0.8, 0.77, 0.79}, {0.56, 0.52, 0.55}};
    if (style == "cream") return {{1, 0.96, 0.86}, {0.84, 0.74, 0.56}};
    if (style == "purple") return {{0.72, 0.56, 0.95}, {0.5, 0.36, 0.76}};
    return {{1, 0.56, 0.64}, {0.85, 0.32, 0.45}}; // pink
}

// Reads the text keys of a layer; the caller supplies the size and colour used when the layer is
// silent. The size must be read first because the outline width is derived from it: size 50 with a
// visible outline gives a width of 6, while the default outline has alpha 0 and so gives 0. An
// alignment other than "left" or "right" counts as centred.
TextStyle textStyleOf(const nlohmann::json& l, double defaultSize, const Color& defaultColor) {
    TextStyle st;
    st.size = l.value("size", defaultSize);
    st.color = colorOf(l, "color", defaultColor);
    st.outline = colorOf(l, "outline", {0, 0, 0, 0});
    st.outlineWidth = l.value("outlineWidth", st.outline.a > 0 ? st.size * 0.12 : 0.0);
    st.bold = l.value("bold", true);
    std::string align = l.value("align", "center");
    st.align = align == "left" ? -1 : align == "right" ? 1 : 0;
    st.shadow = l.value("shadow", false);
    st.lineHeight = l.value("lineHeight", 1.25);
    return st;
}

// The style picks a fill, with cream for an unknown name, and an explicit "fill" then replaces it.
// The shadow is drawn first so that the card covers the part lying under it.
void card(cairo_t* cr, const nlohmann::json& l) {
    Rect r = Rect::of(l.at("rect"));
    double radius = l.value("radius", 28.0), border = l.value("border", 5.0);
    std::string style = l.value("style", "cream");
    Color fill = style == "white"   ? Color{1, 1, 1}
                 : style == "pink"  ? Color{1, 0.88, 0.9}
                 : style == "mint"  ? Color{0.88, 0.97, 0.92}
                 : style == "sky"   ? Color{0.88, 0.95, 1}
                 : style == "wood"  ? Color{0.93, 0.77, 0.55}
                 : style == "night" ? Color{0.27, 0.22, 0.4}
                                    : palette::cream;
    fill = colorOf(l, "fill", fill);
    if (l.value("shadow", true)) dropShadow(cr, r, radius, 7, 0.3);
    roundedRect(cr, r, radius);
    fillStroke(cr, fill, L(), border);
    if (l.value("stitch", true)) {
        // The seam runs 6 units inside the border, and its corner radius shrinks by the same
        // amount so the two curves stay parallel. With the defaults that is an inset of 11 and a
        // radius of 17; the floor of 4 keeps the seam rounded on cards with small corners.
        roundedRect(cr, r.inset(border + 6), std::max(4.0, radius - border - 6));
        double dash[] = {10, 7};
        cairo_set_dash(cr, dash, 2, 0);
        strokeOnly(cr, colorOf(l, "stitchColor", fill.shade(0.82)), 2.5);
        // The dash pattern belongs to the cairo context, not to the path, so it is switched off
        // before anything else is stroked.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// The two tails go down first and the band then covers their inner ends. They reach beyond "rect":
// for a height of 100 each one sticks out 33 + 19.25, about 52 to the side, and hangs 20 below, so
// the layer needs that much free room around it.
void ribbon(cairo_t* cr, const Fonts& fonts, const nlohmann::json& l) {
    Rect r = Rect::of(l.at("rect"));
    Color c = colorOf(l, "fill", palette::pink);
    double tail = r.h * 0.55;
    for (int s : {-1, 1}) {
        double x = s < 0 ? r.x - tail * 0.6 : r.x + r.w + tail * 0.6;
        double inner = s < 0 ? r.x + tail * 0.5 : r.x + r.w - tail * 0.5;
        cairo_new_path(cr);
        cairo_move_to(cr, inner, r.y + r.h * 0.25);
        cairo_line_to(cr, x, r.y + r.h * 0.25);
        cairo_line_to(cr, x + s * tail * 0.35, r.y + r.h * 0.72);
        cairo_line_to(cr, x, r.y + r.h * 1.2);
        cairo_line_to(cr, inner, r.y + r.h * 1.2);
        cairo_close_path(cr);
        fillStroke(cr, c.shade(0.78), L(), 4);
    }
    roundedRect(cr, r, r.h * 0.22);
    fillStroke(cr, c, L(), 4.5);
    cairo_move_to(cr, r.x + 10, r.y + 8);
    cairo_line_to(cr, r.x + r.w - 10, r.y + 8);
    strokeOnly(cr, {1, 1, 1, 0.45}, 3);
    if (l.contains("text")) {
        TextStyle st = textStyleOf(l, r.h * 0.52, {1, 1, 1});
        // Without an "outline" key both values from textStyleOf are replaced, so on a ribbon or
        // button an "outlineWidth" has an effect only when "outline" is given too.
        if (!l.contains("outline")) {
            st.outline = c.shade(0.55);
            st.outlineWidth = st.size * 0.12;
        }
        drawTextBox(cr, fonts, l["text"], r.inset(6), st);
    }
}

// The edge and the face have the same size, with the edge moved down by depth, so together they
// fill the rectangle exactly. A height of 100 gives a depth of 8, a face from 0 to 92 and an edge
// from 8 to 100.
void button(cairo_t* cr, const Fonts& fonts, const nlohmann::json& l) {
    Rect r = Rect::of(l.at("rect"));
    ButtonColors bc = buttonColors(l.value("style", "pink"));
    bc.face = colorOf(l, "fill", bc.face);
    double radius = l.value("radius", r.h * 0.32), depth = l.value("depth", std::max(5.0, r.h * 0.08));
    Rect face{r.x, r.y, r.w, r.h - depth};
    roundedRect(cr, {r.x, r.y + depth, r.w, r.h - depth}, radius);
    fillStroke(cr, bc.edge, L(), 4);
    roundedRect(cr, face, radius);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, face.y, 0, face.y + face.h);
    Color top = bc.face.lighten(0.3);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bc.face.r, bc.face.g, bc.face.b);
    cairo_set_source(cr, g);
    // The fill keeps the path because the outline below strokes the same shape. The context holds
    // its own reference to the gradient, so the pattern can be released straight after.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    strokeOnly(cr, L(), 4);
    roundedRect(cr, {face.x + face.h * 0.2, face.y + 5, face.w - face.h * 0.4, face.h * 0.28}, face.h * 0.14);
    setColor(cr, {1, 1, 1, 0.35});
    cairo_fill(cr);
    TextStyle st = textStyleOf(l, face.h * 0.42, {1, 1, 1});
    if (!l.contains("outline")) {
        st.outline = bc.edge.shade(0.7);
        st.outlineWidth = st.size * 0.12;
    }
    const std::string label = l.value("text", "");
    // The label's room is the face less a margin that grows with the height. The text width adds
    // the outline on both sides and a little slack of 7% of the size.
    const double avail = face.w - std::max(20.0, face.h * 0.35);
    double iconSide = l.contains("icon") ? std::min(face.h * 0.66, face.w * 0.3) : 0;
    double gap = iconSide > 0 && !label.empty() ? 8 : 0;
    double tw = label.empty() ? 0 : textWidth(cr, fonts, label, st.size) + 2 * st.outlineWidth + st.size * 0.07;
    if (iconSide + gap + tw > avail && tw > 0) {
        // Shrink the label (and its outline) until icon and label fit the face.
        double k = std::max(0.3, (avail - iconSide - gap) / tw);
        // The icon keeps its size and the text alone gives way. On a 200 by 92 face the room is
        // 167.8 and the icon 60; with the gap of 8, a label 150 wide gets k = 99.8 / 150, about
        // 0.67. The factor does not go below 0.3, however long the label.
        st.size *= k;
        st.outlineWidth *= k;
        tw *= k;
    }
    // Icon, gap and label are centred as one group. This has to follow the shrinking, as it uses
    // the final width.
    double x0 = face.cx() - (iconSide + gap + tw) / 2;
    if (iconSide > 0)
        drawIcon(cr, l["icon"], {x0, face.cy() - iconSide / 2, iconSide, iconSide}, colorOf(l, "iconColor", {1, 1, 1}),
                 L());
    if (!label.empty()) {
        // The group is already centred, so the label must start at its left edge; an "align" in
        // the layer is overridden here. The start is moved right by the outline width so the
        // outline, not the letters, begins after the gap.
        st.align = -1;
        drawText(cr, fonts, label, x0 + iconSide + gap + st.outlineWidth, face.cy() + st.size * 0.36, st);
    }
}

void plate(cairo_t* cr, const Fonts& fonts, const nlohmann::json& l) {
    Rect r = Rect::of(l.at("rect"));
    Color fill = colorOf(l, "fill", {0.98, 0.9, 0.76});
    const double radius = l.value("radius", r.h * 0.3), border = l.value("borderWidth", 3.0);
    roundedRect(cr, r, radius);
    fillStroke(cr, fill, colorOf(l, "border", fill.shade(0.8)), border);
    // A coloured plate gets a soft inner shade along its top, kept inside its rounded outline so
    // it never juts past the corners. A white plate stays white: there the shade reads as a grey
    // bar across the top of the text.
    if (fill.r + fill.g + fill.b < 2.9) {
        // The border straddles its path, so its inner half ends border / 2 inside; the clip starts
        // there. With the default border of 3 the shade runs from 1.5 to 7.5 below the top, 6
        // units in view.
        cairo_save(cr);
        roundedRect(cr, r.inset(border / 2), std::max(0.0, radius - border / 2));
        cairo_clip(cr);
        cairo_rectangle(cr, r.x, r.y, r.w, border / 2 + 6);
        setColor(cr, fill.shade(0.93));
        cairo_fill(cr);
        cairo_restore(cr);
        roundedRect(cr, r, radius);
        // Stroked a second time so the line lies over the shade's edge where the two meet.
        strokeOnly(cr, colorOf(l, "border", fill.shade(0.8)), border);
    }
    if (l.contains("label")) {
        // Label and unit read the same "size", "color" and outline keys, so setting one of these
        // on the layer changes both texts. Just the defaults and the alignment differ.
        TextStyle st = textStyleOf(l, std::min(24.0, r.h * 0.38), {0.55, 0.38, 0.25});
        st.align = -1;
        drawTextBox(cr, fonts, l["label"], {r.x + 14, r.y, r.w * l.value("labelWidth", 0.5), r.h}, st);
    }
    if (l.contains("unit")) {
        TextStyle st = textStyleOf(l, std::min(26.0, r.h * 0.42), {0.55, 0.38, 0.25});
        st.align = 1;
        drawText(cr, fonts, l["unit"], r.x + r.w - 14, r.cy() + st.size * 0.36, st);
    }
}

void rays(cairo_t* cr, const nlohmann::json& l, double W, double H) {
    // The default radius is the picture's diagonal, which is at least the distance from a centre
    // inside the picture to its farthest corner.
    double cx = l.at("center").at(0), cy = l.at("center").at(1), radius = l.value("radius", std::hypot(W, H));
    int n = l.value("count", 16);
    Color a = colorOf(l, "color", {1, 0.95, 0.7}), b = colorOf(l, "color2", {1, 0.85, 0.6});
    cairo_save(cr);
    // With "rect" the rays are clipped to it, otherwise they flood the picture. The corner radius
    // is "radius2" because "radius" is already the length of the rays.
    if (l.contains("rect")) {
        Rect r = Rect::of(l["rect"]);
        roundedRect(cr, r, l.value("radius2", 0.0));
        cairo_clip(cr);
    }
    setColor(cr, b);
    cairo_paint(cr);
    for (int i = 0; i < n; ++i) {
        // Each step holds one wedge and an equal gap where the second colour shows: 16 rays make
        // steps of 22.5 degrees with wedges of 11.25. A count of 0 skips the loop and leaves
        // background and glow.
        double a0 = 2 * M_PI * i / n, a1 = a0 + M_PI / n;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + std::cos(a0) * radius, cy + std::sin(a0) * radius);
        cairo_line_to(cr, cx + std::cos(a1) * radius, cy + std::sin(a1) * radius);
        cairo_close_path(cr);
    }
    setColor(cr, a);
    cairo_fill(cr);
    // A white glow fades out at 60% of the ray length; past its last stop the gradient stays
    // transparent, so painting the whole area is harmless to the outer rays.
    cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius * 0.6);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void sparkles(cairo_t* cr, const nlohmann::json& l) {
    Rect r = Rect::of(l.at("rect"));
    Rng rng(l.value("seed", 1));
    int n = l.value("count", 8);
    double s = l.value("size", 14.0);
    for (int i = 0; i < n; ++i) {
        // Position and scale are drawn from the generator in this order; reordering or adding a
        // draw would move the sparkles of existing seeds. Centres stay inside the rectangle, but
        // arms of 7 to 14 units at the default size can reach past it.
        double x = rng.range(r.x, r.x + r.w), y = rng.range(r.y, r.y + r.h), k = rng.range(0.5, 1);
        cairo_new_path(cr);
        double rr = s * k;
        cairo_move_to(cr, x, y - rr);
        // Both control points sit close to the centre, at 12% of the arm, which pulls each side
        // inwards and makes a four-pointed star.
        cairo_curve_to(cr, x + rr * 0.12, y - rr * 0.12, x + rr * 0.12, y - rr * 0.12, x + rr, y);
        cairo_curve_to(cr, x + rr * 0.12, y + rr * 0.12, x + rr * 0.12, y + rr * 0.12, x, y + rr);
        cairo_curve_to(cr, x - rr * 0.12, y + rr * 0.12, x - rr * 0.12, y + rr * 0.12, x - rr, y);
        cairo_curve_to(cr, x - rr * 0.12, y - rr * 0.12, x - rr * 0.12, y - rr * 0.12, x, y - rr);
        cairo_close_path(cr);
        fillStroke(cr, i % 2 ? Color{1, 0.95, 0.55} : Color{1, 1, 1}, L().withAlpha(0.5), 1.2);
    }
}

void confetti(cairo_t* cr, const nlohmann::json& l) {
    Rect r = Rect::of(l.at("rect"));
    Rng rng(l.value("seed", 2));
    const Color colors[] = {{1, 0.55, 0.62}, {1, 0.82, 0.3}, {0.5, 0.82, 0.95}, {0.6, 0.88, 0.6}, {0.78, 0.62, 1}};
    for (int i = 0, n = l.value("count", 30); i < n; ++i) {
        cairo_save(cr);
        cairo_translate(cr, rng.range(r.x, r.x + r.w), rng.range(r.y, r.y + r.h));
        // Half a turn is enough, since a strip looks the same after 180 degrees.
        cairo_rotate(cr, rng.range(0, M_PI));
        if (i % 3 == 0) {
            ellipse(cr, 0, 0, 5, 5);
        } else {
            cairo_rectangle(cr, -7, -3.5, 14, 7);
        }
        // Colours repeat after 5 pieces and shapes after 3, so a given pairing of the two returns
        // only after 15.
        setColor(cr, colors[i % 5]);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

// Another listed picture, drawn whole into the layer's rectangle (or at its own size at "at").
void picture(const PaintContext& c, const nlohmann::json& l, int depth) {
    // The limit stops a picture that includes itself, directly or through others, from recursing
    // without end. A picture painted at depth 0 may nest five levels; the sixth throws.
    if (depth > 4) throw std::runtime_error("pictures nest too deep");
    const std::string path = l.at("path");
    const nlohmann::json* found = nullptr;
    // The loop does not stop at a match, so if two entries share a path the last one is drawn.
    for (const auto& e : c.root.at("images"))
        if (e.value("path", "") == path) found = &e;
    if (!found) throw std::runtime_error("no picture " + path + " to draw inside");
    Asset a;
    a.path = path;
    a.entry = *found;
    a.kind = found->at("kind");
    a.width = found->at("size").at(0);
    a.height = found->at("size").at(1);
    // The picture is painted at its own listed size, not at the size of the layer, so its painter
    // sees the same width and height as when it is drawn alone.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.width, a.height);
    cairo_t* inner = cairo_create(s);
    try {
        paintImage({inner, a, c.root, c.fonts, depth + 1});
    } catch (...) {
        // The cairo objects are plain C handles that no destructor frees, so they are released by
        // hand before the error travels on.
        cairo_destroy(inner);
        cairo_surface_destroy(s);
        throw;
    }
    cairo_destroy(inner);
    Rect r = l.contains("rect") ? Rect::of(l["rect"])
                                : Rect{l.at("at").at(0).get<double>(), l.at("at").at(1).get<double>(), double(a.width),
                                       double(a.height)};
    cairo_save(c.cr);
    cairo_translate(c.cr, r.x, r.y);
    if (l.value("mirror", false)) {
        // Moving to the right edge and then flipping x keeps the mirrored picture in the same
        // rectangle: with a width of 200, local 0 lands on 200 and local 200 on 0.
        cairo_translate(c.cr, r.w, 0);
        cairo_scale(c.cr, -1, 1);
    }
    cairo_scale(c.cr, r.w / a.width, r.h / a.height);
    cairo_set_source_surface(c.cr, s, 0, 0);
    // The filter is a property of the source pattern, so it must be set after the surface has
    // become the source.
    cairo_pattern_set_filter(cairo_get_source(c.cr), CAIRO_FILTER_GOOD);
    cairo_paint(c.cr);
    cairo_restore(c.cr);
    // The surface is the source of the paint above, so it is given up only after that.
    cairo_surface_destroy(s);
}

// Draws one manifest layer according to its "op". The save and restore around it keep clips,
// transforms and line settings from leaking into the next layer.
void layer(const PaintContext& c, const nlohmann::json& l) {
    cairo_t* cr = c.cr;
    const std::string op = l.at("op");
    cairo_save(cr);
    // With "alpha" the layer is first drawn into a group and then painted once, so overlapping
    // parts fade as one picture instead of showing through each other.
    if (l.contains("alpha")) cairo_push_group(cr);
    if (op == "card") {
        card(cr, l);
    } else if (op == "ribbon") {
        ribbon(cr, c.fonts, l);
    } else if (op == "button") {
        button(cr, c.fonts, l);
    } else if (op == "plate") {
        plate(cr, c.fonts, l);
    } else if (op == "text") {
        drawTextBox(cr, c.fonts, l.at("text"), Rect::of(l.at("rect")), textStyleOf(l, 28, L()));
    } else if (op == "rect") {
        Rect r = Rect::of(l.at("rect"));
        roundedRect(cr, r, l.value("radius", 0.0));
        fillStroke(cr, colorOf(l, "fill", palette::cream), colorOf(l, "border", L()), l.value("borderWidth", 0.0));
    } else if (op == "ellipse") {
        Rect r = Rect::of(l.at("rect"));
        ellipse(cr, r.cx(), r.cy(), r.w / 2, r.h / 2);
        fillStroke(cr, colorOf(l, "fill", palette::cream), colorOf(l, "border", L()), l.value("borderWidth", 0.0));
    } else if (op == "veil") {
        // A veil ignores "rect" and covers the whole picture, so it dims what the earlier layers
        // have drawn.
        setColor(cr, colorOf(l, "fill", {0, 0, 0, 0.5}));
        cairo_paint(cr);
    } else if (op == "cat") {
        std::string look = l.at("look");
        // lookOf throws if the manifest has no such look, so a misspelt name stops the painting.
        drawCat(cr, Rect::of(l.at("rect")), CatLook::of(lookOf(c.root, "cats", look), look),
                catPoseOf(l.value("pose", "sit")), l.value("mirror", false));
    } else if (op == "catHead") {
        std::string look = l.at("look");
        drawCatHead(cr, Rect::of(l.at("rect")), CatLook::of(lookOf(c.root, "cats", look), look),
                    l.value("expression", ""));
    } else if (op == "character") {
        std::string look = l.at("look");
        drawCharacter(cr, Rect::of(l.at("rect")), CharacterLook::of(lookOf(c.root, "characters", look), look),
                      characterFrameOf(l.value("frame", "walk1")));
    } else if (op == "prop") {
        drawProp(cr, Rect::of(l.at("rect")), l, c.fonts);
    } else if (op == "icon") {
        drawIcon(cr, l.at("icon"), Rect::of(l.at("rect")), colorOf(l, "color", palette::pink), colorOf(l, "line", L()));
    } else if (op == "rays") {
        rays(cr, l, c.w(), c.h());
    } else if (op == "sparkles") {
        sparkles(cr, l);
    } else if (op == "confetti") {
        confetti(cr, l);
    } else if (op == "header") {
        drawHeaderBand(cr, c.w(), l.value("height", 104.0), c.fonts);
    } else if (op == "image") {
        picture(c, l, c.depth);
    } else if (op == "region") {
        // Only a named place for the screens.
    } else {
        throw std::runtime_error("unknown layer " + op);
    }
    // Must test the same key as the push above, so that each group opened is also closed.
    if (l.contains("alpha")) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, l["alpha"].get<double>());
    }
    cairo_restore(cr);
}

} // namespace

// Without "background" the surface keeps what it had. "layers" is required, and a later layer
// covers an earlier one.
void paintPanel(const PaintContext& c) {
    if (c.e().contains("background")) {
        setColor(c.cr, colorOf(c.e(), "background", palette::cream));
        cairo_paint(c.cr);
    }
    for (const auto& l : c.e().at("layers")) layer(c, l);
}

} // namespace tools::assetgen
