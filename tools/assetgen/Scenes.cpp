// Full backgrounds ("scene" kind): the play field (garden, veranda, tatami, the header band),
// the veranda strip that blinks over it, the wallpaper behind the overlay screens and the
// tools' stage pictures. Each is a function of its size and a few parameters.
#include "CatPainter.h"
#include "Painters.h"
#include "Scenes.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

// Paints whole background pictures with cairo, from back to front, so each step may cover what
// earlier ones left. paintScene reads the scene's name from the manifest entry and chooses the
// branch; the small helpers above it add garden pieces, while the header band and the veranda are
// shared between several branches. Scattered marks come from generators seeded inside the function
// that uses them, so no random state passes from one piece to another. Sizes missing from the
// entry fall back to defaults, but an unknown scene name throws.
const Color& L() { return palette::line; }

// The gradient runs only down the rectangle, and the stops keep their alpha, so it can also paint
// a fading shadow. The rectangle joins whatever path is open in cr, so callers must come with an
// empty one.
void linear(cairo_t* cr, const Rect& r, const Color& top, const Color& bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    // The context holds its own reference to the pattern; this drops ours, which would otherwise
    // leak on each call.
    cairo_pattern_destroy(g);
}

void cloud(cairo_t* cr, double x, double y, double s) {
    for (auto [dx, dy, r] : {std::tuple{-0.9, 0.2, 0.55}, {-0.3, -0.2, 0.7}, {0.4, -0.05, 0.6}, {0.95, 0.25, 0.45}}) {
        // Without a new sub-path cairo would draw a straight line from the end of the last arc to
        // the start of this one.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + dx * s, y + dy * s, r * s, 0, 2 * M_PI);
    }
    cairo_rectangle(cr, x - 0.9 * s, y + 0.1 * s, 1.85 * s, 0.6 * s);
    // Circles and base go into one fill, so the slight transparency stays even where they overlap.
    setColor(cr, {1, 1, 1, 0.95});
    cairo_fill(cr);
}

void bush(cairo_t* cr, double x, double y, double s, const Color& c) {
    for (auto [dx, dy, r] : {std::tuple{-0.6, 0.1, 0.55}, {0.0, -0.2, 0.7}, {0.6, 0.05, 0.6}}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + dx * s, y + dy * s, r * s, 0, 2 * M_PI);
    }
    fillStroke(cr, c, c.shade(0.75), 2);
}

void blossomTree(cairo_t* cr, double x, double y) {
    cairo_new_path(cr);
    cairo_move_to(cr, x - 14, y);
    cairo_curve_to(cr, x - 10, y - 120, x + 10, y - 160, x + 40, y - 230);
    cairo_line_to(cr, x + 56, y - 222);
    cairo_curve_to(cr, x + 26, y - 150, x + 16, y - 110, x + 14, y);
    cairo_close_path(cr);
    fillStroke(cr, {0.55, 0.38, 0.3}, L().withAlpha(0.6), 2.5);
    // Blossoms and petals draw from one sequence, so an added or removed draw moves everything
    // after it.
    Rng rng(7);
    for (int i = 0; i < 18; ++i) {
        double bx = x + 40 + rng.range(-110, 90), by = y - 240 + rng.range(-70, 70);
        ellipse(cr, bx, by, rng.range(30, 48), rng.range(24, 36));
        // Every third blossom, from i = 0, takes the deeper pink: 6 of the 18.
        setColor(cr, i % 3 ? Color{1, 0.8, 0.86} : Color{1, 0.71, 0.8});
        cairo_fill(cr);
    }
    for (int i = 0; i < 30; ++i) {
        double bx = x + 40 + rng.range(-120, 100), by = y - 240 + rng.range(-80, 80);
        star(cr, bx, by, 5, 2.6, 5, rng.range(0, 1));
        setColor(cr, {1, 0.93, 0.95, 0.9});
        cairo_fill(cr);
    }
}

