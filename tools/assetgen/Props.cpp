// The game's objects as flat outlined drawings: tools, books, teasers, cases, the fever bell,
// coins and treats, the punching paw, and the icon set of buttons and tabs.
// Each draws in a 100-unit box fitted into the given rectangle.
#include "Props.h"

#include "CatPainter.h"
#include "Painters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

const Color& L() { return palette::line; }

// Enters a 100-unit square box centred in r; returns the unit in pixels.
double enter(cairo_t* cr, const Rect& r) {
    // The square takes the shorter side and is centred on the longer one: a 200 by 100 rectangle
    // gives a 100-pixel square starting 50 from the left. The state saved here stays open, so each
    // drawing that calls this must end with its own cairo_restore.
    double side = std::min(r.w, r.h);
    cairo_save(cr);
    cairo_translate(cr, r.cx() - side / 2, r.cy() - side / 2);
    cairo_scale(cr, side / 100, side / 100);
    return side / 100;
}

// Strokes the current path twice, first wide in the outline colour and then narrower in its own,
// which leaves 1.6 units of outline on each side: a width of 6 is drawn over one of 9.2. The path
// must be set before the call and is used up by it.
void strokeCurve(cairo_t* cr, double w, const Color& c) {
    // cairo_stroke clears the path, so a copy is kept for the second pass. The copy belongs to
    // this function and is destroyed at the end.
    cairo_path_t* path = cairo_copy_path(cr);
    setColor(cr, L());
    cairo_set_line_width(cr, w + 3.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_append_path(cr, path);
    setColor(cr, c);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

void shine(cairo_t* cr, double x, double y, double rx, double ry, double alpha = 0.6) {
    ellipse(cr, x, y, rx, ry);
    setColor(cr, {1, 1, 1, alpha});
    cairo_fill(cr);
}

// Tiers 1 and 2, and numbers outside the list, share the plain steel of the default case.
Color metalOf(int tier) {
    switch (tier) {
    case 3: return {0.84, 0.86, 0.9};
    case 4: return {1, 0.85, 0.35};
    case 5: return {0.86, 0.78, 1};
    case 6: return {1, 0.93, 0.6};
    default: return {0.86, 0.86, 0.88};
    }
}

// Paints from back to front: rod, fingers, ears, wings, head, then the trims on it. The head hides
// the places where the parts behind it begin, so the order matters. The scale comes from the width
// alone, and a box of another height neither stretches nor centres the claw.
void drawTool(cairo_t* cr, const Rect& r, int tier, bool hold, const Fonts& fonts) {
    // An empty claw: the rod it hangs from comes down from the top edge, a cat-eared head, and
    // two fingers below it. Closed, the fingers bow round the space where the falling cat's
    // head hangs (units 30 to 70 across, from 50 down) and grip it at the cheeks, clear of the
    // face; open, they spread wide. Units: 100 across, the height follows the box; the rod
    // takes the top 10 units more, so the head shows below the score header.
    const double u = r.w / 100;
    cairo_save(cr);
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, u, u);
    // From here the y values are 10 less than the distance from the top of the box: the head,
    // written as 16 to 36, sits at 26 to 46.
    cairo_translate(cr, 0, 10);
    const Color body = tierColor(tier), metal = metalOf(tier);

    // The rod starts 2 units above the box, which puts its rounded upper end beyond the edge, and
    // runs down to 19, where the head covers its lower end.
    roundedRect(cr, {45, -12, 10, 31}, 3);
    fillStroke(cr, metal.shade(0.85), L(), 2.2);
    for (double y : {-5.0, 5.0, 12.0}) {
        cairo_move_to(cr, 46, y);
        cairo_line_to(cr, 54, y);
    }
    strokeOnly(cr, metal.shade(0.6), 1.2);

    // The fingers, behind the head.
    for (int s : {-1, 1}) {
        cairo_new_path(cr);
        // The fingers start at 35 and 65. Closed, the tips come back in to 29 and 71 after bowing
        // outwards; open, they end at 8 and 92 and a little higher.
        const double hx = 50 + s * 15;
        double tx, ty;
        cairo_move_to(cr, hx, 32);
        if (hold) {
            tx = 50 + s * 21;
            ty = 64;
            cairo_curve_to(cr, hx + s * 16, 40, hx + s * 16, 56, tx, ty);
        } else {
            tx = 50 + s * 42;
            ty = 58;
            cairo_curve_to(cr, hx + s * 18, 36, hx + s * 28, 46, tx, ty);
        }
        strokeCurve(cr, 6, metal);
        // The ball on the tip covers the rounded end of the stroke.
        ellipse(cr, tx, ty, 4.2, 4.2);
        fillStroke(cr, body, L(), 1.8);
    }

    // The head with cat ears, the tier's stars and trims.
    const Rect head{28, 16, 44, 20};
    // The ears are drawn before the head, whose top edge at 16 hides their bases at 18 to 20.
    for (int s : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 50 + s * 21, 20);
        cairo_line_to(cr, 50 + s * 19, 9);
        cairo_line_to(cr, 50 + s * 10, 18);
        cairo_close_path(cr);
        fillStroke(cr, body, L(), 2);
        cairo_new_path(cr);
        cairo_move_to(cr, 50 + s * 19, 18);
        cairo_line_to(cr, 50 + s * 18, 12.5);
        cairo_line_to(cr, 50 + s * 13.5, 17.5);
        cairo_close_path(cr);
        setColor(cr, {1, 0.75, 0.8});
        cairo_fill(cr);
    }
    if (tier >= 6) {
        for (int s : {-1, 1}) {
            // Little wings for the legend.
            cairo_new_path(cr);
            // The wings grow from the sides of the head, at 28 and 72, and are drawn before it so
            // its outline closes the joint.
            cairo_move_to(cr, 50 + s * 22, 24);
            cairo_curve_to(cr, 50 + s * 36, 12, 50 + s * 40, 16, 50 + s * 38, 22);
            cairo_curve_to(cr, 50 + s * 35, 24, 50 + s * 36, 28, 50 + s * 31, 31);
            cairo_curve_to(cr, 50 + s * 28, 32, 50 + s * 26, 31, 50 + s * 22, 30);
            cairo_close_path(cr);
            fillStroke(cr, {1, 1, 1}, L(), 1.8);
        }
    }
    roundedRect(cr, head, 8);
    fillStroke(cr, body, L(), 2.4);
    // Tier 5 alone gets the rainbow. The bands are translucent, so the body colour still shows,
    // and the clip gives them the head's rounded corners.
    if (tier == 5) {
        cairo_save(cr);
        roundedRect(cr, head, 8);
        cairo_clip(cr);
        const Color bands[] = {{1, 0.55, 0.6},  {1, 0.8, 0.4},  {1, 0.95, 0.5},
                               {0.6, 0.9, 0.6}, {0.55, 0.8, 1}, {0.75, 0.6, 1}};
        for (int i = 0; i < 6; ++i) {
            // Six bands share the width of 44, about 7.33 each; the extra 0.2 avoids hairline gaps
            // between neighbours.
            cairo_rectangle(cr, head.x + i * head.w / 6, head.y, head.w / 6 + 0.2, head.h);
            setColor(cr, bands[i].withAlpha(0.55));
            cairo_fill(cr);
        }
        cairo_restore(cr);
        // The bands tint the inner half of the head's outline, so it is stroked again on top.
        roundedRect(cr, head, 8);
        strokeOnly(cr, L(), 2.4);
    }
    shine(cr, 37, 20.5, 5.5, 2.2);
    // One star less than the tier, so tier 1 has none and gets the paw below instead.
    int stars = std::max(0, tier - 1);
    for (int i = 0; i < stars; ++i) {
        // Centres the row on the head with 8 units between stars: three stars stand at 42, 50 and
        // 58, and the five of tier 6 run from 34 to 66, still within the head.
        double x = 50 + (i - (stars - 1) / 2.0) * 8;
        star(cr, x, 27, 3.6, 1.6, 5);
        fillStroke(cr, palette::yellow, L(), 1.1);
    }
    if (stars == 0) {
        // The starting tool: a paw on its head.
        ellipse(cr, 50, 28.5, 4, 3.4);
        // Three toes over the pad, the middle one raised a little. They join the pad's path and
        // are filled together with it.
        for (int k = -1; k <= 1; ++k) ellipse(cr, 50 + k * 4.2, 22.8 - (k == 0 ? 1.1 : 0), 1.7, 2);
        setColor(cr, {1, 1, 1, 0.9});
        cairo_fill(cr);
    }
    if (tier >= 6) {
        // A crown astride the rod.
        cairo_new_path(cr);
        double cx = 50, y = 16, w = 22, h = 11;
        // The crown's base is level with the top of the head, and it is drawn last so that it lies
        // over the rod.
        cairo_move_to(cr, cx - w / 2, y);
        cairo_line_to(cr, cx - w / 2, y - h * 0.6);
        cairo_line_to(cr, cx - w / 4, y - h * 0.25);
        cairo_line_to(cr, cx, y - h);
        cairo_line_to(cr, cx + w / 4, y - h * 0.25);
        cairo_line_to(cr, cx + w / 2, y - h * 0.6);
        cairo_line_to(cr, cx + w / 2, y);
        cairo_close_path(cr);
        fillStroke(cr, palette::gold, L(), 1.6);
    }
    (void)fonts;
    cairo_restore(cr);
}

