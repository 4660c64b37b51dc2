// Small marks drawn to the picture's size ("badge" kind, by style): multiplier pills, the
// level locks and the darkening filter of items, count and ready marks, countdown plates,
// close buttons, the tutorial arrow, the visitor mark and the achievement medal.
#include "CatPainter.h"
#include "Painters.h"
#include "Props.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

// Paints one small mark per call, chosen by the entry's "style". paintBadge compares that string
// down one if-chain, takes a single branch, and throws when nothing matches. The branches share
// the painter's cairo context and layer back to front: shadow or body first, then outline, gloss,
// icon and text, so reordering calls hides parts. Most geometry is a fraction of the picture's
// width and height, with a few fixed pixel margins that keep outlines from being cut at the edge.
const Color& L() { return palette::line; }

// The darker base sits 0.6 * lw lower and the face is shortened by the same amount, which leaves a
// rim showing underneath. With h = 100, lw is 8, the base ends at 96.8 and the face at 87.2; half
// its outline reaches 91.2, so about 5.6 pixels of rim stay visible. textSize is an upper limit,
// as drawTextBox shrinks long text.
void pill(const PaintContext& c, const Color& fill, const std::string& text, double textSize) {
    const double w = c.w(), h = c.h(), lw = std::max(2.0, h * 0.08);
    Rect r{lw, lw, w - 2 * lw, h - 2 * lw};
    roundedRect(c.cr, {r.x, r.y + lw * 0.6, r.w, r.h}, r.h / 2);
    setColor(c.cr, fill.shade(0.7));
    cairo_fill(c.cr);
    roundedRect(c.cr, {r.x, r.y, r.w, r.h - lw * 0.6}, r.h / 2);
    fillStroke(c.cr, fill, L(), lw);
    ellipse(c.cr, r.x + r.w * 0.3, r.y + r.h * 0.28, r.w * 0.2, r.h * 0.12);
    setColor(c.cr, {1, 1, 1, 0.45});
    cairo_fill(c.cr);
    TextStyle st;
    st.size = textSize;
    st.color = {1, 1, 1};
    st.outline = L();
    st.outlineWidth = std::max(1.5, textSize * 0.1);
    drawTextBox(c.cr, c.fonts, text, r.inset(1), st);
}

} // namespace