// Swing moves the lower parts further: at 1 the bell hangs 6 to the right of x and the paper 16.
// At 0 everything hangs straight down.
void windChime(cairo_t* cr, double x, double y, double swing) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + swing * 6, y + 28);
    strokeOnly(cr, L(), 1.5);
    cairo_new_path(cr);
    double cx = x + swing * 6, cy = y + 28;
    // With y growing downwards, the angles from pi to 2 pi trace the upper half, the dome of the
    // bell.
    cairo_arc(cr, cx, cy + 14, 15, M_PI, 2 * M_PI);
    cairo_line_to(cr, cx + 15, cy + 16);
    cairo_line_to(cr, cx - 15, cy + 16);
    cairo_close_path(cr);
    fillStroke(cr, {0.8, 0.95, 1, 0.9}, L(), 2);
    cairo_move_to(cr, cx - 10, cy + 6);
    cairo_curve_to(cr, cx - 4, cy + 2, cx + 2, cy + 10, cx + 8, cy + 6);
    strokeOnly(cr, {0.95, 0.4, 0.5}, 2);
    cairo_move_to(cr, cx, cy + 16);
    cairo_line_to(cr, cx + swing * 10, cy + 40);
    strokeOnly(cr, L(), 1.2);
    Rect paper{cx + swing * 10 - 7, cy + 40, 14, 30};
    cairo_save(cr);
    // The origin moves to the middle of the paper's top edge, where the string ends, so the paper
    // turns about its knot. The shape is then drawn from its own local numbers; a new paper size
    // must be changed there too.
    cairo_translate(cr, paper.cx(), paper.y);
    cairo_rotate(cr, -swing * 0.15);
    roundedRect(cr, {-7, 0, 14, 30}, 2);
    fillStroke(cr, {1, 0.97, 0.85}, L(), 1.5);
    cairo_restore(cr);
}

} // namespace

// The scallops hang below the given height by width / 32 - 2: at width 640 each is 40 wide with
// radius 20, so the fill ends 18 lower. Callers paint the band last, over what lies beneath its
// edge.
void drawHeaderBand(cairo_t* cr, double width, double height, const Fonts& fonts) {
    // A rose band with a scalloped lower edge and faint paw prints.
    linear(cr, {0, 0, width, height}, {0.95, 0.45, 0.58}, {0.86, 0.33, 0.5});
    Rng rng(3);
    for (int i = 0; i < 14; ++i) {
        double x = rng.range(0, width), y = rng.range(8, height - 16), s = rng.range(10, 16);
        ellipse(cr, x, y + s * 0.25, s * 0.5, s * 0.42);
        for (int k = 0; k < 4; ++k) {
            // The four toes sit at 216, 252, 288 and 324 degrees, which is above the pad because y
            // grows downwards.
            double a = M_PI * (1.2 + k * 0.2);
            ellipse(cr, x + std::cos(a) * s * 0.72, y + s * 0.1 + std::sin(a) * s * 0.72, s * 0.2, s * 0.24);
        }
        setColor(cr, {1, 1, 1, 0.1});
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        double x0 = width * i / n, x1 = width * (i + 1) / n;
        cairo_new_sub_path(cr);
        cairo_arc(cr, (x0 + x1) / 2, height - 2, (x1 - x0) / 2, 0, M_PI);
        cairo_close_path(cr);
    }
    setColor(cr, {0.86, 0.33, 0.5});
    cairo_fill(cr);
    cairo_new_path(cr);
    for (int i = 0; i < n; ++i) {
        double x0 = width * i / n, x1 = width * (i + 1) / n;
        // No new sub-path here: each arc ends where the next begins, so the rim is one wavy line.
        // The negative direction takes the lower half from left to right; the other direction
        // would add a straight line across each scallop.
        cairo_arc_negative(cr, (x0 + x1) / 2, height - 2, (x1 - x0) / 2, M_PI, 0);
    }
    strokeOnly(cr, {1, 0.85, 0.9}, 3);
    // The score's plate on the right and the game's mark on the left.
    roundedRect(cr, {132, 8, width - 142, height - 24}, 18);
    // The plate leaves 132 on the left for the cat and the title, and 10 on the right, so the
    // width must be well above 142.
    fillStroke(cr, {0.45, 0.12, 0.25, 0.35}, {1, 0.8, 0.87, 0.8}, 2);
    CatLook mike;
    mike.fur = {1, 0.98, 0.95};
    mike.fur2 = {0.95, 0.6, 0.25};
    mike.fur3 = {0.23, 0.2, 0.2};
    mike.pattern = "calico";
    drawCatHead(cr, {8, 6, 64, 64}, mike, "happy");
    TextStyle st;
    st.size = 18;
    st.color = {1, 1, 1};
    st.outline = {0.6, 0.15, 0.3};
    st.outlineWidth = 2.5;
    st.align = -1;
    drawText(cr, fonts, "ころりん", 70, 34, st);
    drawText(cr, fonts, "みけだま", 70, 58, st);
    star(cr, 118, 18, 7, 3, 5);
    fillStroke(cr, palette::yellow, L(), 1.2);
}