// The clamp keeps the index inside the table for an unexpected tier: 0 gives "N" and 9 gives "LR".
// Tiers 1 and 2 share the rank "N".
const char* rankOf(int tier) {
    static const char* ranks[] = {"N", "N", "R", "SR", "USR", "LR"};
    return ranks[std::clamp(tier, 1, 6) - 1];
}

// Works in the square set up by enter; drawTool then adds and removes its own transform inside it,
// so its box here is given in units and not in pixels.
void drawToolIcon(cairo_t* cr, const Rect& r, int tier, const Fonts& fonts) {
    enter(cr, r);
    // A round plate in the tier's colour, the tool on it, and the rank.
    ellipse(cr, 50, 50, 46, 46);
    fillStroke(cr, tierColor(tier).lighten(0.65), L(), 2.6);
    drawTool(cr, {18, 4, 64, 64}, tier, true, fonts); // the claw ends at unit 78 of 100
    // At a scale of 0.64 the claw ends at 4 + 78 * 0.64, about 54, so the tag starting at 74 stays
    // clear of the fingers.
    Rect tag{50 - 22, 74, 44, 20};
    roundedRect(cr, tag, 10);
    fillStroke(cr, tierColor(tier), L(), 2.2);
    TextStyle st;
    // The smaller size from tier 5 on leaves room for the three letters of "USR" in the 44-unit
    // tag.
    st.size = tier >= 5 ? 14 : 16;
    st.color = {1, 1, 1};
    st.outline = L();
    st.outlineWidth = 1.8;
    drawText(cr, fonts, rankOf(tier), 50, 90, st);
    cairo_restore(cr);
}

