// The parts of a cat figure and how each is outlined, filled and patterned: tabby stripes,
// calico and spotted patches, siamese points, tuxedo whites, galaxy stars; then the face
// (eyes by style, nose, mouth, whiskers, blush) and the accessories. Pure drawing, no state.
#include "CatParts.h"

#include <cmath>
#include <functional>

namespace tools::assetgen::catparts {

namespace {

// One flat grey stands in for the fur wherever a look is a silhouette. Patterns, face and
// accessories are skipped for such a look, so only this grey and the part outlines remain.
const Color kSilhouette{0.6, 0.57, 0.63};

// Weighted brightness, 0 for black to 1 for white. Below 0.3 a fur counts as dark, which changes
// the inner lines, blush, round eyes and whiskers. The default calico colour (0.23, 0.2, 0.2)
// gives 0.069 + 0.118 + 0.022 = 0.209, so as a main fur it would be dark; the default fur gives
// 0.838.
double lum(const Color& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

// Exact, case-sensitive match on the accessory's name. A name that no caller asks for draws
// nothing and raises no error.
bool has(const CatLook& l, const char* acc) {
    for (const auto& a : l.accessories)
        if (a == acc) return true;
    return false;
}

Color furOf(const CatLook& l) { return l.silhouette ? kSilhouette : l.fur; }

// Feet and legs both take their white from this one test, so a sitting cat's paws and a standing
// cat's paws agree.
bool whiteLower(const CatLook& l) { return l.socks || l.pattern == "tuxedo" || l.pattern == "hachiware"; }

// Runs fn in a frame where the oval is the unit circle, so patterns can be written once for any
// size and tilt. The restore also drops any clip or source fn sets, but cairo keeps the path,
// which is how ovalPath can build a path through here. Both radii must be non-zero, or cairo puts
// the context into an error state. A stroke made inside fn would be stretched with the frame, so
// fn should fill or paint.
void inOval(cairo_t* cr, const Oval& o, const std::function<void()>& fn) {
    cairo_save(cr);
    cairo_translate(cr, o.cx, o.cy);
    cairo_rotate(cr, o.rot);
    cairo_scale(cr, o.rx, o.ry);
    fn();
    cairo_restore(cr);
}

// Same idea for a leg: x runs along the axis from the first end to the second, and y = 1 is half
// the width to the side. For a capsule from (10, 50) to (10, 70) with width 8, frame point (0.5,
// 1) lands at (6, 60). The rounded ends lie outside 0..1, and the two ends must differ because the
// length is used as a scale.
void inCapsule(cairo_t* cr, const Capsule& c, const std::function<void()>& fn) {
    double dx = c.x2 - c.x1, dy = c.y2 - c.y1, len = std::hypot(dx, dy);
    cairo_save(cr);
    cairo_translate(cr, c.x1, c.y1);
    cairo_rotate(cr, std::atan2(dy, dx));
    cairo_scale(cr, len, c.w / 2);
    fn();
    cairo_restore(cr);
}

// Appends to the current path, so the caller clears the path first when it wants the oval alone.
// The tufts are extra circles overlapping the oval; a stroke shows their inner arcs too, which is
// why painters stroke first and then fill over them.
void ovalPath(cairo_t* cr, const Oval& o, bool bumps) {
    inOval(cr, o, [&] {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr);
    });
    if (!bumps) return;
    // Tufts of fur round the rim, the same size on both axes.
    double r = 0.17 * std::min(o.rx, o.ry);
    // Tufts are spaced 1.6 of their radius apart along a circle of the larger radius, so
    // neighbours overlap. With radii 20 and 16 the tuft radius is 2.72 and n is 28; a round oval
    // gets 23.
    int n = static_cast<int>(2 * M_PI * std::max(o.rx, o.ry) / (r * 1.6));
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        // The oval's rotation is worked out by hand here because drawing inside inOval would
        // squash the tufts. Centres sit at 94% of the rim so that each tuft is anchored in the
        // oval and still pokes out.
        double x = o.cx + std::cos(o.rot) * std::cos(a) * o.rx * 0.94 - std::sin(o.rot) * std::sin(a) * o.ry * 0.94;
        double y = o.cy + std::sin(o.rot) * std::cos(a) * o.rx * 0.94 + std::cos(o.rot) * std::sin(a) * o.ry * 0.94;
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_close_path(cr);
    }
}

// The fill consumes the path, so a following shape can start with a plain move_to.
void fillRGBA(cairo_t* cr, const Color& c) {
    setColor(cr, c);
    cairo_fill(cr);
}

// A patch: a circle with two lobes, placed by the look's seed so each cat has its own.
void blob(cairo_t* cr, double u, double v, double r, const Color& c, uint64_t seed) {
    // The generator is rebuilt from the seed on each call, so a patch keeps its shape from pose to
    // pose. Adding or reordering draws below would reshape the patches of existing cats.
    Rng rng(seed);
    cairo_new_path(cr);
    cairo_arc(cr, u, v, r, 0, 2 * M_PI);
    for (int i = 0; i < 2; ++i) {
        // A lobe's centre lies 0.7 r out and its radius is 0.45 to 0.65 r, so it reaches 1.15 to
        // 1.35 r from the middle and breaks the circle's edge.
        double a = rng.range(0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, u + std::cos(a) * r * 0.7, v + std::sin(a) * r * 0.7, r * rng.range(0.45, 0.65), 0, 2 * M_PI);
    }
    fillRGBA(cr, c);
}

void starDots(cairo_t* cr, uint64_t seed, int n, double spread) {
    Rng rng(seed);
    for (int i = 0; i < n; ++i) {
        double u = rng.range(-spread, spread), v = rng.range(-spread, spread);
        double s = rng.range(0.06, 0.12);
        star(cr, u, v, s, s * 0.4, 4);
        // Indices divisible by three are yellow and the rest near-white: with n = 7, stars 0, 3
        // and 6 are yellow. Stars are scattered over a square, so some can fall outside the part
        // and are cut by the caller's clip.
        fillRGBA(cr, i % 3 ? Color{1, 1, 0.95, 0.95} : Color{1, 0.9, 0.45, 0.95});
    }
}

// A leaf-like stripe, 2 * w0 wide at its start and running to a point at its end; w1 only bends
// the sides near the tip. Widths are in whatever frame is current. Start and end must differ,
// since the normal is divided by the length.
void taperedStripe(cairo_t* cr, double x0, double y0, double x1, double y1, double w0, double w1, const Color& c) {
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    double nx = -dy / len, ny = dx / len;
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + nx * w0, y0 + ny * w0);
    cairo_curve_to(cr, x0 + dx * 0.5 + nx * w0, y0 + dy * 0.5 + ny * w0, x1 + nx * w1, y1 + ny * w1, x1, y1);
    cairo_curve_to(cr, x1 - nx * w1, y1 - ny * w1, x0 + dx * 0.5 - nx * w0, y0 + dy * 0.5 - ny * w0, x0 - nx * w0,
                   y0 - ny * w0);
    cairo_close_path(cr);
    fillRGBA(cr, c);
}