void drawVeranda(cairo_t* cr, double width, double top, double height, int phase) {
    // Honey boards growing taller towards the viewer, a beam at the back and the front.
    linear(cr, {0, top, width, height}, {0.89, 0.66, 0.42}, {0.93, 0.72, 0.47});
    // Boards start under the 18 high back beam and grow by 12 percent each: 30, 33.6, 37.6 and so
    // on. The last may run past the floor: at height 350 the eighth starts about 321 down and its
    // seam ends near 387. Whatever lies below the veranda must therefore be painted after it.
    double y = top + 18;
    double board = 30;
    // The grain has its own generator, apart from the light's, so both phases get the same boards
    // and seams.
    Rng grain(11);
    while (y < top + height - 24) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, width, y);
        strokeOnly(cr, {0.62, 0.4, 0.24, 0.7}, 2);
        for (int k = 0; k < 3; ++k) {
            double gx = grain.range(0, width), gw = grain.range(60, 160);
            cairo_move_to(cr, gx, y + board * grain.range(0.3, 0.7));
            cairo_curve_to(cr, gx + gw * 0.3, y + board * 0.35, gx + gw * 0.7, y + board * 0.65, gx + gw,
                           y + board * 0.5);
            strokeOnly(cr, {0.72, 0.48, 0.3, 0.35}, 1.5);
        }
        double seam = grain.range(60, width - 60);
        cairo_move_to(cr, seam, y);
        cairo_line_to(cr, seam, y + board);
        strokeOnly(cr, {0.62, 0.4, 0.24, 0.5}, 1.5);
        y += board;
        board *= 1.12;
    }
    linear(cr, {0, top, width, 18}, {0.55, 0.35, 0.22}, {0.65, 0.43, 0.27});
    linear(cr, {0, top + height - 24, width, 24}, {0.7, 0.46, 0.28}, {0.5, 0.31, 0.19});
    // Light through the leaves; the two pictures differ only here, so the blink sways it.
    Rng rng(phase ? 29 : 17);
    for (int i = 0; i < 16; ++i) {
        double x = rng.range(20, width - 20), yy = top + rng.range(30, height - 50);
        ellipse(cr, x, yy, rng.range(18, 40), rng.range(6, 12));
        setColor(cr, {1, 0.97, 0.8, 0.22});
        cairo_fill(cr);
    }
}