// Two states are saved, one by enter and one for the tilt, which is why the function ends with two
// restores.
void drawBook(cairo_t* cr, const Rect& r, const Color& cover, const Fonts& fonts) {
    enter(cr, r);
    cairo_save(cr);
    cairo_translate(cr, 50, 52);
    // The origin is now near the middle of the book, and a negative angle tips it to the left, by
    // about 7 degrees.
    cairo_rotate(cr, -0.12);
    // Pages, then the cover with its spine, an emblem and a bookmark.
    roundedRect(cr, {-30, -38, 64, 78}, 6);
    fillStroke(cr, {1, 0.97, 0.9}, L(), 2.6);
    // The pages reach 34 on the right while the cover drawn later ends at 28. These short lines at
    // 30 to 33 fall in the strip left visible and read as page edges.
    for (double y : {-30.0, -20.0, -10.0, 0.0, 10.0, 20.0, 30.0}) {
        cairo_move_to(cr, 30, y);
        cairo_line_to(cr, 33, y);
    }
    strokeOnly(cr, {0.75, 0.68, 0.6}, 1);
    cairo_new_path(cr);
    // The bookmark must come before the cover: it starts at 38, and the cover's lower edge at 40
    // hides that end, leaving the notched tail hanging out.
    cairo_move_to(cr, 6, 38);
    cairo_line_to(cr, 6, 50);
    cairo_line_to(cr, 10, 46);
    cairo_line_to(cr, 14, 50);
    cairo_line_to(cr, 14, 38);
    cairo_close_path(cr);
    fillStroke(cr, {1, 0.85, 0.3}, L(), 1.8);
    roundedRect(cr, {-34, -42, 62, 82}, 7);
    fillStroke(cr, cover, L(), 2.8);
    // The spine is laid over the left 12 units of the cover in a darker shade of the same colour.
    roundedRect(cr, {-34, -42, 12, 82}, 6);
    fillStroke(cr, cover.shade(0.78), L(), 2.2);
    roundedRect(cr, {-17, -34, 40, 66}, 4);
    strokeOnly(cr, {1, 1, 1, 0.55}, 1.6);
    ellipse(cr, 3, -2, 15, 15);
    fillStroke(cr, {1, 1, 0.97}, L(), 2);
    CatLook emblem;
    // The cat on the disc takes the cover's colour, so one "color" key tints the whole book.
    emblem.fur = cover;
    emblem.blush = false;
    drawCatHead(cr, {-11, -15, 28, 28}, emblem, "happy");
    TextStyle st;
    st.size = 11;
    st.color = {1, 1, 1};
    st.outline = cover.shade(0.6);
    st.outlineWidth = 1.2;
    drawText(cr, fonts, "猫の書", 3, 26, st);
    shine(cr, -12, -34, 8, 2.5, 0.45);
    cairo_restore(cr);
    cairo_restore(cr);
}

void foxtail(cairo_t* cr, double x, double y, double angle, double scale, const Color& tuft) {
    // A foxtail tuft: fine hairs all round a fat spike, light at the tip.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    // The same hairs are stroked twice, dark and 2.6 wide, then light and 1.3 wide, which leaves a
    // thin outline of 0.65 on both sides of each hair.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i <= 36; ++i) {
            double a = 2 * M_PI * i / 36;
            double ex = std::cos(a) * 15, ey = std::sin(a) * 7;
            // The lengths cycle through 5, 7 and 9 for a ragged edge. The remainder depends only
            // on i, so both passes give a hair the same length and the light line lies exactly on
            // the dark one.
            double len = 5 + 2 * ((i * 7) % 3);
            // The hairs start inside the body's ellipse, at 80% of its radius, and the body drawn
            // after them hides their roots.
            cairo_move_to(cr, ex * 0.8, ey * 0.8);
            cairo_line_to(cr, ex + std::cos(a) * len, ey + std::sin(a) * len * 0.8);
        }
        if (pass == 0) strokeOnly(cr, L(), 2.6);
        else strokeOnly(cr, tuft.lighten(0.35), 1.3);
    }
    // The tuft is longer along its own x axis, so the angle given by the caller is the direction
    // in which it points.
    ellipse(cr, 0, 0, 15, 7);
    fillStroke(cr, tuft, L(), 2);
    for (int i = -3; i <= 3; ++i) {
        cairo_move_to(cr, i * 4 - 2, -4);
        cairo_line_to(cr, i * 4 + 2, 4);
    }
    strokeOnly(cr, tuft.shade(0.8), 1.1);
    ellipse(cr, -4, -2.5, 6, 2);
    setColor(cr, {1, 1, 1, 0.5});
    cairo_fill(cr);
    cairo_restore(cr);
}

// The stick is drawn first; the tuft and the gold bead then cover its upper end and the joint.
void drawTeaser(cairo_t* cr, const Rect& r) {
    enter(cr, r);
    cairo_new_path(cr);
    cairo_move_to(cr, 26, 90);
    cairo_curve_to(cr, 34, 70, 48, 48, 60, 32);
    strokeCurve(cr, 6, {0.95, 0.55, 0.62});
    // The grip retraces the lower part of the stick and is one unit wider, so it covers the pink
    // beneath it.
    cairo_move_to(cr, 26, 90);
    cairo_curve_to(cr, 30, 80, 33, 75, 36, 70);
    strokeCurve(cr, 7, {0.55, 0.35, 0.25});
    // The angle continues the stick: its last stretch rises 16 for 12 across, about 0.93 radians,
    // close to the 0.95 used here.
    foxtail(cr, 68, 22, -0.95, 1.25, {0.72, 0.88, 0.45});
    ellipse(cr, 58, 38, 5, 5);
    fillStroke(cr, palette::gold, L(), 1.6);
    shine(cr, 56.5, 36.5, 1.6, 1.2);
    cairo_restore(cr);
}