// Patterns, drawn in a part's unit frame (an oval is the unit circle).
void headPattern(cairo_t* cr, const CatLook& l) {
    const std::string& p = l.pattern;
    if (p == "tabby") {
        // The stripes start at -1.15, above the rim, so the clip cuts their bases flush with the
        // head. The outer two lean inwards (0.33 to 0.255) and stop at -0.55, while the middle one
        // runs on to -0.4.
        for (double u : {-0.3, 0.0, 0.3})
            taperedStripe(cr, u * 1.1, -1.15, u * 0.85, u == 0 ? -0.4 : -0.55, 0.09, 0.02, l.fur2);
        for (int s : {-1, 1})
            for (double v : {0.02, 0.26}) taperedStripe(cr, s * 1.15, v, s * 0.74, v + 0.02, 0.07, 0.015, l.fur2);
    } else if (p == "calico") {
        // Each patch adds its own offset to the look's seed, 1 to 4 on the head and 5 to 9 on the
        // body, so that no two share lobes. Keep a new offset distinct from these.
        blob(cr, -0.62, -0.78, 0.5, l.fur2, l.seed + 1);
        blob(cr, 0.72, -0.7, 0.42, l.fur3, l.seed + 2);
    } else if (p == "spots") {
        blob(cr, 0.6, -0.55, 0.45, l.fur2, l.seed + 3);
    } else if (p == "points") {
        // A mask that is strongest around the nose and fades to nothing near the rim. Past the
        // last stop cairo repeats its alpha of 0, so the edge stays plain fur.
        cairo_pattern_t* g = cairo_pattern_create_radial(0, 0.35, 0.05, 0, 0.3, 1.0);
        cairo_pattern_add_color_stop_rgba(g, 0, l.fur2.r, l.fur2.g, l.fur2.b, 0.95);
        cairo_pattern_add_color_stop_rgba(g, 0.55, l.fur2.r, l.fur2.g, l.fur2.b, 0.55);
        cairo_pattern_add_color_stop_rgba(g, 1, l.fur2.r, l.fur2.g, l.fur2.b, 0);
        cairo_set_source(cr, g);
        // Paint covers everything inside the clip, so this relies on paintHead having clipped to
        // the head first.
        cairo_paint(cr);
        // The context holds its own reference to the gradient, so dropping ours here is right and
        // prevents a leak.
        cairo_pattern_destroy(g);
    } else if (p == "hachiware") {
        // A white wedge with its peak between the eyes at -0.7, widening to 0.75 each side. It
        // ends at 1.3, below the chin, and the clip trims it to the head.
        cairo_new_path(cr);
        cairo_move_to(cr, -0.75, 1.3);
        cairo_curve_to(cr, -0.5, 0.3, -0.12, -0.25, 0, -0.7);
        cairo_curve_to(cr, 0.12, -0.25, 0.5, 0.3, 0.75, 1.3);
        cairo_close_path(cr);
        fillRGBA(cr, l.white);
    } else if (p == "tuxedo") {
        ellipse(cr, 0, 0.62, 0.55, 0.5);
        fillRGBA(cr, l.white);
    } else if (p == "galaxy") {
        ellipse(cr, -0.3, -0.4, 0.6, 0.35);
        fillRGBA(cr, l.fur2.withAlpha(0.6));
        starDots(cr, l.seed + 4, 7, 0.85);
    }
    // The muzzle comes after the pattern so that white lies over stripes, patches and the points
    // mask.
    if (l.muzzle || p == "tuxedo" || p == "hachiware") {
        ellipse(cr, -0.15, 0.42, 0.21, 0.17);
        ellipse(cr, 0.15, 0.42, 0.21, 0.17);
        ellipse(cr, 0, 0.56, 0.18, 0.13);
        fillRGBA(cr, l.white);
    }
}

// Drawn in the body's unit frame under a clip set by the caller. Of the figure only bellyAt is
// read, because the pose decides where the belly shows.
void bodyPattern(cairo_t* cr, const CatLook& l, const Figure& f) {
    const std::string& p = l.pattern;
    if (p == "tabby") {
        // Stripes hang from above the back line to just past mid-body, leaning slightly to the
        // right, and leave the right-hand end of the body unstriped.
        for (double u : {-0.66, -0.33, 0.0, 0.33}) taperedStripe(cr, u, -1.1, u + 0.06, 0.05, 0.1, 0.02, l.fur2);
    } else if (p == "calico") {
        blob(cr, 0.15, -0.55, 0.55, l.fur2, l.seed + 5);
        blob(cr, -0.72, -0.15, 0.42, l.fur3, l.seed + 6);
    } else if (p == "spots") {
        blob(cr, -0.35, -0.45, 0.45, l.fur2, l.seed + 7);
        blob(cr, 0.55, 0.25, 0.3, l.fur2, l.seed + 8);
    } else if (p == "points") {
        // The tint is centred on the body's left rim and fades from half strength to nothing at
        // radius 1.6, which along its own height is u = 0.6.
        cairo_pattern_t* g = cairo_pattern_create_radial(-1, 0.2, 0.1, -1, 0.2, 1.6);
        cairo_pattern_add_color_stop_rgba(g, 0, l.fur2.r, l.fur2.g, l.fur2.b, 0.5);
        cairo_pattern_add_color_stop_rgba(g, 1, l.fur2.r, l.fur2.g, l.fur2.b, 0);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    } else if (p == "galaxy") {
        ellipse(cr, 0.3, -0.3, 0.7, 0.4);
        fillRGBA(cr, l.fur2.withAlpha(0.6));
        starDots(cr, l.seed + 9, 8, 0.9);
    }
    // White goes on last so that it covers stripes and patches that reach the belly.
    if (l.belly || p == "tuxedo" || p == "hachiware" || p == "socks") {
        ellipse(cr, f.bellyAt.u, f.bellyAt.v, f.bellyAt.rx, f.bellyAt.ry);
        fillRGBA(cr, l.white);
    }
}

// Leg frame: x runs 0 (hip) to 1 (paw), y across -1..1.
void legPattern(cairo_t* cr, const CatLook& l, uint64_t seed) {
    const std::string& p = l.pattern;
    // White paws win over the pattern's own leg marks: a tabby with socks gets white from 0.6 down
    // and no leg bands.
    if (whiteLower(l)) {
        // The rectangle runs well past x = 1 and y = 1 so that the rounded paw is covered too; the
        // clip trims the excess.
        cairo_rectangle(cr, 0.6, -2, 2, 4);
        fillRGBA(cr, l.white);
    } else if (p == "points") {
        // Colour climbs from clear at a quarter of the leg to full at 0.6 and stays full down to
        // the paw, since cairo extends the last stop.
        cairo_pattern_t* g = cairo_pattern_create_linear(0.25, 0, 0.6, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, l.fur2.r, l.fur2.g, l.fur2.b, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, l.fur2.r, l.fur2.g, l.fur2.b, 1);
        cairo_rectangle(cr, 0.25, -2, 2, 4);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    } else if (p == "tabby") {
        for (double t : {0.3, 0.56}) {
            cairo_rectangle(cr, t - 0.06, -2, 0.12, 4);
            fillRGBA(cr, l.fur2);
        }
    } else if (p == "galaxy") {
        starDots(cr, seed, 2, 0.6);
    }
}

// Point and unit tangent on a cubic curve whose eight numbers are four x, y pairs. For (0,0),
// (0,-10), (10,-10), (10,0) at t = 0.5 it gives (5, -7.5) with tangent (1, 0). If the derivative
// vanishes, as when an end point and its control point coincide at that end, the tangent stays (0,
// 0) and any sideways offset built on it collapses.
void bezierAt(const double* p, double t, double& x, double& y, double& tx, double& ty) {
    double u = 1 - t;
    x = u * u * u * p[0] + 3 * u * u * t * p[2] + 3 * u * t * t * p[4] + t * t * t * p[6];
    y = u * u * u * p[1] + 3 * u * u * t * p[3] + 3 * u * t * t * p[5] + t * t * t * p[7];
    tx = 3 * u * u * (p[2] - p[0]) + 6 * u * t * (p[4] - p[2]) + 3 * t * t * (p[6] - p[4]);
    ty = 3 * u * u * (p[3] - p[1]) + 6 * u * t * (p[5] - p[3]) + 3 * t * t * (p[7] - p[5]);
    double len = std::hypot(tx, ty);
    if (len > 0) {
        tx /= len;
        ty /= len;
    }
}