void paintScene(const PaintContext& c) {
    const auto& e = c.e();
    const std::string scene = e.at("scene");
    cairo_t* cr = c.cr;
    const double W = c.w(), H = c.h();
    if (scene == "field") {
        const double header = e.value("header", 104.0), floorTop = e.value("floorTop", 480.0),
                     floorBottom = e.value("floorBottom", 830.0);
        linear(cr, {0, 0, W, floorTop}, {0.5, 0.78, 0.95}, {0.85, 0.95, 0.99});
        ellipse(cr, 520, 230, 46, 46);
        setColor(cr, {1, 0.95, 0.7});
        cairo_fill(cr);
        // The halo lies over the disc in the same colour, so only the ring outside the disc
        // changes.
        ellipse(cr, 520, 230, 60, 60);
        setColor(cr, {1, 0.95, 0.7, 0.35});
        cairo_fill(cr);
        cloud(cr, 330, 210, 34);
        cloud(cr, 440, 310, 26);
        cloud(cr, 150, 320, 22);
        for (auto [x, r] : {std::pair{80.0, 160.0}, {330.0, 200.0}, {600.0, 170.0}}) {
            // Centred 40 below the floor's top edge and 90 in half height, each hill shows 50
            // above it; the veranda covers the rest.
            ellipse(cr, x, floorTop + 40, r, 90);
            setColor(cr, {0.66, 0.85, 0.55});
            cairo_fill(cr);
        }
        blossomTree(cr, 90, floorTop - 20);
        for (int i = 0; i < 8; ++i)
            bush(cr, 30 + i * 84, floorTop - 22, 30, i % 2 ? Color{0.42, 0.72, 0.42} : Color{0.36, 0.66, 0.4});
        drawVeranda(cr, W, floorTop, floorBottom - floorTop, 0);
        // The room: tatami with their dark edges.
        linear(cr, {0, floorBottom, W, H - floorBottom}, {0.78, 0.8, 0.52}, {0.72, 0.74, 0.46});
        for (double x = -40; x < W; x += 4) {
            cairo_move_to(cr, x, floorBottom);
            cairo_line_to(cr, x, H);
        }
        strokeOnly(cr, {0.6, 0.63, 0.38, 0.25}, 1);
        for (double y : {floorBottom + 150, floorBottom + 300}) {
            cairo_rectangle(cr, 0, y, W, 14);
            setColor(cr, {0.25, 0.33, 0.3});
            cairo_fill(cr);
        }
        // This edge ends at the first cross edge, 150 down, so only the row of mats nearest the
        // veranda is split in two.
        cairo_rectangle(cr, W / 2 - 7, floorBottom, 14, 150);
        setColor(cr, {0.25, 0.33, 0.3});
        cairo_fill(cr);
        // The veranda's shadow fades out within 16 and comes after the mats and their edges, so it
        // darkens both.
        linear(cr, {0, floorBottom, W, 16}, {0.3, 0.2, 0.14, 0.45}, {0.3, 0.2, 0.14, 0});
        // Posts and the eaves frame the garden.
        for (double x : {0.0, W - 26}) {
            linear(cr, {x, header, 26, floorTop - header + 10}, {0.5, 0.32, 0.2}, {0.6, 0.4, 0.25});
            // The fill inside linear has used up the path, so the post is traced again for its
            // outline. Its foot reaches 10 onto the boards, which is why posts follow the veranda.
            cairo_rectangle(cr, x, header, 26, floorTop - header + 10);
            strokeOnly(cr, L().withAlpha(0.6), 2);
        }
        linear(cr, {0, header, W, 40}, {0.42, 0.26, 0.17}, {0.55, 0.35, 0.22});
        for (double x = 0; x < W; x += 40) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + 20, header + 40, 20, 0, M_PI);
        }
        setColor(cr, {0.47, 0.5, 0.56});
        cairo_fill(cr);
        // Hung from the lower edge of the eaves where two round tiles meet, and painted after them
        // so the string stays visible.
        windChime(cr, 560, header + 40, 0);
        drawHeaderBand(cr, W, header, c.fonts);
    } else if (scene == "band") {
        drawHeaderBand(cr, W, e.value("header", 104.0), c.fonts);
    } else if (scene == "veranda") {
        const double top = e.value("top", 480.0);
        cairo_save(cr);
        // The strip starts at 0 in its own picture. Its boards match the field's only when its
        // width is the same and H equals floorBottom - floorTop, 350 by default.
        drawVeranda(cr, W, 0, H, 1);
        cairo_restore(cr);
        (void)top;
    } else if (scene == "wallpaper") {
        const double header = e.value("header", 104.0);
        linear(cr, {0, 0, W, H}, {1, 0.95, 0.9}, {1, 0.9, 0.86});
        // Each stripe climbs to the right by the full height, so the first must start at -H to
        // reach the top left corner.
        for (double x = -H; x < W; x += 56) {
            cairo_move_to(cr, x, H);
            cairo_line_to(cr, x + H, 0);
        }
        strokeOnly(cr, {1, 1, 1, 0.6}, 16);
        Rng rng(5);
        // Odd rows shift by 80, half the spacing of 160. With header 104 the first row is at 134,
        // where 134 / 110 gives 1, so it is shifted; the next, at 244, is not.
        for (double y = header + 30; y < H; y += 110)
            for (double x = 40 + (static_cast<int>(y / 110) % 2) * 80; x < W; x += 160) {
                double s = 26, a = rng.range(-0.5, 0.5);
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_rotate(cr, a);
                ellipse(cr, 0, s * 0.25, s * 0.5, s * 0.42);
                for (int k = 0; k < 4; ++k) {
                    double b = M_PI * (1.2 + k * 0.2);
                    ellipse(cr, std::cos(b) * s * 0.72, s * 0.1 + std::sin(b) * s * 0.72, s * 0.2, s * 0.24);
                }
                setColor(cr, {0.95, 0.6, 0.65, 0.16});
                cairo_fill(cr);
                cairo_restore(cr);
            }
        drawHeaderBand(cr, W, header, c.fonts);
    } else if (scene == "stage") {
        int tier = e.value("tier", 1);
        Color sky = tier >= 5 ? Color{0.35, 0.3, 0.6} : Color{0.55, 0.8, 0.95};
        linear(cr, {0, 0, W, H}, sky, sky.lighten(0.6));
        // Tiers 1 and 2 get clouds, higher ones 12 stars per tier: 36 at tier 3, 72 at tier 6. The
        // evening sky begins only at tier 5, and the tier as seed gives each its own pattern.
        if (tier >= 3) {
            Rng rng(tier);
            for (int i = 0; i < 12 * tier; ++i) {
                star(cr, rng.range(0, W), rng.range(0, H * 0.6), rng.range(2, 5), 1, 4);
                setColor(cr, {1, 1, 0.85, 0.8});
                cairo_fill(cr);
            }
        } else {
            cloud(cr, W * 0.3, H * 0.2, 26);
            cloud(cr, W * 0.75, H * 0.32, 20);
        }
        drawVeranda(cr, W, H * 0.62, H * 0.38, 0);
    } else {
        throw std::runtime_error("unknown scene " + scene);
    }
}

} // namespace tools::assetgen