void drawCase(cairo_t* cr, const Rect& r, int capacity, const Fonts& fonts) {
    enter(cr, r);
    // The tests run from the largest capacity down, so the first that holds decides: 8 and 9 are
    // gold, 6 and 7 blue, less than 6 pink.
    const Color wood = capacity >= 10  ? Color{0.8, 0.65, 1}
                       : capacity >= 8 ? Color{1, 0.8, 0.35}
                       : capacity >= 6 ? Color{0.55, 0.8, 0.98}
                                       : Color{1, 0.65, 0.72};
    // Half the capacity is shown, rounded down, but at least two sticks: capacity 10 shows five,
    // and capacity 5 shows two.
    int sticks = std::max(2, capacity / 2);
    for (int i = 0; i < sticks; ++i) {
        double t = sticks == 1 ? 0.5 : static_cast<double>(i) / (sticks - 1);
        // The sticks fan out evenly from left to right. With three of them x is 28, 50 and 72 and
        // the lean is -0.5, 0 and 0.5 radians.
        double x = 28 + t * 44, a = -0.5 + t * 1.0;
        // The feet stand at 60, below the upper edge of the box, so the front drawn afterwards
        // hides them and the sticks seem to stand inside.
        cairo_move_to(cr, x, 60);
        cairo_line_to(cr, x + std::sin(a) * 30, 60 - std::cos(a) * 36);
        strokeCurve(cr, 3.5, {0.95, 0.55, 0.62});
        // A lean of 0 means straight up, while the tuft points along x at angle 0, so a quarter
        // turn is taken off. The tuft's centre lies slightly past the end of the stick.
        foxtail(cr, x + std::sin(a) * 34, 60 - std::cos(a) * 42, a - M_PI / 2, 0.62, {0.72, 0.88, 0.45});
    }
    cairo_new_path(cr);
    cairo_move_to(cr, 14, 52);
    cairo_line_to(cr, 86, 52);
    cairo_line_to(cr, 80, 92);
    cairo_line_to(cr, 20, 92);
    cairo_close_path(cr);
    fillStroke(cr, wood, L(), 2.8);
    roundedRect(cr, {10, 46, 80, 10}, 4);
    fillStroke(cr, wood.shade(0.88), L(), 2.4);
    roundedRect(cr, {34, 62, 32, 22}, 6);
    fillStroke(cr, {1, 1, 0.97}, L(), 2);
    TextStyle st;
    st.size = 16;
    st.color = L();
    drawText(cr, fonts, std::to_string(capacity), 50, 79, st);
    cairo_restore(cr);
}

void drawBell(cairo_t* cr, const Rect& r) {
    enter(cr, r);
    // A round suzu with a red cord and a bow.
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 24);
    cairo_curve_to(cr, 44, 14, 40, 8, 50, 6);
    cairo_curve_to(cr, 60, 8, 56, 14, 50, 24);
    strokeCurve(cr, 3, {0.9, 0.25, 0.3});
    // Each pass draws one loop of the bow and its ribbon end, mirrored about x = 50 by the sign.
    for (int s : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 50, 22);
        cairo_curve_to(cr, 50 + s * 14, 10, 50 + s * 22, 20, 50 + s * 14, 27);
        cairo_close_path(cr);
        fillStroke(cr, {0.92, 0.28, 0.35}, L(), 2);
        cairo_new_path(cr);
        cairo_move_to(cr, 50 + s * 2, 26);
        cairo_line_to(cr, 50 + s * 10, 40);
        cairo_line_to(cr, 50 + s * 5, 41);
        cairo_close_path(cr);
        fillStroke(cr, {0.92, 0.28, 0.35}, L(), 1.6);
    }
    // The knot covers the point where the cord, loops and ribbons meet.
    ellipse(cr, 50, 24, 4, 4);
    fillStroke(cr, {0.92, 0.28, 0.35}, L(), 1.6);
    // The body comes after the bow and hides the ribbon ends, which reach down to 41 while the
    // bell begins at 27.
    ellipse(cr, 50, 58, 32, 31);
    fillStroke(cr, palette::gold, L(), 3);
    cairo_save(cr);
    ellipse(cr, 50, 58, 32, 31);
    cairo_clip(cr);
    // The shade is an ellipse moved right and down and cut to the bell, so the upper left stays
    // bright, on the side where the highlights go.
    ellipse(cr, 60, 70, 34, 28);
    setColor(cr, {0.85, 0.55, 0.1, 0.45});
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_move_to(cr, 19, 56);
    cairo_curve_to(cr, 35, 62, 65, 62, 81, 56);
    strokeOnly(cr, L(), 2.2);
    cairo_move_to(cr, 37, 74);
    cairo_line_to(cr, 63, 74);
    strokeOnly(cr, L(), 3);
    // Round ends widen the slit into the usual shape of the opening.
    for (int s : {-1, 1}) {
        ellipse(cr, 50 + s * 14, 74, 3.2, 3.2);
        fillStroke(cr, L(), L(), 0.5);
    }
    shine(cr, 38, 42, 9, 5.5, 0.75);
    shine(cr, 29, 53, 2.5, 2.5, 0.7);
    cairo_restore(cr);
}

// The pad is s wide and has no outline; callers that want one draw the print twice. A single
// colour serves pad and toes.
void pawPrint(cairo_t* cr, double x, double y, double s, const Color& c) {
    ellipse(cr, x, y + s * 0.25, s * 0.5, s * 0.42);
    setColor(cr, c);
    cairo_fill(cr);
    for (int k = 0; k < 4; ++k) {
        // With y growing downwards these angles, 216 to 324 degrees in steps of 36, lie above the
        // centre and mirror each other about the vertical.
        double a = M_PI * (1.2 + k * 0.2);
        ellipse(cr, x + std::cos(a) * s * 0.72, y + s * 0.1 + std::sin(a) * s * 0.72, s * 0.2, s * 0.24);
        setColor(cr, c);
        cairo_fill(cr);
    }
}

