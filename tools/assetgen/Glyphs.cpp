// Digit pictures ("glyph" kind): one character per picture in the game's score style, a
// cream-to-gold fill with a thick brown outline, all sharing one baseline and one size so a
// row of them reads as one number. The comma is short and meant to sit on the row's bottom.
#include "Painters.h"

#include <cmath>

namespace tools::assetgen {

void paintGlyph(const PaintContext& c) {
    const auto& e = c.e();
    const std::string ch = e.at("char");
    const double H = e.value("rowHeight", c.h()); // the digits' picture height
    const double outline = H * 0.085;
    cairo_t* cr = c.cr;

    // One font size for the whole set: a digit's ink fills the row height less the outline.
    const double size = e.value("fontScale", 1.0) * (H - 2 * outline - 2) / 0.76;
    const double baseline = c.h() - outline - 1;

    cairo_save(cr);
    cairo_set_font_face(cr, c.fonts.face());
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, ch.c_str(), &ext);
    double x = (c.w() - ext.width) / 2 - ext.x_bearing;
    double y = baseline;
    if (ch == ",") y = c.h() - outline - 1 - (ext.height + ext.y_bearing); // the tail's end at the bottom
    if (ch == "-") y = c.h() / 2 - (ext.y_bearing + ext.height / 2);
    cairo_restore(cr);

    auto path = [&] {
        cairo_new_path(cr);
        cairo_set_font_face(cr, c.fonts.face());
        cairo_set_font_size(cr, size);
        cairo_move_to(cr, x, y);
        cairo_text_path(cr, ch.c_str());
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Shadow, outline, fill with a gradient, then a thin inner highlight.
    path();
    cairo_save(cr);
    cairo_translate(cr, 0, outline * 0.45);
    setColor(cr, {0.29, 0.18, 0.14, 0.5});
    cairo_set_line_width(cr, outline * 2);
    cairo_stroke(cr);
    cairo_restore(cr);
    path();
    setColor(cr, colorOf(e, "line", palette::line));
    cairo_set_line_width(cr, outline * 2);
    cairo_stroke(cr);
    path();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, baseline - H * 0.8, 0, baseline);
    Color top = colorOf(e, "top", {1, 0.99, 0.9}), bottom = colorOf(e, "bottom", {1, 0.8, 0.3});
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, top.mix(bottom, 0.5).r, top.mix(bottom, 0.5).g, top.mix(bottom, 0.5).b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_set_line_width(cr, H * 0.035);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

} // namespace tools::assetgen