// A band of the tail between t0 and t1, painted across its whole width.
void tailBand(cairo_t* cr, const Tail& t, double t0, double t1, const Color& c) {
    cairo_new_path(cr);
    const int n = 12;
    for (int i = 0; i <= n; ++i) {
        double x, y, tx, ty;
        bezierAt(t.p, t0 + (t1 - t0) * i / n, x, y, tx, ty);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    setColor(cr, c);
    // Wider than the tail even where it bristles: the band reaches 1.2 w from the curve and a tuft
    // at most 0.725 w. The clip in paintTailPart cuts it back to the tail's shape.
    cairo_set_line_width(cr, t.w * 2.4);
    // The tail's rounded tip lies beyond t = 1, so a band that ends there needs a round cap to
    // colour it. Other bands get square ends to keep their edges crisp.
    cairo_set_line_cap(cr, t1 >= 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

// A pastel rainbow colour for h from 0 to 1. The ramps are clamped and then lifted into 0.55..1: h
// = 1/6 gives 1, 1 and -1, which becomes the pale yellow (1, 1, 0.55).
Color hue(double h) {
    double r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
    auto c = [](double v) { return Color::clamp(v) * 0.45 + 0.55; };
    return {c(r), c(g), c(b)};
}

void tailPattern(cairo_t* cr, const Tail& t, const CatLook& l) {
    const std::string& p = l.pattern;
    if (p == "tabby") {
        for (double c : {0.24, 0.44, 0.64, 0.84}) tailBand(cr, t, c - 0.055, c + 0.055, l.fur2);
    } else if (p == "points") {
        tailBand(cr, t, 0, 1, l.fur2);
    } else if (p == "calico") {
        // The whole tail is coloured first and the tip painted over it, so these two calls must
        // stay in this order.
        tailBand(cr, t, 0, 1, l.fur2);
        tailBand(cr, t, 0.68, 1, l.fur3);
    } else if (p == "spots") {
        tailBand(cr, t, 0.6, 1, l.fur2);
    } else if (p == "galaxy") {
        for (int i = 0; i < 4; ++i) {
            double x, y, tx, ty;
            bezierAt(t.p, 0.15 + i * 0.2, x, y, tx, ty);
            // The tail has no unit frame, so the offset of 1.5 to one side of the curve and the
            // star's size are in figure units and do not grow with the tail.
            star(cr, x - ty * 1.5, y + tx * 1.5, 1.6, 0.6, 4);
            fillRGBA(cr, {1, 1, 0.9, 0.9});
        }
    }
    // Tip colours are painted over the pattern. The rainbow starts at 0.5, ahead of the plain tip
    // at 0.72, and so covers it when a look has both.
    if (l.tailTip.a > 0) tailBand(cr, t, 0.72, 1, l.tailTip);
    // Six bands of 0.085 would end at 1.01, so the last is pinned to 1; that keeps the samples on
    // the curve and triggers the round cap.
    if (l.rainbowTip)
        for (int i = 0; i < 6; ++i) tailBand(cr, t, 0.5 + i * 0.085, i == 5 ? 1 : 0.5 + (i + 1) * 0.085, hue(i / 6.0));
}

struct EarShape {
    double ax, ay, tx, ty, bx, by; // outer base, tip, inner base (head frame)
};

// Ear corners relative to the head's centre, with side -1 for left and 1 for right, and up as
// negative y. Both base corners lie inside the head's oval, so the head painted afterwards hides
// the join. Poses move only the tip: with ry = 20, a droop of 0.2 lowers it from -26.8 to -22.8.
EarShape earOf(const Figure& f, int side) {
    const Oval& h = f.head;
    double s = side;
    return {s * 0.88 * h.rx, -0.28 * h.ry, s * (0.8 + f.earSpread) * h.rx, -(1.34 - f.earDroop) * h.ry,
            s * 0.28 * h.rx, -0.88 * h.ry};
}

void earPath(cairo_t* cr, const EarShape& e, double scale) {
    // Shrunk towards the ear's own centre (the inner ear uses 0.55).
    double cx = (e.ax + e.tx + e.bx) / 3, cy = (e.ay + e.ty + e.by) / 3;
    auto X = [&](double v) { return cx + (v - cx) * scale; };
    auto Y = [&](double v) { return cy + (v - cy) * scale; };
    double ax = X(e.ax), ay = Y(e.ay), tx = X(e.tx), ty = Y(e.ty), bx = X(e.bx), by = Y(e.by);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, ax, ay);
    // The sides stop 16% short of the tip and a curve bends round it, so the point is slightly
    // blunt and a thick outline does not spike.
    cairo_line_to(cr, tx + (ax - tx) * 0.16, ty + (ay - ty) * 0.16);
    cairo_curve_to(cr, tx, ty, tx, ty, tx + (bx - tx) * 0.16, ty + (by - ty) * 0.16);
    cairo_line_to(cr, bx, by);
    // The base sags into the head, out of sight once the head is filled. The 3 is in figure units
    // and is not reduced by scale.
    cairo_curve_to(cr, bx * 0.5, by + 3, ax * 0.7, ay + 3, ax, ay);
    cairo_close_path(cr);
}

// Ear colours match headPattern's patches: calico has fur2 on the left and fur3 on the right, and
// spots colours only the right ear. The silhouette test comes first so that a pattern cannot leak
// into a locked cat.
Color earColor(const CatLook& l, int side) {
    if (l.silhouette) return kSilhouette;
    if (l.pattern == "calico") return side < 0 ? l.fur2 : l.fur3;
    if (l.pattern == "spots" && side > 0) return l.fur2;
    if (l.pattern == "points") return l.fur2;
    return l.fur;
}

// Unlike upright ears, this flap lies on the head, so paintHead draws it after the head's fill and
// pattern.
void foldEar(cairo_t* cr, const Oval& h, int side, const Color& c, const Color& line) {
    double s = side;
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.72 * h.rx, -0.62 * h.ry);
    cairo_curve_to(cr, s * 0.78 * h.rx, -1.02 * h.ry, s * 0.42 * h.rx, -1.12 * h.ry, s * 0.18 * h.rx, -0.96 * h.ry);
    cairo_curve_to(cr, s * 0.32 * h.rx, -0.8 * h.ry, s * 0.52 * h.rx, -0.62 * h.ry, s * 0.72 * h.rx, -0.62 * h.ry);
    cairo_close_path(cr);
    fillStroke(cr, c, line, kInner);
}

// Draws one eye, with rx setting its whole size. Highlights sit at the same upper left in both
// eyes, as if lit from one side, while side mirrors the styles that need it. A style not listed
// here draws nothing.
void eye(cairo_t* cr, double x, double y, double rx, const std::string& style, const CatLook& l, int side) {
    const Color& line = palette::line;
    const Color white{1, 1, 1};
    if (style == "round") {
        ellipse(cr, x, y, rx * 0.78, rx);
        fillRGBA(cr, line);
        ellipse(cr, x - rx * 0.28, y - rx * 0.38, rx * 0.3, rx * 0.32);
        fillRGBA(cr, white);
        ellipse(cr, x + rx * 0.3, y + rx * 0.35, rx * 0.13, rx * 0.13);
        fillRGBA(cr, white);
    } else if (style == "iris" || style == "sharp") {
        ellipse(cr, x, y, rx * 0.9, rx * 1.1);
        fillStroke(cr, l.eye, line, 1.1);
        ellipse(cr, x, y + rx * 0.05, rx * 0.38, rx * 0.85);
        fillRGBA(cr, line);
        ellipse(cr, x - rx * 0.3, y - rx * 0.42, rx * 0.28, rx * 0.3);
        fillRGBA(cr, white);
        ellipse(cr, x + rx * 0.32, y + rx * 0.45, rx * 0.12, rx * 0.12);
        fillRGBA(cr, white);
        if (style == "sharp") {
            // A lazy upper lid, slanting down towards the nose.
            cairo_new_path(cr);
            cairo_move_to(cr, x - rx * 1.2, y - rx * 1.5);
            cairo_line_to(cr, x + rx * 1.2, y - rx * 1.5);
            cairo_line_to(cr, x + rx * 1.2, y - rx * (side > 0 ? 0.05 : 0.45));
            cairo_line_to(cr, x - rx * 1.2, y - rx * (side > 0 ? 0.45 : 0.05));
            cairo_close_path(cr);
            // The lid is painted over the finished eye in plain fur colour, hiding the top of the
            // iris and its outline; the line stroked next becomes the lid's edge.
            fillRGBA(cr, l.fur);
            cairo_move_to(cr, x - rx * 1.0, y - rx * (side > 0 ? 0.42 : 0.08));
            cairo_line_to(cr, x + rx * 1.0, y - rx * (side > 0 ? 0.08 : 0.42));
            strokeOnly(cr, line, 1.4);
        }
    } else if (style == "happy") {
        cairo_new_path(cr);
        // With y pointing down, angles between pi and 2 pi are the upper half of the circle, so
        // this is an arch. The sleepy style uses the lower half instead and hangs like a closed
        // lid.
        cairo_arc(cr, x, y + rx * 0.45, rx * 0.85, M_PI * 1.1, M_PI * 1.9);
        strokeOnly(cr, line, 1.8);
    } else if (style == "sleepy") {
        cairo_new_path(cr);
        cairo_arc(cr, x, y - rx * 0.35, rx * 0.85, M_PI * 0.15, M_PI * 0.85);
        strokeOnly(cr, line, 1.6);
    } else if (style == "wide") {
        ellipse(cr, x, y, rx * 1.05, rx * 1.15);
        fillStroke(cr, white, line, 1.3);
        ellipse(cr, x, y + rx * 0.1, rx * 0.32, rx * 0.36);
        fillRGBA(cr, line);
    } else if (style == "dizzy") {
        cairo_new_path(cr);
        for (int i = 0; i <= 40; ++i) {
            // A spiral of 2.6 turns growing from the centre to rx. Multiplying the angle by side
            // makes the two eyes wind in opposite directions. The first line_to acts as a move_to
            // because the path was just cleared.
            double t = i / 40.0, a = t * 2.6 * 2 * M_PI * side, r = rx * 1.0 * t;
            cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        }
        strokeOnly(cr, line, 1.3);
    } else if (style == "cry") {
        cairo_new_path(cr);
        cairo_move_to(cr, x - side * rx * 0.8, y - rx * 0.7);
        cairo_line_to(cr, x + side * rx * 0.6, y);
        cairo_line_to(cr, x - side * rx * 0.8, y + rx * 0.7);
        strokeOnly(cr, line, 1.7);
    }
}

// Works in the head's frame, with every size a multiple of w so that the mouth scales with the
// head. An empty or unknown name leaves the face without a mouth.
void mouth(cairo_t* cr, const Oval& h, const std::string& m, const Color& line) {
    const double y = 0.36 * h.ry, w = 0.085 * h.rx;
    if (m == "w" || m == "open") {
        // The open mouth's cavity and tongue go down first, so that the lip lines shared with "w"
        // stay visible on top.
        if (m == "open") {
            cairo_new_path(cr);
            cairo_move_to(cr, -w * 1.3, y + w * 0.5);
            cairo_curve_to(cr, -w * 1.3, y + w * 2.8, w * 1.3, y + w * 2.8, w * 1.3, y + w * 0.5);
            cairo_close_path(cr);
            fillStroke(cr, {0.86, 0.36, 0.42}, line, 1.1);
            ellipse(cr, 0, y + w * 1.75, w * 0.6, w * 0.4);
            fillRGBA(cr, {1, 0.6, 0.65});
        }
        cairo_new_path(cr);
        cairo_arc_negative(cr, -w, y, w, 0, M_PI * 0.05);
        cairo_new_sub_path(cr);
        cairo_arc(cr, -w, y, w, 0, M_PI * 0.95);
        cairo_new_sub_path(cr);
        cairo_arc(cr, w, y, w, M_PI * 0.05, M_PI);
        strokeOnly(cr, line, 1.2);
    } else if (m == "oh") {
        ellipse(cr, 0, y + w * 1.6, w * 0.85, w * 1.15);
        fillStroke(cr, {0.6, 0.2, 0.25}, line, 1.1);
    } else if (m == "wavy") {
        cairo_new_path(cr);
        for (int i = 0; i <= 16; ++i) {
            double t = i / 16.0;
            // The sine covers two full waves over a width of 3.2 w.
            cairo_line_to(cr, -w * 1.6 + t * w * 3.2, y + w * 1.2 + std::sin(t * 4 * M_PI) * w * 0.45);
        }
        strokeOnly(cr, line, 1.2);
    } else if (m == "grin") {
        cairo_new_path(cr);
        cairo_move_to(cr, -w * 3, y + w * 0.2);
        cairo_curve_to(cr, -w * 2, y + w * 3.4, w * 2, y + w * 3.4, w * 3, y + w * 0.2);
        cairo_curve_to(cr, w * 1.5, y + w * 1.2, -w * 1.5, y + w * 1.2, -w * 3, y + w * 0.2);
        cairo_close_path(cr);
        fillStroke(cr, {1, 1, 1}, line, 1.2);
        for (double u : {-1.2, 0.0, 1.2}) {
            cairo_move_to(cr, u * w, y + w * 0.95);
            cairo_line_to(cr, u * w, y + w * 2.35);
        }
        strokeOnly(cr, line, 0.8);
    }
}

void bell(cairo_t* cr, double x, double y, double r, const Color& c) {
    ellipse(cr, x, y, r, r);
    fillStroke(cr, c, palette::line, 1.2);
    ellipse(cr, x - r * 0.35, y - r * 0.35, r * 0.28, r * 0.22);
    fillRGBA(cr, {1, 1, 1, 0.7});
    cairo_move_to(cr, x - r * 0.7, y + r * 0.05);
    cairo_line_to(cr, x + r * 0.7, y + r * 0.05);
    strokeOnly(cr, palette::line, 1.0);
    ellipse(cr, x, y + r * 0.45, r * 0.16, r * 0.16);
    fillRGBA(cr, palette::line);
}

// The point (x, y) is the middle of the crown's bottom edge and h is measured upwards from it.
void crown(cairo_t* cr, double x, double y, double w, double h, const Color& gold, const Color& gem) {
    cairo_new_path(cr);
    cairo_move_to(cr, x - w / 2, y);
    cairo_line_to(cr, x - w / 2, y - h * 0.55);
    cairo_line_to(cr, x - w / 4, y - h * 0.2);
    cairo_line_to(cr, x, y - h);
    cairo_line_to(cr, x + w / 4, y - h * 0.2);
    cairo_line_to(cr, x + w / 2, y - h * 0.55);
    cairo_line_to(cr, x + w / 2, y);
    cairo_close_path(cr);
    fillStroke(cr, gold, palette::line, 1.3);
    ellipse(cr, x, y - h * 0.28, w * 0.09, w * 0.09);
    fillStroke(cr, gem, palette::line, 0.9);
    for (double u : {-0.5, 0.0, 0.5}) {
        // The beads repeat the tip heights of the outline above, h in the middle and 0.55 h at the
        // sides; change both together.
        ellipse(cr, x + u * w, y - (u == 0 ? h : h * 0.55), w * 0.06, w * 0.06);
        fillStroke(cr, {1, 1, 1}, palette::line, 0.8);
    }
}

// Called inside paintHead's transform, so neckwear is placed relative to the head and tilts with
// it, not with the body. The order of the tests is the stacking order when a look wears several
// items.
void neckAccessories(cairo_t* cr, const Figure& f, const CatLook& l) {
    const Oval& h = f.head;
    const Color& line = palette::line;
    const double ny = 0.86 * h.ry;
    if (has(l, "collar") || has(l, "bigbell")) {
        // A band along the bottom of the head, where the neck is.
        cairo_new_path(cr);
        // A 72 degree arc at the bottom of a circle centred just below the head's middle; its
        // lowest point is at 1.01 ry.
        cairo_arc(cr, 0, 0.15 * h.ry, 0.86 * h.ry, M_PI * 0.3, M_PI * 0.7);
        setColor(cr, line);
        // The same arc is stroked twice: first wider in the line colour, then narrower in the
        // accessory colour, which leaves a rim of kInner along both edges. The first stroke must
        // preserve the path for the second.
        cairo_set_line_width(cr, 0.14 * h.ry + 2 * kInner);
        cairo_stroke_preserve(cr);
        setColor(cr, l.acc);
        cairo_set_line_width(cr, 0.14 * h.ry);
        cairo_stroke(cr);
        // A look with both names gets one band and one bell, the big one, hung slightly lower to
        // make room for its radius.
        bool big = has(l, "bigbell");
        bell(cr, 0, 1.08 * h.ry + (big ? 0.06 : 0) * h.rx, (big ? 0.2 : 0.12) * h.rx, l.acc2);
    }
    if (has(l, "pearls")) {
        for (int i = -4; i <= 4; ++i) {
            // Nine pearls, spread 0.16 radians apart to about 37 degrees either side of straight
            // down.
            double a = M_PI / 2 + i * 0.16;
            ellipse(cr, std::cos(a) * 0.62 * h.rx, ny - 0.5 * h.ry + std::sin(a) * 0.62 * h.ry, 0.055 * h.rx,
                    0.055 * h.rx);
            fillStroke(cr, {1, 0.98, 0.95}, line, 0.8);
        }
    }
    if (has(l, "tie")) {
        cairo_new_path(cr);
        cairo_move_to(cr, -0.1 * h.rx, ny - 0.02 * h.ry);
        cairo_line_to(cr, 0.1 * h.rx, ny - 0.02 * h.ry);
        cairo_line_to(cr, 0.06 * h.rx, ny + 0.12 * h.ry);
        cairo_line_to(cr, 0.14 * h.rx, ny + 0.5 * h.ry);
        cairo_line_to(cr, 0, ny + 0.64 * h.ry);
        cairo_line_to(cr, -0.14 * h.rx, ny + 0.5 * h.ry);
        cairo_line_to(cr, -0.06 * h.rx, ny + 0.12 * h.ry);
        cairo_close_path(cr);
        fillStroke(cr, l.acc, line, 1.2);
        cairo_move_to(cr, -0.1 * h.rx, ny + 0.3 * h.ry);
        cairo_line_to(cr, 0.12 * h.rx, ny + 0.22 * h.ry);
        strokeOnly(cr, l.acc2, 1.0);
    }
    if (has(l, "bowtie")) {
        for (int s : {-1, 1}) {
            cairo_new_path(cr);
            cairo_move_to(cr, 0, ny + 0.04 * h.ry);
            cairo_line_to(cr, s * 0.3 * h.rx, ny - 0.1 * h.ry);
            cairo_line_to(cr, s * 0.3 * h.rx, ny + 0.2 * h.ry);
            cairo_close_path(cr);
            fillStroke(cr, l.acc, line, 1.2);
        }
        ellipse(cr, 0, ny + 0.04 * h.ry, 0.07 * h.rx, 0.08 * h.rx);
        fillStroke(cr, l.acc.shade(0.8), line, 1.0);
    }
    if (has(l, "scarf") || has(l, "bandana") || has(l, "ninja")) {
        // The three names share one wrap. A bandana turns its lower edge into a point with dots,
        // and the others get a hanging end; when combined, the bandana's shape wins.
        bool dots = has(l, "bandana");
        cairo_new_path(cr);
        cairo_move_to(cr, -0.6 * h.rx, ny - 0.12 * h.ry);
        cairo_curve_to(cr, -0.2 * h.rx, ny + 0.12 * h.ry, 0.2 * h.rx, ny + 0.12 * h.ry, 0.6 * h.rx, ny - 0.12 * h.ry);
        cairo_line_to(cr, 0.55 * h.rx, ny + 0.12 * h.ry);
        if (dots) {
            cairo_line_to(cr, 0, ny + 0.62 * h.ry);
        } else {
            cairo_curve_to(cr, 0.2 * h.rx, ny + 0.32 * h.ry, -0.2 * h.rx, ny + 0.32 * h.ry, -0.55 * h.rx,
                           ny + 0.12 * h.ry);
        }
        cairo_line_to(cr, -0.55 * h.rx, ny + 0.12 * h.ry);
        cairo_close_path(cr);
        fillStroke(cr, l.acc, line, 1.2);
        if (dots) {
            for (auto [u, v] : {std::pair{-0.25, 0.12}, {0.2, 0.16}, {0.0, 0.36}, {-0.05, 0.05}}) {
                ellipse(cr, u * h.rx, ny + v * h.ry, 0.04 * h.rx, 0.04 * h.rx);
                fillRGBA(cr, {1, 1, 1});
            }
        } else {
            cairo_new_path(cr);
            cairo_move_to(cr, 0.3 * h.rx, ny + 0.18 * h.ry);
            cairo_line_to(cr, 0.52 * h.rx, ny + 0.7 * h.ry);
            cairo_line_to(cr, 0.26 * h.rx, ny + 0.74 * h.ry);
            cairo_line_to(cr, 0.14 * h.rx, ny + 0.22 * h.ry);
            cairo_close_path(cr);
            fillStroke(cr, l.acc, line, 1.2);
            cairo_move_to(cr, 0.3 * h.rx, ny + 0.6 * h.ry);
            cairo_line_to(cr, 0.46 * h.rx, ny + 0.58 * h.ry);
            strokeOnly(cr, l.acc2, 1.2);
        }
    }
}

void headAccessories(cairo_t* cr, const Figure& f, const CatLook& l) {
    const Oval& h = f.head;
    const Color& line = palette::line;
    // These match the eye positions in paintHead, so glasses and monocle ring the eyes. The lens
    // radius of 0.23 rx leaves a margin round an eye of 0.17 rx; moving the eyes means changing
    // this too.
    const double ex = 0.4 * h.rx, ey = 0.04 * h.ry;
    if (has(l, "glasses")) {
        for (int s : {-1, 1}) {
            ellipse(cr, s * ex, ey, 0.23 * h.rx, 0.23 * h.rx);
            setColor(cr, {1, 1, 1, 0.22});
            // The fill keeps the path because the frame is stroked along the same ellipse.
            cairo_fill_preserve(cr);
            strokeOnly(cr, l.acc, 1.8);
        }
        cairo_move_to(cr, -ex + 0.23 * h.rx, ey - 0.03 * h.rx);
        cairo_curve_to(cr, -0.05 * h.rx, ey - 0.12 * h.rx, 0.05 * h.rx, ey - 0.12 * h.rx, ex - 0.23 * h.rx,
                       ey - 0.03 * h.rx);
        strokeOnly(cr, l.acc, 1.6);
    }
    if (has(l, "monocle")) {
        ellipse(cr, ex, ey, 0.24 * h.rx, 0.24 * h.rx);
        setColor(cr, {1, 1, 1, 0.25});
        cairo_fill_preserve(cr);
        strokeOnly(cr, l.acc2, 1.8);
        cairo_move_to(cr, ex + 0.2 * h.rx, ey + 0.14 * h.rx);
        cairo_curve_to(cr, ex + 0.4 * h.rx, ey + 0.5 * h.ry, ex + 0.2 * h.rx, ey + 0.8 * h.ry, ex + 0.05 * h.rx,
                       ey + 0.95 * h.ry);
        strokeOnly(cr, l.acc2, 0.9);
    }
    if (has(l, "marks")) {
        for (int s : {-1, 1}) {
            // Here the stripe helper runs in head units, not a unit frame, so its base widths are
            // multiplied by rx.
            taperedStripe(cr, s * 0.95 * h.rx, 0.18 * h.ry, s * 0.62 * h.rx, 0.22 * h.ry, 0.06 * h.rx, 0.01, l.acc);
            taperedStripe(cr, s * 0.95 * h.rx, 0.36 * h.ry, s * 0.66 * h.rx, 0.36 * h.ry, 0.05 * h.rx, 0.01, l.acc);
        }
        ellipse(cr, 0, -0.55 * h.ry, 0.07 * h.rx, 0.1 * h.rx);
        fillRGBA(cr, l.acc);
    }
    if (has(l, "headband")) {
        cairo_save(cr);
        // Clipping to the head lets a plain rectangle follow the rim at both ends. The clip must
        // be undone before the loose ends below, which hang outside the head.
        ellipse(cr, 0, 0, h.rx * 1.02, h.ry * 1.02);
        cairo_clip(cr);
        cairo_rectangle(cr, -h.rx * 1.2, -0.6 * h.ry, h.rx * 2.4, 0.2 * h.ry);
        fillStroke(cr, l.acc, line, 1.2);
        ellipse(cr, 0, -0.5 * h.ry, 0.09 * h.rx, 0.09 * h.rx);
        fillRGBA(cr, l.acc2);
        cairo_restore(cr);
        for (double a : {0.3, -0.15}) {
            cairo_new_path(cr);
            cairo_move_to(cr, -0.95 * h.rx, -0.5 * h.ry);
            cairo_line_to(cr, -1.45 * h.rx, -0.5 * h.ry + a * h.ry - 0.05 * h.ry);
            cairo_line_to(cr, -1.4 * h.rx, -0.5 * h.ry + a * h.ry + 0.13 * h.ry);
            cairo_close_path(cr);
            fillStroke(cr, l.acc, line, 1.1);
        }
    }
    if (has(l, "ninja")) {
        // A hood band with a metal plate; the scarf is drawn at the neck.
        cairo_save(cr);
        ellipse(cr, 0, 0, h.rx * 1.0, h.ry * 1.0);
        cairo_clip(cr);
        cairo_rectangle(cr, -h.rx * 1.2, -0.66 * h.ry, h.rx * 2.4, 0.24 * h.ry);
        fillStroke(cr, l.acc, line, 1.2);
        roundedRect(cr, {-0.16 * h.rx, -0.64 * h.ry, 0.32 * h.rx, 0.2 * h.ry}, 0.04 * h.rx);
        fillStroke(cr, l.acc2, line, 1.0);
        cairo_restore(cr);
        // The hood's loose ends fly out on the right, opposite the headband's, one lower and one
        // higher according to a.
        for (double a : {0.25, -0.1}) {
            cairo_new_path(cr);
            cairo_move_to(cr, 0.92 * h.rx, -0.54 * h.ry);
            cairo_line_to(cr, 1.5 * h.rx, -0.6 * h.ry + a * h.ry);
            cairo_line_to(cr, 1.45 * h.rx, -0.42 * h.ry + a * h.ry);
            cairo_close_path(cr);
            fillStroke(cr, l.acc, line, 1.1);
        }
    }
    if (has(l, "ribbon")) {
        double x = -0.58 * h.rx, y = -0.78 * h.ry, s = 0.26 * h.rx;
        for (int side : {-1, 1}) {
            cairo_new_path(cr);
            cairo_move_to(cr, x, y);
            cairo_curve_to(cr, x + side * s * 1.2, y - s * 1.1, x + side * s * 1.6, y + s * 0.2, x + side * s * 1.3,
                           y + s * 0.6);
            cairo_close_path(cr);
            fillStroke(cr, l.acc, line, 1.2);
        }
        ellipse(cr, x, y, s * 0.32, s * 0.32);
        fillStroke(cr, l.acc.shade(0.85), line, 1.1);
    }
    if (has(l, "tiara") || has(l, "moon")) {
        // Tiara and moon take the same spot on the forehead, so the moon replaces the tiara when
        // both are listed.
        if (has(l, "moon")) {
            cairo_new_path(cr);
            cairo_arc(cr, 0, -0.98 * h.ry, 0.22 * h.rx, 0, 2 * M_PI);
            cairo_new_sub_path(cr);
            cairo_arc_negative(cr, 0.1 * h.rx, -1.04 * h.ry, 0.18 * h.rx, 2 * M_PI, 0);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            fillStroke(cr, l.acc2, line, 1.1);
            // The fill rule belongs to the drawing state, so it is put back before the remaining
            // accessories are filled.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        } else {
            crown(cr, 0, -0.86 * h.ry, 0.5 * h.rx, 0.32 * h.rx, l.acc2, l.acc);
        }
    }
    if (has(l, "crown")) crown(cr, 0.1 * h.rx, -0.86 * h.ry, 0.72 * h.rx, 0.48 * h.rx, l.acc2, l.acc);
    if (has(l, "halo")) {
        ellipse(cr, 0, -1.42 * h.ry, 0.6 * h.rx, 0.15 * h.rx);
        setColor(cr, {1, 0.95, 0.6, 0.45});
        // A wide translucent stroke makes the glow and a thin one on the same path makes the ring.
        // Both widths are fixed and do not scale with the head.
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        setColor(cr, l.acc2);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    }
    if (has(l, "scar")) {
        cairo_save(cr);
        cairo_translate(cr, -0.55 * h.rx, 0.42 * h.ry);
        cairo_rotate(cr, -0.5);
        roundedRect(cr, {-0.17 * h.rx, -0.06 * h.rx, 0.34 * h.rx, 0.12 * h.rx}, 0.05 * h.rx);
        fillStroke(cr, {1, 0.88, 0.75}, line, 0.9);
        cairo_restore(cr);
    }
}

} // namespace