// The variant picks the drawing, and an unknown one throws. Metal, star and heart coins share the
// round disc; the others have shapes of their own.
void drawCoin(cairo_t* cr, const Rect& r, const std::string& v, const Fonts& fonts) {
    enter(cr, r);
    auto disc = [&](const Color& c) {
        // A darker disc lies under the face and shows from 88 to 92 at the bottom, which gives the
        // coin its thickness.
        ellipse(cr, 50, 52, 40, 40);
        fillStroke(cr, c.shade(0.85), L(), 3);
        ellipse(cr, 50, 50, 40, 38);
        fillStroke(cr, c, L(), 3);
        ellipse(cr, 50, 50, 30, 28.5);
        strokeOnly(cr, c.shade(0.8), 2.2);
        shine(cr, 36, 34, 8, 4, 0.6);
    };
    if (v == "gold" || v == "silver" || v == "bronze") {
        Color c = v == "gold" ? palette::gold : v == "silver" ? Color{0.84, 0.86, 0.9} : Color{0.85, 0.58, 0.35};
        disc(c);
        pawPrint(cr, 50, 48, 24, c.shade(0.72));
    } else if (v == "star" || v == "heart") {
        disc(v == "star" ? Color{1, 0.9, 0.45} : Color{1, 0.7, 0.78});
        if (v == "star") star(cr, 50, 51, 20, 9, 5);
        else heart(cr, 50, 50, 18);
        // Fills whichever shape the branch above has just put on the path.
        fillStroke(cr, v == "star" ? Color{1, 0.75, 0.2} : Color{0.95, 0.35, 0.5}, L(), 2);
    } else if (v == "koban") {
        ellipse(cr, 50, 50, 30, 42);
        fillStroke(cr, palette::gold, L(), 3);
        // The grooves run the full length, and the plate drawn next covers their middle, where the
        // character is written.
        for (double x : {40.0, 50.0, 60.0}) {
            cairo_move_to(cr, x, 26);
            cairo_line_to(cr, x, 74);
        }
        strokeOnly(cr, palette::gold.shade(0.75), 1.6);
        roundedRect(cr, {40, 38, 20, 24}, 3);
        fillStroke(cr, {1, 0.95, 0.75}, L(), 1.6);
        TextStyle st;
        st.size = 15;
        st.color = L();
        drawText(cr, fonts, "猫", 50, 56, st);
        shine(cr, 38, 26, 5, 8, 0.5);
    } else if (v == "fish" || v == "sardine") {
        cairo_save(cr);
        // The fish is drawn around its own middle so that the tilt, about 20 degrees, turns it in
        // place. The nose points left; fish and sardine differ only in colour.
        cairo_translate(cr, 50, 50);
        cairo_rotate(cr, -0.35);
        Color c = v == "fish" ? Color{0.55, 0.75, 0.92} : Color{0.75, 0.72, 0.68};
        cairo_new_path(cr);
        cairo_move_to(cr, -34, 0);
        cairo_curve_to(cr, -20, -22, 18, -22, 26, 0);
        cairo_curve_to(cr, 18, 22, -20, 22, -34, 0);
        cairo_close_path(cr);
        fillStroke(cr, c, L(), 3);
        cairo_new_path(cr);
        cairo_move_to(cr, 24, 0);
        cairo_line_to(cr, 42, -14);
        cairo_line_to(cr, 40, 14);
        cairo_close_path(cr);
        fillStroke(cr, c.shade(0.85), L(), 3);
        ellipse(cr, -20, -4, 4, 4);
        fillStroke(cr, {1, 1, 1}, L(), 1.5);
        ellipse(cr, -19.5, -4, 1.8, 1.8);
        fillStroke(cr, L(), L(), 0.1);
        cairo_move_to(cr, -8, -10);
        cairo_curve_to(cr, -4, -4, -4, 4, -8, 10);
        strokeOnly(cr, L(), 1.8);
        shine(cr, 0, -9, 10, 2.5, 0.55);
        cairo_restore(cr);
    } else if (v == "can") {
        roundedRect(cr, {22, 30, 56, 46}, 8);
        fillStroke(cr, {0.85, 0.87, 0.9}, L(), 3);
        roundedRect(cr, {22, 40, 56, 28}, 2);
        fillStroke(cr, {0.95, 0.4, 0.45}, L(), 2.2);
        // The lid is a flat ellipse laid over the top edge of the body, which makes the rectangle
        // read as a cylinder.
        ellipse(cr, 50, 30, 28, 7);
        fillStroke(cr, {0.92, 0.93, 0.95}, L(), 2.6);
        CatLook face;
        face.fur = {1, 0.95, 0.9};
        drawCatHead(cr, {39, 40, 22, 22}, face, "happy");
    } else if (v == "gem") {
        cairo_new_path(cr);
        cairo_move_to(cr, 30, 38);
        cairo_line_to(cr, 42, 24);
        cairo_line_to(cr, 58, 24);
        cairo_line_to(cr, 70, 38);
        cairo_line_to(cr, 50, 78);
        cairo_close_path(cr);
        fillStroke(cr, {1, 0.55, 0.75}, L(), 3);
        // The facets are two separate lines in one path: the widest level straight across, then
        // one line from the top edge down to the point and back up.
        cairo_move_to(cr, 30, 38);
        cairo_line_to(cr, 70, 38);
        cairo_move_to(cr, 42, 24);
        cairo_line_to(cr, 46, 38);
        cairo_line_to(cr, 50, 78);
        cairo_line_to(cr, 54, 38);
        cairo_line_to(cr, 58, 24);
        strokeOnly(cr, L(), 1.6);
        shine(cr, 42, 32, 4, 2, 0.8);
    } else if (v == "yarn") {
        ellipse(cr, 50, 52, 32, 32);
        fillStroke(cr, {0.6, 0.75, 1}, L(), 3);
        for (int k = 0; k < 5; ++k) {
            // cairo_arc would join a leftover current point to its start with a straight line, so
            // each strand begins a new path.
            cairo_new_path(cr);
            // The farther a strand is moved from the middle, the smaller its radius, which keeps
            // it on the ball: the last one reaches 62 + 20 = 82, just the ball's right edge.
            cairo_arc(cr, 50 + (k - 2) * 6, 52, 28 - std::abs(k - 2) * 4, -1.2, 1.2);
            strokeOnly(cr, {0.4, 0.55, 0.9}, 1.6);
        }
        cairo_move_to(cr, 78, 66);
        cairo_curve_to(cr, 90, 74, 84, 88, 94, 90);
        strokeOnly(cr, {0.4, 0.55, 0.9}, 2.4);
    } else {
        throw std::runtime_error("unknown coin " + v);
    }
    cairo_restore(cr);
}