// "multiplier" and "lock" read "text" with at(), so an entry without it throws; "ok", "timer" and
// "fever" fall back to a built-in label.
void paintBadge(const PaintContext& c) {
    const auto& e = c.e();
    const std::string style = e.at("style");
    cairo_t* cr = c.cr;
    const double w = c.w(), h = c.h();
    if (style == "multiplier") {
        pill(c, colorOf(e, "color", {1, 0.45, 0.35}), e.at("text"), h * 0.62);
    } else if (style == "lock") {
        // A padlock and the level that opens the item.
        drawIcon(cr, "lock", {w * 0.25, h * 0.08, w * 0.5, h * 0.5}, palette::gold, L());
        Rect plate{w * 0.1, h * 0.62, w * 0.8, h * 0.28};
        roundedRect(cr, plate, plate.h / 2);
        fillStroke(cr, {0.25, 0.2, 0.22, 0.85}, {1, 1, 1, 0.9}, 2);
        TextStyle st;
        st.size = h * 0.2;
        st.color = {1, 1, 1};
        drawTextBox(cr, c.fonts, e.at("text"), plate.inset(2), st);
    } else if (style == "filter") {
        // The default alpha of 0.62 lets the item show through. A colour in the entry replaces the
        // alpha too: "#rrggbb" is opaque and would hide the item, so an override needs the
        // eight-digit form.
        roundedRect(cr, {2, 2, w - 4, h - 4}, w * 0.16);
        setColor(cr, colorOf(e, "color", {0.2, 0.14, 0.16, 0.62}));
        cairo_fill(cr);
    } else if (style == "count") {
        double r = std::min(w, h) / 2 - 2;
        ellipse(cr, w / 2, h / 2 + 1.5, r, r);
        setColor(cr, {0.6, 0.1, 0.15});
        cairo_fill(cr);
        // The white stroke is centred on the radius and covers r - 1.5 to r + 1.5. The dark ring
        // that follows runs along the outer edge of that white rim. No number is drawn here.
        ellipse(cr, w / 2, h / 2, r, r);
        fillStroke(cr, {0.93, 0.25, 0.3}, {1, 1, 1}, 3);
        ellipse(cr, w / 2, h / 2, r + 1.5, r + 1.5);
        strokeOnly(cr, L(), 1.5);
        ellipse(cr, w * 0.4, h * 0.3, r * 0.35, r * 0.18);
        setColor(cr, {1, 1, 1, 0.4});
        cairo_fill(cr);
    } else if (style == "ok") {
        // Both radii come from the width, so the burst stays round in a picture that is not
        // square.
        star(cr, w / 2, h * 0.53, w * 0.48, w * 0.34, 12);
        fillStroke(cr, {1, 0.42, 0.5}, L(), 2.2);
        TextStyle st;
        st.size = h * 0.34;
        st.color = {1, 1, 1};
        st.outline = {0.7, 0.15, 0.25};
        st.outlineWidth = 1.6;
        drawText(cr, c.fonts, e.value("text", "OK"), w / 2, h * 0.65, st);
    } else if (style == "timer") {
        // A soft plate over the icon while it waits; the countdown goes below the centre.
        roundedRect(cr, {3, 3, w - 6, h - 6}, w * 0.22);
        fillStroke(cr, {1, 0.98, 0.93, 0.92}, L(), 2.5);
        drawIcon(cr, "clock", {w * 0.36, h * 0.1, w * 0.28, h * 0.28}, {1, 0.85, 0.4}, L());
        TextStyle st;
        st.size = h * 0.14;
        st.color = {0.45, 0.32, 0.2};
        drawText(cr, c.fonts, e.value("text", "つぎまで"), w / 2, h * 0.5, st);
    } else if (style == "fever") {
        roundedRect(cr, {3, 3, w - 6, h - 6}, w * 0.22);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.86, 0.35);
        cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.55, 0.3);
        // The context holds its own reference to the gradient, so it can be released after the
        // fill. The fill keeps the path because the outline below strokes the same shape.
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        strokeOnly(cr, L(), 3);
        roundedRect(cr, {9, 9, w - 18, h - 18}, w * 0.16);
        strokeOnly(cr, {1, 1, 1, 0.7}, 2);
        TextStyle st;
        st.size = h * 0.17;
        st.color = {1, 1, 1};
        st.outline = {0.75, 0.3, 0.1};
        st.outlineWidth = 2;
        drawText(cr, c.fonts, e.value("text", "のこり"), w / 2, h * 0.36, st);
    } else if (style == "close") {
        // The 3 pixel margin holds the shadow, which sits 2 pixels lower: in a 64 pixel square r
        // is 29 and the shadow ends at 63.
        double r = std::min(w, h) / 2 - 3;
        ellipse(cr, w / 2, h / 2 + 2, r, r);
        setColor(cr, {0.29, 0.18, 0.14, 0.35});
        cairo_fill(cr);
        ellipse(cr, w / 2, h / 2, r, r);
        fillStroke(cr, colorOf(e, "color", {1, 0.5, 0.58}), L(), std::max(2.5, r * 0.1));
        ellipse(cr, w / 2, h / 2, r * 0.82, r * 0.82);
        strokeOnly(cr, {1, 1, 1, 0.6}, std::max(1.5, r * 0.06));
        drawIcon(cr, "close", {w * 0.2, h * 0.2, w * 0.6, h * 0.6}, {1, 1, 1}, L());
    } else if (style == "arrow") {
        // Pointing up; the screens turn it.
        cairo_new_path(cr);
        // Clockwise from the tip, mirrored about w * 0.5. The outline reaches 0.035 * w beyond the
        // path, within the 0.05 * w left at the side corners.
        cairo_move_to(cr, w * 0.5, h * 0.05);
        cairo_line_to(cr, w * 0.95, h * 0.48);
        cairo_line_to(cr, w * 0.68, h * 0.48);
        cairo_line_to(cr, w * 0.68, h * 0.93);
        cairo_line_to(cr, w * 0.32, h * 0.93);
        cairo_line_to(cr, w * 0.32, h * 0.48);
        cairo_line_to(cr, w * 0.05, h * 0.48);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.55, 0.6);
        cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.8, 0.35);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        strokeOnly(cr, L(), w * 0.07);
        cairo_move_to(cr, w * 0.42, h * 0.52);
        cairo_line_to(cr, w * 0.42, h * 0.84);
        strokeOnly(cr, {1, 1, 1, 0.6}, w * 0.05);
    } else if (style == "visitor") {
        // A red bubble with a mischievous face and "!".
        roundedRect(cr, {3, 3, w - 6, h - 14}, h * 0.25);
        // The tail joins the box's path, overlapping its bottom edge at h - 11 by one pixel, so
        // one fillStroke paints both.
        cairo_move_to(cr, w * 0.3, h - 12);
        cairo_line_to(cr, w * 0.24, h - 2);
        cairo_line_to(cr, w * 0.44, h - 12);
        cairo_close_path(cr);
        fillStroke(cr, {0.93, 0.25, 0.3}, L(), 2.5);
        CatLook rascal;
        rascal.fur = {0.7, 0.6, 0.47};
        rascal.fur2 = {0.5, 0.4, 0.3};
        rascal.pattern = "tabby";
        rascal.eyes = "sharp";
        rascal.eye = {0.9, 0.76, 0.23};
        // The head's box is square and sized by the height, so a wide bubble does not stretch the
        // face. At 160 by 100 it ends at x = 91.6, left of the mark centred at 118.4.
        drawCatHead(cr, {w * 0.06, 4, h - 18, h - 18}, rascal);
        TextStyle st;
        st.size = h * 0.55;
        st.color = {1, 0.95, 0.4};
        st.outline = L();
        st.outlineWidth = 2.5;
        drawText(cr, c.fonts, "！", w * 0.74, h * 0.62, st);
    } else if (style == "medal") {
        // s mirrors the ribbon about the centre: with w = 100 the corners are at 45, 20 and 38,
        // then 55, 80 and 62. The ribbons come before the disc so that it covers their lower ends.
        for (int s : {-1, 1}) {
            cairo_new_path(cr);
            cairo_move_to(cr, w / 2 + s * w * 0.05, h * 0.05);
            cairo_line_to(cr, w / 2 + s * w * 0.3, h * 0.05);
            cairo_line_to(cr, w / 2 + s * w * 0.12, h * 0.45);
            cairo_close_path(cr);
            fillStroke(cr, s < 0 ? Color{0.4, 0.65, 0.95} : Color{0.95, 0.4, 0.5}, L(), 2);
        }
        ellipse(cr, w / 2, h * 0.62, w * 0.3, w * 0.3);
        fillStroke(cr, palette::gold, L(), 2.5);
        // The box height uses w to stay square; it is centred on the disc when the picture is
        // square.
        drawIcon(cr, "paw", {w * 0.34, h * 0.46, w * 0.32, w * 0.32}, {1, 0.95, 0.7}, palette::gold.shade(0.6));
    } else {
        // A misspelt style stops here instead of yielding an empty picture.
        throw std::runtime_error("unknown badge style " + style);
    }
}

} // namespace tools::assetgen