// On dark fur the normal line colour would hardly show, so it is blended with a lightened fur.
// Going through furOf means a locked cat gets the same lines whatever its real fur is.
Color innerLine(const CatLook& l) {
    return lum(furOf(l)) < 0.3 ? palette::line.mix(furOf(l).lighten(0.55), 0.55) : palette::line;
}

// Uses the plain line colour, not innerLine, because this is the figure's outer edge. The bumps
// flag must match the one used when the part is filled, or the outline will not follow the shape.
void outlineOval(cairo_t* cr, const Oval& o, bool bumps, double width) {
    cairo_new_path(cr);
    ovalPath(cr, o, bumps);
    strokeOnly(cr, palette::line, width);
}

void paintOvalPart(cairo_t* cr, const Oval& o, const CatLook& l, const std::string& role, bool bumps) {
    cairo_new_path(cr);
    ovalPath(cr, o, bumps);
    // A stroke straddles the path, so half of this width lies inside and is covered by the fill
    // that follows, leaving kInner visible outside. Filling first would show the full line, with
    // all the arcs inside a tufted rim.
    strokeOnly(cr, innerLine(l), 2 * kInner);
    cairo_new_path(cr);
    ovalPath(cr, o, bumps);
    Color fill = furOf(l);
    if (role == "foot" && !l.silhouette) fill = whiteLower(l) ? l.white : l.pattern == "points" ? l.fur2 : l.fur;
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    // The fill preserved the path for the clip below; a part with no pattern has to clear it
    // before leaving, or it would join the next shape.
    if (l.silhouette || role == "foot") {
        cairo_new_path(cr);
        return;
    }
    cairo_save(cr);
    cairo_clip(cr);
    if (role == "body") {
        // Only the belly's default position is taken from this figure; paintFigure paints bodies
        // with the pose's own figure instead.
        Figure plain;
        inOval(cr, o, [&] { bodyPattern(cr, l, plain); });
    }
    cairo_restore(cr);
    cairo_new_path(cr);
}