void drawPunch(cairo_t* cr, const Rect& r) {
    enter(cr, r);
    // Speed lines, then a big paw with a red cuff, pads towards the viewer.
    for (int k = 0; k < 4; ++k) {
        cairo_move_to(cr, 10 + k * 6, 96 - k * 2);
        cairo_line_to(cr, 26 + k * 6, 74 - k * 3);
    }
    strokeOnly(cr, L().withAlpha(0.7), 2.4);
    // The paw and cuff turn together about the paw's centre, while the speed lines above stay
    // unturned. This second saved state needs its own restore.
    cairo_save(cr);
    cairo_translate(cr, 54, 46);
    cairo_rotate(cr, 0.35);
    // The cuff goes first; it starts at 22 and the paw reaches down to 30, so the paw overlaps it
    // like an arm coming out of a sleeve.
    roundedRect(cr, {-24, 22, 48, 18}, 6);
    fillStroke(cr, {0.92, 0.3, 0.35}, L(), 3);
    ellipse(cr, 0, 0, 34, 30);
    fillStroke(cr, {1, 0.98, 0.95}, L(), 3.2);
    ellipse(cr, 0, 8, 14, 11);
    fillStroke(cr, {1, 0.65, 0.72}, L(), 2);
    for (int k = 0; k < 4; ++k) {
        // The four toes spread evenly to both sides of straight up, from about 211 to 329 degrees.
        double a = M_PI * (1.17 + k * 0.22);
        ellipse(cr, std::cos(a) * 22, 4 + std::sin(a) * 20, 5.5, 6.5);
        fillStroke(cr, {1, 0.65, 0.72}, L(), 1.8);
    }
    shine(cr, -14, -16, 8, 4, 0.8);
    cairo_restore(cr);
    cairo_restore(cr);
}

} // namespace

// The tier's main colour, used for the claw's body and the icon's plate and tag. Tier 6 has no
// case of its own and gets the default, as does a number outside the list.
Color tierColor(int tier) {
    switch (tier) {
    case 1: return {1, 0.62, 0.71};
    case 2: return {0.44, 0.77, 0.95};
    case 3: return {0.68, 0.74, 0.84};
    case 4: return {1, 0.76, 0.22};
    case 5: return {0.72, 0.55, 0.95};
    default: return {1, 0.9, 0.55};
    }
}

// Draws the object named by "prop" into the box. Both a panel layer and a whole manifest entry can
// be passed as p, as long as they carry the keys needed: "tier", "capacity" and "variant" have no
// default and throw when absent.
void drawProp(cairo_t* cr, const Rect& box, const nlohmann::json& p, const Fonts& fonts) {
    const std::string kind = p.at("prop");
    if (kind == "tool") {
        // Only "hold", the default, closes the claw; another state draws it open.
        drawTool(cr, box, p.at("tier"), p.value("state", "hold") == "hold", fonts);
    } else if (kind == "toolIcon") {
        drawToolIcon(cr, box, p.at("tier"), fonts);
    } else if (kind == "book") {
        drawBook(cr, box, colorOf(p, "color", palette::pink), fonts);
    } else if (kind == "teaser") {
        drawTeaser(cr, box);
    } else if (kind == "case") {
        drawCase(cr, box, p.at("capacity"), fonts);
    } else if (kind == "bell") {
        drawBell(cr, box);
    } else if (kind == "coin") {
        drawCoin(cr, box, p.at("variant"), fonts);
    } else if (kind == "punch") {
        drawPunch(cr, box);
    } else if (kind == "catCoin") {
        // This kind is a calico cat's head on its own; it uses none of the discs of drawCoin.
        CatLook mike;
        mike.fur = {1, 0.98, 0.95};
        mike.fur2 = {0.95, 0.6, 0.25};
        mike.fur3 = {0.23, 0.2, 0.2};
        mike.pattern = "calico";
        drawCatHead(cr, box, mike, "happy");
    } else {
        throw std::runtime_error("unknown prop " + kind);
    }
}

// Draws a named icon in the caller's fill and line colours. Outlines use line rather than L(), so
// an icon can be recoloured completely. An unknown name throws.
void drawIcon(cairo_t* cr, const std::string& name, const Rect& box, const Color& c, const Color& line) {
    enter(cr, box);
    const double lw = 5;
    const Color white{1, 1, 1};
    if (name == "house") {
        cairo_new_path(cr);
        cairo_move_to(cr, 10, 48);
        cairo_line_to(cr, 50, 12);
        cairo_line_to(cr, 90, 48);
        cairo_line_to(cr, 80, 48);
        cairo_line_to(cr, 80, 88);
        cairo_line_to(cr, 20, 88);
        cairo_line_to(cr, 20, 48);
        cairo_close_path(cr);
        fillStroke(cr, c, line, lw);
        roundedRect(cr, {40, 58, 20, 30}, 5);
        fillStroke(cr, white, line, 3.5);
    } else if (name == "cat") {
        CatLook l;
        l.fur = c;
        l.blush = false;
        drawCatHead(cr, {0, 0, 100, 100}, l, "happy");
    } else if (name == "bag") {
        cairo_new_path(cr);
        // With y growing downwards, the arc from pi to 2 pi passes over the top. The bag drawn
        // next covers the ends of the handle.
        cairo_arc(cr, 50, 36, 14, M_PI, 2 * M_PI);
        strokeOnly(cr, line, lw + 2);
        roundedRect(cr, {18, 34, 64, 54}, 8);
        fillStroke(cr, c, line, lw);
        pawPrint(cr, 50, 58, 18, white);
    } else if (name == "chart") {
        // The first pair fixes the element type, so the others can be bare braces. Each bar starts
        // at 88 - h, so they share one base line and their tops stand at 58, 36 and 16.
        for (auto [x, h] : {std::pair{16.0, 30.0}, {40.0, 52.0}, {64.0, 72.0}}) {
            roundedRect(cr, {x, 88 - h, 20, h}, 4);
            fillStroke(cr, c, line, lw);
        }
        cairo_move_to(cr, 10, 90);
        cairo_line_to(cr, 90, 90);
        strokeOnly(cr, line, lw);
    } else if (name == "star") {
        star(cr, 50, 54, 44, 20, 5);
        fillStroke(cr, c, line, lw);
    } else if (name == "play" || name == "film") {
        roundedRect(cr, {10, 22, 80, 60}, 14);
        fillStroke(cr, c, line, lw);
        cairo_new_path(cr);
        cairo_move_to(cr, 40, 36);
        cairo_line_to(cr, 66, 52);
        cairo_line_to(cr, 40, 68);
        cairo_close_path(cr);
        fillStroke(cr, white, line, 3.5);
    } else if (name == "share") {
        roundedRect(cr, {18, 40, 64, 50}, 8);
        fillStroke(cr, c, line, lw);
        // The arrow is drawn after the box and reaches down into it, so it seems to come out of
        // it.
        cairo_new_path(cr);
        cairo_move_to(cr, 50, 8);
        cairo_line_to(cr, 70, 30);
        cairo_line_to(cr, 58, 30);
        cairo_line_to(cr, 58, 64);
        cairo_line_to(cr, 42, 64);
        cairo_line_to(cr, 42, 30);
        cairo_line_to(cr, 30, 30);
        cairo_close_path(cr);
        fillStroke(cr, white, line, 4);
    } else if (name == "dice") {
        cairo_save(cr);
        cairo_translate(cr, 50, 52);
        // The pips are placed relative to the die's centre and turn with it.
        cairo_rotate(cr, -0.2);
        roundedRect(cr, {-36, -36, 72, 72}, 14);
        fillStroke(cr, c, line, lw);
        for (auto [x, y] : {std::pair{-16.0, -16.0}, {16.0, -16.0}, {0.0, 0.0}, {-16.0, 16.0}, {16.0, 16.0}}) {
            ellipse(cr, x, y, 6.5, 6.5);
            fillStroke(cr, white, line, 2.5);
        }
        cairo_restore(cr);
    } else if (name == "heart") {
        heart(cr, 50, 52, 40);
        fillStroke(cr, c, line, lw);
    } else if (name == "paw") {
        // pawPrint has no outline, so a larger print in the line colour lies under a smaller one;
        // around the pad this leaves 22 - 19 = 3 units at the sides.
        pawPrint(cr, 50, 52, 44, line);
        pawPrint(cr, 50, 52, 38, c);
    } else if (name == "lock") {
        cairo_new_path(cr);
        // The shackle is stroked 13 wide and then 6 wide, leaving 3.5 units of outline on each
        // side. The first stroke uses up the path, so it is built again. The right leg continues
        // the arc and the left one is a separate line.
        cairo_arc(cr, 50, 42, 18, M_PI, 2 * M_PI);
        cairo_line_to(cr, 68, 50);
        cairo_move_to(cr, 32, 50);
        cairo_line_to(cr, 32, 42);
        strokeOnly(cr, line, 13);
        cairo_new_path(cr);
        cairo_arc(cr, 50, 42, 18, M_PI, 2 * M_PI);
        cairo_line_to(cr, 68, 50);
        cairo_move_to(cr, 32, 50);
        cairo_line_to(cr, 32, 42);
        strokeOnly(cr, {0.85, 0.86, 0.9}, 6);
        // The body starts at 46 and the shackle's legs end at 50, so their ends disappear behind
        // it.
        roundedRect(cr, {22, 46, 56, 42}, 8);
        fillStroke(cr, c, line, lw);
        ellipse(cr, 50, 64, 6, 6);
        fillStroke(cr, line, line, 1);
        cairo_rectangle(cr, 47.5, 66, 5, 10);
        fillStroke(cr, line, line, 1);
    } else if (name == "bubble") {
        cairo_new_path(cr);
        ellipse(cr, 50, 46, 42, 34);
        cairo_move_to(cr, 28, 70);
        cairo_line_to(cr, 20, 92);
        cairo_line_to(cr, 44, 78);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        fillStroke(cr, c, line, lw);
        // The tail and the ellipse are outlined together, which leaves lines across the joint.
        // This ellipse, 3 units smaller, paints them over while the outer line, reaching 2.5
        // inwards, stays.
        ellipse(cr, 50, 46, 39, 31);
        fillStroke(cr, c, c, 0.1);
    } else if (name == "bird") {
        // A round little bird, our own.
        ellipse(cr, 46, 56, 32, 26);
        fillStroke(cr, c, line, lw);
        ellipse(cr, 70, 36, 16, 16);
        fillStroke(cr, c, line, lw);
        // The head's outline crosses the body, so the body is filled once more, slightly smaller,
        // to join the two shapes. The beak, eye and wing must follow this step or it could cover
        // them.
        ellipse(cr, 46, 56, 30, 24);
        fillStroke(cr, c, c, 0.1);
        cairo_new_path(cr);
        cairo_move_to(cr, 84, 34);
        cairo_line_to(cr, 96, 38);
        cairo_line_to(cr, 84, 42);
        cairo_close_path(cr);
        fillStroke(cr, {1, 0.8, 0.3}, line, 3);
        ellipse(cr, 73, 33, 3, 3);
        fillStroke(cr, line, line, 1);
        cairo_new_path(cr);
        cairo_move_to(cr, 30, 50);
        cairo_curve_to(cr, 40, 44, 54, 48, 56, 60);
        cairo_curve_to(cr, 46, 64, 36, 60, 30, 50);
        fillStroke(cr, white.withAlpha(0.85), line, 3);
        cairo_new_path(cr);
        cairo_move_to(cr, 14, 50);
        cairo_line_to(cr, 4, 40);
        cairo_line_to(cr, 8, 58);
        cairo_close_path(cr);
        fillStroke(cr, c, line, 3.5);
    } else if (name == "clock") {
        ellipse(cr, 50, 50, 40, 40);
        fillStroke(cr, c, line, lw);
        cairo_move_to(cr, 50, 26);
        cairo_line_to(cr, 50, 50);
        cairo_line_to(cr, 66, 60);
        strokeOnly(cr, line, 6);
    } else if (name == "check") {
        cairo_move_to(cr, 16, 54);
        cairo_line_to(cr, 40, 78);
        cairo_line_to(cr, 86, 26);
        // The tick is stroked at 18 and again at 9 along the same points, which leaves a line of
        // 4.5 on each side.
        strokeOnly(cr, line, 18);
        cairo_move_to(cr, 16, 54);
        cairo_line_to(cr, 40, 78);
        cairo_line_to(cr, 86, 26);
        strokeOnly(cr, c, 9);
    } else if (name == "gift") {
        roundedRect(cr, {16, 40, 68, 50}, 6);
        fillStroke(cr, c, line, lw);
        roundedRect(cr, {10, 30, 80, 16}, 5);
        fillStroke(cr, c.shade(0.9), line, lw);
        // The ribbon runs over both lid and box, so it follows them; the two loops of the bow
        // start and end near its top.
        cairo_rectangle(cr, 44, 30, 12, 60);
        fillStroke(cr, palette::yellow, line, 3.5);
        for (int s : {-1, 1}) {
            cairo_new_path(cr);
            cairo_move_to(cr, 50, 30);
            cairo_curve_to(cr, 50 + s * 10, 6, 50 + s * 30, 14, 50 + s * 6, 30);
            fillStroke(cr, palette::yellow, line, 3.5);
        }
    } else if (name == "megaphone") {
        cairo_new_path(cr);
        cairo_move_to(cr, 18, 40);
        cairo_line_to(cr, 72, 18);
        cairo_line_to(cr, 72, 82);
        cairo_line_to(cr, 18, 60);
        cairo_close_path(cr);
        fillStroke(cr, c, line, lw);
        roundedRect(cr, {10, 38, 14, 24}, 4);
        fillStroke(cr, c.shade(0.8), line, lw);
        for (int k = -1; k <= 1; ++k) {
            // The sound lines start 16 apart and end 22 apart, so they spread away from the horn:
            // the lowest goes from (80, 66) to (92, 72).
            cairo_move_to(cr, 80, 50 + k * 16);
            cairo_line_to(cr, 92, 50 + k * 22);
        }
        strokeOnly(cr, line, 4);
    } else if (name == "question") {
        ellipse(cr, 50, 50, 42, 42);
        fillStroke(cr, c, line, lw);
        cairo_new_path(cr);
        // The hook turns 234 degrees from the left over the top and stops at the lower right, near
        // (58, 48); the line then leads back to the middle, above the dot.
        cairo_arc(cr, 50, 38, 13, M_PI, 2.3 * M_PI);
        cairo_line_to(cr, 50, 60);
        strokeOnly(cr, white, 8);
        ellipse(cr, 50, 74, 5, 5);
        fillStroke(cr, white, white, 1);
    } else if (name == "close") {
        cairo_move_to(cr, 28, 28);
        cairo_line_to(cr, 72, 72);
        cairo_move_to(cr, 72, 28);
        cairo_line_to(cr, 28, 72);
        // Both bars are in one path, so the outline is finished before the coloured cross goes on
        // top and no line cuts through the centre.
        strokeOnly(cr, line, 20);
        cairo_move_to(cr, 28, 28);
        cairo_line_to(cr, 72, 72);
        cairo_move_to(cr, 72, 28);
        cairo_line_to(cr, 28, 72);
        strokeOnly(cr, c, 11);
    } else {
        throw std::runtime_error("unknown icon " + name);
    }
    cairo_restore(cr);
}

} // namespace tools::assetgen

namespace tools::assetgen {

void paintProp(const PaintContext& c) {
    const auto& e = c.e();
    // The margin is a fraction of each side: 0.1 on a 200 by 100 picture gives a box of 160 by 80
    // at (20, 10). It has to stay below 0.5, where the box has no size left.
    double m = e.value("margin", 0.0);
    drawProp(c.cr, {c.w() * m, c.h() * m, c.w() * (1 - 2 * m), c.h() * (1 - 2 * m)}, e, c.fonts);
}

} // namespace tools::assetgen