void capsulePath(cairo_t* cr, const Capsule& c) {
    double dx = c.x2 - c.x1, dy = c.y2 - c.y1, len = std::hypot(dx, dy);
    cairo_save(cr);
    cairo_translate(cr, c.x1, c.y1);
    cairo_rotate(cr, std::atan2(dy, dx));
    // The rectangle extends half the width past each end, and its corners have that same radius,
    // so the ends become half circles around the end points. A length of 20 and width of 8 give a
    // 28 by 8 shape with radius 4.
    roundedRect(cr, {-c.w / 2, -c.w / 2, len + c.w, c.w}, c.w / 2);
    cairo_restore(cr);
}

// A shade of 1 means a near leg, with toe lines. A smaller value means a far leg, with no toes and
// a dark veil of strength 1 - shade, so 0.86 gives an alpha of 0.14.
void paintCapsulePart(cairo_t* cr, const Capsule& c, const CatLook& l, double shade) {
    cairo_new_path(cr);
    capsulePath(cr, c);
    strokeOnly(cr, innerLine(l), 2 * kInner);
    capsulePath(cr, c);
    setColor(cr, furOf(l));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // The hip's x goes into the seed so that legs at different places get different stars: a hip
    // at 30 adds 210. It depends on the pose, so the stars can shift between frames.
    if (!l.silhouette) inCapsule(cr, c, [&] { legPattern(cr, l, l.seed + static_cast<uint64_t>(c.x1 * 7)); });
    if (shade >= 1 && !l.silhouette) {
        // Two toe lines on the paw.
        double dx = c.x2 - c.x1, dy = c.y2 - c.y1, len = std::hypot(dx, dy);
        double ux = dx / len, uy = dy / len, px = -uy, py = ux;
        // This is the very tip of the paw, half a width beyond the axis end. The toe lines run
        // from 0.32 w to 0.02 w short of it, 0.16 w either side of the axis.
        double ex = c.x2 + ux * c.w / 2, ey = c.y2 + uy * c.w / 2;
        for (int k : {-1, 1}) {
            cairo_move_to(cr, ex + px * k * c.w * 0.16 - ux * c.w * 0.32, ey + py * k * c.w * 0.16 - uy * c.w * 0.32);
            cairo_line_to(cr, ex + px * k * c.w * 0.16 - ux * c.w * 0.02, ey + py * k * c.w * 0.16 - uy * c.w * 0.02);
        }
        strokeOnly(cr, innerLine(l), 0.9);
    }
    if (shade < 1) {
        // The far legs sit in the body's shadow.
        capsulePath(cr, c);
        setColor(cr, {0.2, 0.1, 0.1, 1 - shade});
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
}

// Builds the tail as a closed shape: one edge from root to tip, a round cap, then the other edge
// back. The closing line at the root is flat and relies on the body being painted after the tail.
void tailPath(cairo_t* cr, const Tail& t) {
    const int n = 28;
    std::vector<std::pair<double, double>> left, right;
    for (int i = 0; i <= n; ++i) {
        double s = static_cast<double>(i) / n, x, y, tx, ty;
        bezierAt(t.p, s, x, y, tx, ty);
        double w = t.w / 2 * (1 - 0.12 * s);
        // Alternate samples stick out and pull in to make a bristling zigzag. The first four
        // samples and the last stay smooth, so the root looks whole and the tip still meets its
        // cap.
        if (t.bristle && i > 3 && i < n) w *= (i % 2 ? 1.45 : 0.95);
        left.push_back({x - ty * w, y + tx * w});
        right.push_back({x + ty * w, y - tx * w});
    }
    cairo_new_sub_path(cr);
    for (auto [x, y] : left) cairo_line_to(cr, x, y);
    double x, y, tx, ty;
    bezierAt(t.p, 1, x, y, tx, ty);
    // This 0.88 is the taper above at s = 1, that is 1 - 0.12. Change both together, or the cap
    // leaves steps at the tip.
    double w = t.w / 2 * 0.88;
    // The arc runs from the left edge to the right edge through the tail's forward direction. For
    // a tail pointing along +x it goes from 90 to -90 degrees by way of 0, bulging outwards; a
    // plain cairo_arc would go round the back.
    cairo_arc_negative(cr, x, y, w, std::atan2(tx, -ty), std::atan2(-tx, ty));
    for (auto it = right.rbegin(); it != right.rend(); ++it) cairo_line_to(cr, it->first, it->second);
    cairo_close_path(cr);
}

void paintTailPart(cairo_t* cr, const Tail& t, const CatLook& l) {
    cairo_new_path(cr);
    tailPath(cr, t);
    strokeOnly(cr, innerLine(l), 2 * kInner);
    tailPath(cr, t);
    setColor(cr, furOf(l));
    cairo_fill_preserve(cr);
    if (!l.silhouette) {
        cairo_save(cr);
        cairo_clip(cr);
        tailPattern(cr, t, l);
        cairo_restore(cr);
    }
    cairo_new_path(cr);
}

// Repeats the transform, tufts and ear shapes of paintHead so that the bold line fits the head
// exactly; a change to the shape there has to be made here as well. Folded ears get no bold line.
void outlineHead(cairo_t* cr, const Figure& f, const CatLook& l, double width) {
    const Oval& h = f.head;
    cairo_save(cr);
    cairo_translate(cr, h.cx, h.cy);
    cairo_rotate(cr, h.rot);
    // Centre and tilt are already in the transform, so the local oval has neither; passing f.head
    // itself would apply them twice.
    Oval local{0, 0, h.rx, h.ry, 0};
    cairo_new_path(cr);
    ovalPath(cr, local, l.fluffy);
    if (l.ears != "fold")
        for (int s : {-1, 1}) earPath(cr, earOf(f, s), 1);
    strokeOnly(cr, palette::line, width);
    cairo_restore(cr);
}

// Works from back to front: upright ears, head, pattern, folded ears, bump, face, then
// accessories. Everything is placed relative to the head's centre, so moving or tilting the head
// carries it all along.
void paintHead(cairo_t* cr, const Figure& f, const CatLook& l) {
    const Oval& h = f.head;
    const Color line = innerLine(l);
    cairo_save(cr);
    cairo_translate(cr, h.cx, h.cy);
    cairo_rotate(cr, h.rot);
    Oval local{0, 0, h.rx, h.ry, 0};

    if (l.ears != "fold") {
        // Ears come before the head so that its fill hides their bases.
        for (int s : {-1, 1}) {
            EarShape e = earOf(f, s);
            cairo_new_path(cr);
            earPath(cr, e, 1);
            strokeOnly(cr, line, 2 * kInner);
            earPath(cr, e, 1);
            setColor(cr, earColor(l, s));
            cairo_fill(cr);
            if (!l.silhouette) {
                earPath(cr, e, 0.55);
                setColor(cr, l.innerEar);
                cairo_fill(cr);
            }
        }
    }
    cairo_new_path(cr);
    ovalPath(cr, local, l.fluffy);
    strokeOnly(cr, line, 2 * kInner);
    ovalPath(cr, local, l.fluffy);
    setColor(cr, furOf(l));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    if (!l.silhouette) inOval(cr, local, [&] { headPattern(cr, l); });
    cairo_restore(cr);
    cairo_new_path(cr);
    if (l.ears == "fold")
        for (int s : {-1, 1}) foldEar(cr, local, s, earColor(l, s).shade(0.95), line);

    if (f.bump) {
        ellipse(cr, 0.32 * h.rx, -0.95 * h.ry, 0.2 * h.rx, 0.17 * h.rx);
        fillStroke(cr, furOf(l).mix({1, 0.6, 0.6}, 0.35), line, kInner);
        ellipse(cr, 0.27 * h.rx, -1.0 * h.ry, 0.06 * h.rx, 0.04 * h.rx);
        fillRGBA(cr, {1, 1, 1, 0.8});
    }

    if (!l.silhouette && f.expression != "none") {
        // An expression set by the pose replaces the look's own eyes and is passed on as the eye
        // style. Empty keeps the look's style, and "none" skips the whole face, blush and mouth
        // included.
        std::string eyes = f.expression.empty() ? l.eyes : f.expression;
        const bool dark = lum(l.fur) < 0.3;
        if (l.blush) {
            for (int s : {-1, 1}) {
                ellipse(cr, s * 0.6 * h.rx, 0.36 * h.ry, 0.14 * h.rx, 0.08 * h.rx);
                fillRGBA(cr, {1, 0.45, 0.55, dark ? 0.55 : 0.4});
            }
        }
        for (int s : {-1, 1}) {
            std::string style = eyes;
            // Round eyes are solid line colour and would sink into dark fur, so they switch to the
            // style with a coloured iris.
            if (eyes == "round" && dark) style = "iris";
            eye(cr, s * 0.4 * h.rx, 0.04 * h.ry, 0.17 * h.rx, style, l, s);
        }
        {
            // Nose, mouth, whiskers.
            cairo_new_path(cr);
            double ny = 0.27 * h.ry, nw = 0.075 * h.rx;
            cairo_move_to(cr, -nw, ny - nw * 0.4);
            cairo_curve_to(cr, -nw, ny - nw * 0.9, nw, ny - nw * 0.9, nw, ny - nw * 0.4);
            cairo_curve_to(cr, nw * 0.6, ny + nw * 0.35, -nw * 0.6, ny + nw * 0.35, -nw, ny - nw * 0.4);
            cairo_close_path(cr);
            fillStroke(cr, l.nose, line, 0.9);
            mouth(cr, h, f.mouth, line);
            Color wh = dark ? Color{1, 1, 1, 0.85} : line.withAlpha(0.85);
            for (int s : {-1, 1})
                for (int k = -1; k <= 1; ++k) {
                    // Whiskers start 0.09 ry apart on the cheek and end 0.2 ry apart beyond the
                    // rim, which fans them out. They turn white on dark fur.
                    cairo_move_to(cr, s * 0.66 * h.rx, 0.3 * h.ry + k * 0.09 * h.ry);
                    cairo_line_to(cr, s * 1.2 * h.rx, 0.22 * h.ry + k * 0.2 * h.ry);
                    strokeOnly(cr, wh, 0.8);
                }
        }
        if (f.expression == "dizzy" || f.expression == "cry") {
            // A sweat drop.
            cairo_new_path(cr);
            double x = 1.0 * h.rx, y = -0.35 * h.ry, r = 0.11 * h.rx;
            cairo_move_to(cr, x, y - r * 2);
            cairo_curve_to(cr, x + r * 1.2, y - r * 0.4, x + r, y + r, x, y + r);
            cairo_curve_to(cr, x - r, y + r, x - r * 1.2, y - r * 0.4, x, y - r * 2);
            fillStroke(cr, {0.65, 0.85, 1}, palette::line, 0.9);
        }
    }
    if (!l.silhouette) {
        headAccessories(cr, f, l);
        // A head drawn alone has no neck, so collars, ties and scarves are left out.
        if (!f.headOnly) neckAccessories(cr, f, l);
    }
    cairo_restore(cr);
}

// The control points sit only 0.12 r from the centre, which pulls the sides in and leaves four
// thin points at distance r.
void sparkle(cairo_t* cr, double x, double y, double r, const Color& c) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y - r);
    cairo_curve_to(cr, x + r * 0.12, y - r * 0.12, x + r * 0.12, y - r * 0.12, x + r, y);
    cairo_curve_to(cr, x + r * 0.12, y + r * 0.12, x + r * 0.12, y + r * 0.12, x, y + r);
    cairo_curve_to(cr, x - r * 0.12, y + r * 0.12, x - r * 0.12, y + r * 0.12, x - r, y);
    cairo_curve_to(cr, x - r * 0.12, y - r * 0.12, x - r * 0.12, y - r * 0.12, x, y - r);
    cairo_close_path(cr);
    fillStroke(cr, c, palette::line.withAlpha(0.6), 0.6);
}

// Paints in two passes that visit the parts in the same order, back to front. The first strokes
// each part with a thick line; the second lays the filled parts on top, hiding the halves and
// crossings that fall inside the figure. What remains is one bold edge of width kOuter round the
// joined shape, with thinner lines between parts. A new part needs both passes, with the same path
// in each.
void paintFigure(cairo_t* cr, const Figure& f, const CatLook& l) {
    // The whole figure's outline first, so every part sits inside one bold line.
    const double outer = 2 * kOuter;
    if (f.tail) {
        cairo_new_path(cr);
        tailPath(cr, *f.tail);
        strokeOnly(cr, palette::line, outer);
    }
    for (const auto& c : f.farLegs) {
        cairo_new_path(cr);
        capsulePath(cr, c);
        strokeOnly(cr, palette::line, outer);
    }
    for (const auto& o : f.feet) outlineOval(cr, o, false, outer);
    if (f.body) outlineOval(cr, *f.body, f.bodyBumps || l.fluffy, outer);
    for (const auto& c : f.nearLegs) {
        cairo_new_path(cr);
        capsulePath(cr, c);
        strokeOnly(cr, palette::line, outer);
    }
    outlineHead(cr, f, l, outer);

    if (f.tail) paintTailPart(cr, *f.tail, l);
    for (const auto& c : f.farLegs) paintCapsulePart(cr, c, l, 0.86);
    for (const auto& o : f.feet) paintOvalPart(cr, o, l, "foot", false);
    if (f.body) {
        const Oval& b = *f.body;
        cairo_new_path(cr);
        ovalPath(cr, b, f.bodyBumps || l.fluffy);
        strokeOnly(cr, innerLine(l), 2 * kInner);
        ovalPath(cr, b, f.bodyBumps || l.fluffy);
        setColor(cr, furOf(l));
        cairo_fill_preserve(cr);
        if (!l.silhouette) {
            cairo_save(cr);
            cairo_clip(cr);
            // The body is painted here so that the pose's own bellyAt reaches bodyPattern.
            inOval(cr, b, [&] { bodyPattern(cr, l, f); });
            cairo_restore(cr);
        }
        cairo_new_path(cr);
    }
    for (const auto& c : f.nearLegs) paintCapsulePart(cr, c, l, 1);
    paintHead(cr, f, l);

    const Oval& h = f.head;
    if (f.shock) {
        // An exclamation mark and three lines of fright.
        double x = h.cx + h.rx * 1.25, y = h.cy - h.ry * 1.05;
        roundedRect(cr, {x - 2.4, y - 11, 4.8, 11}, 2.4);
        fillStroke(cr, palette::yellow, palette::line, 1.3);
        ellipse(cr, x, y + 4, 2.6, 2.6);
        fillStroke(cr, palette::yellow, palette::line, 1.3);
        for (int k = 0; k < 3; ++k) {
            // Angles of about 198, 227 and 256 degrees lie on the upper left, opposite the
            // exclamation mark.
            double a = M_PI * (1.1 + k * 0.16);
            cairo_move_to(cr, h.cx + std::cos(a) * h.rx * 1.25, h.cy + std::sin(a) * h.ry * 1.35);
            cairo_line_to(cr, h.cx + std::cos(a) * h.rx * 1.5, h.cy + std::sin(a) * h.ry * 1.65);
        }
        strokeOnly(cr, palette::line, 1.4);
    }
    if (f.stars) {
        for (int k = 0; k < 3; ++k) {
            // Three stars at 207, 270 and 333 degrees on a flattened ring above the head; the
            // middle one is highest, at 1.35 ry over the centre. The angle is also passed on to
            // star, so they are not all turned alike.
            double a = M_PI * (1.15 + k * 0.35);
            double x = h.cx + std::cos(a) * h.rx * 1.05, y = h.cy - h.ry * 1.05 + std::sin(a) * h.ry * 0.3;
            star(cr, x, y, 4.2, 1.9, 5, a);
            fillStroke(cr, palette::yellow, palette::line, 1.0);
        }
    }
    if (!l.silhouette && has(l, "sparkles")) {
        // These positions are fixed in figure units, so the sparkles stay put when a pose moves
        // the head. They come last and lie over the cat where they meet it.
        sparkle(cr, 12, 22, 5, {1, 0.95, 0.6});
        sparkle(cr, 90, 28, 4, {1, 1, 1});
        sparkle(cr, 88, 72, 3.5, {1, 0.95, 0.6});
        sparkle(cr, 8, 62, 3, {1, 1, 1});
    }
}

} // namespace tools::assetgen::catparts
