// The upright characters: mischievous cats in costume (reporters, idols) and the two friends
// (a producer, a super fan), with two walking frames, an attack and a punched frame.
// Built from the cats' parts; the costume pieces are drawn here.
#include "CatParts.h"
#include "CatPainter.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

using namespace catparts;

// The cat's own look and the costume keys are read from the same JSON object, so one entry
// describes the whole character. A missing costume key gives an empty name; a costume value that
// is not a string makes nlohmann's value() throw.
CharacterLook CharacterLook::of(const nlohmann::json& j, const std::string& name) {
    CharacterLook l;
    l.cat = CatLook::of(j, name);
    l.costume = j.value("costume", "");
    l.cloth = colorOf(j, "cloth", l.cloth);
    l.cloth2 = colorOf(j, "cloth2", l.cloth2);
    return l;
}

// The match is exact and case-sensitive. A name outside these four throws instead of falling back
// to a default frame, so a new frame must be added here as well as in drawCharacter.
CharacterFrame characterFrameOf(const std::string& name) {
    if (name == "walk1") return CharacterFrame::Walk1;
    if (name == "walk2") return CharacterFrame::Walk2;
    if (name == "attack") return CharacterFrame::Attack;
    if (name == "punched") return CharacterFrame::Punched;
    throw std::runtime_error("unknown character frame " + name);
}

namespace {

const Color& L() { return palette::line; }

// The stroke is centred on the capsule's edge and is 2 * kInner = 3 units wide. The cloth fill
// then covers its inner half, leaving 1.5 units of line outside. The paw is centred on x2, y2, so
// callers must put the hip or shoulder first and the paw last.
void clothCapsule(cairo_t* cr, const Capsule& c, const Color& cloth, const Color& paw, bool pawEnd) {
    // A sleeve or trouser leg with the paw showing at its end.
    capsulePath(cr, c);
    strokeOnly(cr, L(), 2 * kInner);
    capsulePath(cr, c);
    setColor(cr, cloth);
    cairo_fill(cr);
    if (pawEnd) {
        // The paw's size follows the limb: a leg of width 11 gets radii 6.05 by 5.5, an arm of
        // width 8.5 gets 4.675 by 4.25.
        ellipse(cr, c.x2, c.y2, c.w * 0.55, c.w * 0.5);
        fillStroke(cr, paw, L(), kInner);
    }
}

void sack(cairo_t* cr, double x, double y) {
    // A bulging sack of stolen cats over the shoulder.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Moving the origin to x, y and back around the scale keeps that point fixed while the rest
    // shrinks towards it. An offset of 30 ends up 18.6 units away, and line widths shrink by the
    // same factor.
    cairo_scale(cr, 0.62, 0.62);
    cairo_translate(cr, -x, -y);
    cairo_new_path(cr);
    cairo_move_to(cr, x - 4, y - 2);
    cairo_curve_to(cr, x + 30, y - 18, x + 44, y + 18, x + 30, y + 34);
    cairo_curve_to(cr, x + 18, y + 46, x - 6, y + 36, x - 8, y + 18);
    cairo_curve_to(cr, x - 10, y + 8, x - 8, y, x - 4, y - 2);
    cairo_close_path(cr);
    fillStroke(cr, {0.78, 0.62, 0.42}, L(), 2.4);
    cairo_move_to(cr, x + 4, y + 12);
    cairo_curve_to(cr, x + 14, y + 22, x + 22, y + 20, x + 30, y + 12);
    strokeOnly(cr, {0.55, 0.4, 0.25}, 1.2);
    CatLook a, b;
    a.fur = {1, 0.72, 0.4};
    b.fur = {0.7, 0.72, 0.76};
    // The heads go on after the bag, so they overlap its upper edge: their boxes reach 2 and 4
    // units below y, while the bag's outline starts at y - 2.
    drawCatHead(cr, {x + 2, y - 16, 18, 18}, a, "wide");
    drawCatHead(cr, {x + 18, y - 12, 16, 16}, b, "wide");
    cairo_restore(cr);
}

// Pieces are placed from the torso's centre and may run past its edge, because drawCharacter has
// clipped to the torso oval before calling this. Called without that clip, the strap, belt and
// camera would stick out. A costume name with no branch here adds nothing.
void costumeBody(cairo_t* cr, const CharacterLook& l, const Oval& torso) {
    const std::string& k = l.costume;
    const Color& c2 = l.cloth2;
    if (k == "reporter1") {
        // A vest with pockets and a camera on a strap.
        cairo_move_to(cr, torso.cx - 12, torso.cy - 17);
        // The strap starts at 12 left and 17 up, which lies outside the 16.5 by 19 oval, so the
        // clip makes it begin right at the shoulder edge. The camera is painted next and covers
        // its lower part.
        cairo_line_to(cr, torso.cx + 12, torso.cy + 10);
        strokeOnly(cr, L(), 2.2);
        roundedRect(cr, {torso.cx - 3, torso.cy - 4, 20, 14}, 2.5);
        fillStroke(cr, {0.3, 0.3, 0.34}, L(), 1.4);
        ellipse(cr, torso.cx + 7, torso.cy + 3, 4.5, 4.5);
        fillStroke(cr, {0.55, 0.75, 0.95}, L(), 1.3);
        roundedRect(cr, {torso.cx + 11, torso.cy - 7, 5, 3.5}, 1);
        fillStroke(cr, {0.9, 0.9, 0.9}, L(), 0.9);
    } else if (k == "reporter2") {
        // Trench coat lapels and a belt, a notepad.
        for (int s : {-1, 1}) {
            cairo_move_to(cr, torso.cx + s * 3, torso.cy - torso.ry + 2);
            cairo_line_to(cr, torso.cx + s * 9, torso.cy - 2);
            cairo_line_to(cr, torso.cx + s * 2, torso.cy + 6);
            strokeOnly(cr, L(), 1.5);
        }
        // The belt is as wide as the torso at its middle, but at 6 below the centre the oval is
        // only about 15.7 units wide to each side. The clip trims the corners.
        cairo_rectangle(cr, torso.cx - torso.rx, torso.cy + 6, torso.rx * 2, 4);
        fillStroke(cr, c2, L(), 1.2);
        // These values are halved below, which puts the buttons at -4, 0 and 4, under the belt
        // that ends at 10 below the centre.
        for (double u : {-8.0, 0.0, 8.0}) {
            ellipse(cr, torso.cx + u * 0.5, torso.cy + 14, 1.1, 1.1);
            setColor(cr, L());
            cairo_fill(cr);
        }
    } else if (k == "idol1" || k == "idol2") {
        // A stage jacket with shiny buttons and stars.
        cairo_move_to(cr, torso.cx, torso.cy - torso.ry + 3);
        cairo_line_to(cr, torso.cx, torso.cy + torso.ry - 2);
        strokeOnly(cr, L(), 1.4);
        for (int s : {-1, 1}) {
            cairo_move_to(cr, torso.cx + s * 2, torso.cy - torso.ry + 3);
            cairo_line_to(cr, torso.cx + s * 10, torso.cy - 3);
            strokeOnly(cr, c2, 2.2);
        }
        for (double v : {-2.0, 6.0}) {
            ellipse(cr, torso.cx + 3.5, torso.cy + v, 1.5, 1.5);
            fillStroke(cr, c2, L(), 0.8);
        }
        star(cr, torso.cx - 8, torso.cy + 8, 3.4, 1.5, 5);
        fillStroke(cr, c2, L(), 0.9);
    } else if (k == "producer") {
        // A striped scarf and a clipboard.
        cairo_rectangle(cr, torso.cx - 12, torso.cy - torso.ry + 1, 24, 5);
        fillStroke(cr, c2, L(), 1.2);
        // The hanging end starts 2 units above the lower edge of the neck band, so the two pieces
        // join without a gap.
        roundedRect(cr, {torso.cx + 3, torso.cy - torso.ry + 4, 5, 16}, 1.5);
        fillStroke(cr, c2, L(), 1.2);
    } else if (k == "fan") {
        // A festival coat with a heart crest.
        for (int s : {-1, 1}) {
            cairo_move_to(cr, torso.cx + s * 1, torso.cy - torso.ry + 2);
            cairo_line_to(cr, torso.cx + s * 6, torso.cy + torso.ry - 2);
            strokeOnly(cr, c2, 3);
        }
        heart(cr, torso.cx - 7, torso.cy + 4, 4.2);
        fillStroke(cr, {1, 0.4, 0.55}, L(), 1.1);
    }
}

// Everything is drawn in the head's own frame, with the origin at its centre, negative y upwards
// and sizes as fractions of rx and ry. Hats and glasses therefore follow the head's size and its
// tilt in the punched frame. It has to run after paintHead, or the face would cover them.
void costumeHead(cairo_t* cr, const CharacterLook& l, const Oval& h) {
    const std::string& k = l.costume;
    cairo_save(cr);
    cairo_translate(cr, h.cx, h.cy);
    cairo_rotate(cr, h.rot);
    if (k == "reporter1") {
        // A flat cap with a short brim.
        cairo_new_path(cr);
        cairo_move_to(cr, -h.rx * 0.95, -h.ry * 0.42);
        cairo_curve_to(cr, -h.rx * 0.9, -h.ry * 1.25, h.rx * 0.9, -h.ry * 1.3, h.rx * 0.98, -h.ry * 0.5);
        cairo_curve_to(cr, h.rx * 1.35, -h.ry * 0.45, h.rx * 1.4, -h.ry * 0.28, h.rx * 0.9, -h.ry * 0.3);
        cairo_curve_to(cr, h.rx * 0.3, -h.ry * 0.55, -h.rx * 0.4, -h.ry * 0.55, -h.rx * 0.95, -h.ry * 0.42);
        cairo_close_path(cr);
        fillStroke(cr, l.cloth2, L(), 1.6);
        ellipse(cr, 0, -h.ry * 1.0, 2, 1.4);
        fillStroke(cr, l.cloth2.shade(0.8), L(), 0.9);
    } else if (k == "reporter2") {
        // Dark glasses and a pencil behind the ear.
        for (int s : {-1, 1}) {
            // With rx = 25 a lens is centred 10 units from the middle and is 13 wide, so it spans
            // 3.5 to 16.5. The dark fill is opaque and hides what the face has beneath it.
            roundedRect(cr, {s * 0.4 * h.rx - 0.26 * h.rx, -0.12 * h.ry, 0.52 * h.rx, 0.32 * h.ry}, 0.1 * h.rx);
            fillStroke(cr, {0.12, 0.12, 0.16}, L(), 1.2);
            // Only the lens centre is mirrored by s, not the glint's offset, so both glints sit on
            // the left part of their lens as if lit from one side.
            cairo_move_to(cr, s * 0.4 * h.rx - 0.15 * h.rx, -0.05 * h.ry);
            cairo_line_to(cr, s * 0.4 * h.rx - 0.05 * h.rx, -0.05 * h.ry);
            strokeOnly(cr, {1, 1, 1, 0.7}, 1.0);
        }
        // The bridge ends at 0.14 rx because that is the lens's inner edge, 0.4 - 0.26. Changing
        // the lens position or width means changing this too.
        cairo_move_to(cr, -0.14 * h.rx, 0.02 * h.ry);
        cairo_line_to(cr, 0.14 * h.rx, 0.02 * h.ry);
        strokeOnly(cr, L(), 1.4);
        cairo_save(cr);
        // The pencil gets its own nested frame so that it turns about its middle; the restore
        // returns to the head's frame.
        cairo_translate(cr, 0.82 * h.rx, -0.7 * h.ry);
        cairo_rotate(cr, 0.9);
        roundedRect(cr, {-9, -1.4, 18, 2.8}, 1);
        fillStroke(cr, {1, 0.82, 0.3}, L(), 0.9);
        cairo_restore(cr);
    } else if (k == "idol1") {
        // A proud pompadour.
        cairo_new_path(cr);
        cairo_move_to(cr, -h.rx * 0.85, -h.ry * 0.45);
        cairo_curve_to(cr, -h.rx * 1.0, -h.ry * 1.5, h.rx * 0.2, -h.ry * 1.9, h.rx * 1.25, -h.ry * 1.2);
        cairo_curve_to(cr, h.rx * 0.9, -h.ry * 1.05, h.rx * 0.95, -h.ry * 0.7, h.rx * 0.85, -h.ry * 0.45);
        cairo_curve_to(cr, h.rx * 0.3, -h.ry * 0.75, -h.rx * 0.3, -h.ry * 0.75, -h.rx * 0.85, -h.ry * 0.45);
        cairo_close_path(cr);
        fillStroke(cr, {0.22, 0.16, 0.16}, L(), 1.6);
        cairo_move_to(cr, -h.rx * 0.4, -h.ry * 1.1);
        cairo_curve_to(cr, 0, -h.ry * 1.5, h.rx * 0.5, -h.ry * 1.5, h.rx * 0.9, -h.ry * 1.25);
        strokeOnly(cr, {1, 1, 1, 0.5}, 1.4);
    } else if (k == "idol2") {
        // Swept bangs and star glasses.
        cairo_new_path(cr);
        cairo_move_to(cr, -h.rx * 0.95, -h.ry * 0.2);
        cairo_curve_to(cr, -h.rx * 1.05, -h.ry * 1.25, h.rx * 0.9, -h.ry * 1.35, h.rx * 0.98, -h.ry * 0.4);
        cairo_curve_to(cr, h.rx * 0.4, -h.ry * 0.75, -h.rx * 0.2, -h.ry * 0.35, -h.rx * 0.95, -h.ry * 0.2);
        cairo_close_path(cr);
        fillStroke(cr, l.cloth2, L(), 1.6);
        for (int s : {-1, 1}) {
            star(cr, s * 0.4 * h.rx, 0.04 * h.ry, 0.3 * h.rx, 0.15 * h.rx, 5);
            fillStroke(cr, {1, 0.85, 0.25, 0.9}, L(), 1.2);
        }
    } else if (k == "producer") {
        // A beret with a stalk, glasses.
        ellipse(cr, -h.rx * 0.1, -h.ry * 0.9, h.rx * 0.85, h.ry * 0.32);
        fillStroke(cr, l.cloth, L(), 1.6);
        cairo_move_to(cr, -h.rx * 0.1, -h.ry * 1.2);
        cairo_line_to(cr, -h.rx * 0.05, -h.ry * 1.38);
        strokeOnly(cr, L(), 2);
        for (int s : {-1, 1}) {
            roundedRect(cr, {s * 0.4 * h.rx - 0.24 * h.rx, -0.14 * h.ry, 0.48 * h.rx, 0.36 * h.ry}, 0.08 * h.rx);
            // A faint fill lets the eyes show through, unlike the dark glasses of reporter2. The
            // path is preserved so that the rim can be stroked along the same shape.
            setColor(cr, {1, 1, 1, 0.2});
            cairo_fill_preserve(cr);
            strokeOnly(cr, L(), 1.6);
        }
    } else if (k == "fan") {
        // A headband with a heart.
        cairo_save(cr);
        ellipse(cr, 0, 0, h.rx * 1.01, h.ry * 1.01);
        // The band is a rectangle wider than the head, cut to an oval one percent larger than it
        // so that its ends follow the curve. The restore comes before the heart, which is
        // therefore not clipped.
        cairo_clip(cr);
        cairo_rectangle(cr, -h.rx * 1.1, -0.62 * h.ry, h.rx * 2.2, 0.22 * h.ry);
        fillStroke(cr, {1, 1, 1}, L(), 1.2);
        cairo_restore(cr);
        heart(cr, 0, -0.52 * h.ry, 3.2);
        fillStroke(cr, {1, 0.3, 0.45}, L(), 1);
    }
    cairo_restore(cr);
}

// The point x, y is the paw's centre, the end of the arm capsule. The fan holds something in both
// paws, the others named here only in the right one as seen in the picture, and reporter1 holds
// nothing.
void handProp(cairo_t* cr, const CharacterLook& l, double x, double y, bool left) {
    const std::string& k = l.costume;
    if (k == "reporter2" && !left) {
        roundedRect(cr, {x - 2, y - 12, 10, 13}, 1.5);
        fillStroke(cr, {1, 1, 0.95}, L(), 1.2);
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, x, y - 8 + i * 3);
            cairo_line_to(cr, x + 6, y - 8 + i * 3);
        }
        // The three rules, at y - 8, y - 5 and y - 2, are gathered as separate segments of one
        // path and stroked together.
        strokeOnly(cr, {0.5, 0.6, 0.8}, 0.8);
    } else if ((k == "idol1" || k == "idol2") && !left) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // The origin is on the paw, so the microphone pivots there. With y pointing down, a
        // negative angle tips its top to the left, which from the right paw is towards the face.
        cairo_rotate(cr, -0.5);
        roundedRect(cr, {-1.6, -12, 3.2, 12}, 1.2);
        fillStroke(cr, {0.25, 0.25, 0.3}, L(), 1.1);
        ellipse(cr, 0, -13.5, 3.6, 3.6);
        fillStroke(cr, {0.8, 0.82, 0.86}, L(), 1.1);
        cairo_restore(cr);
    } else if (k == "producer" && !left) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, -0.35);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -3);
        cairo_line_to(cr, 12, -7);
        cairo_line_to(cr, 12, 7);
        cairo_line_to(cr, 0, 3);
        cairo_close_path(cr);
        fillStroke(cr, {1, 0.75, 0.3}, L(), 1.2);
        cairo_restore(cr);
    } else if (k == "fan") {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // The opposite signs make both sticks lean inwards, towards the head.
        cairo_rotate(cr, left ? 0.4 : -0.4);
        Color glow = left ? Color{0.5, 0.95, 1} : Color{1, 0.55, 0.85};
        roundedRect(cr, {-2.6, -20, 5.2, 16}, 2.5);
        setColor(cr, glow.withAlpha(0.35));
        cairo_set_line_width(cr, 5);
        // The wide translucent stroke goes on first as a halo, and its path is kept for the solid
        // stick painted over it. The grip comes last and covers the stick's lower end.
        cairo_stroke_preserve(cr);
        fillStroke(cr, glow, L(), 1.1);
        roundedRect(cr, {-2, -5, 4, 6}, 1);
        fillStroke(cr, {0.3, 0.3, 0.35}, L(), 1);
        cairo_restore(cr);
    }
}

} // namespace

// One unit is a hundredth of the box's width, and the height is measured in the same units, so the
// figure is not stretched. A 200 by 300 box gives unit 2, H = 150 and ground = 147. Heights are
// taken up from the ground and the upright head reaches 99.5 above it, so a box needs to be a
// little taller than wide. Its width must be above zero, and nothing here clips to the box.
void drawCharacter(cairo_t* cr, const Rect& box, const CharacterLook& look, CharacterFrame frame) {
    const double unit = box.w / 100;
    const double H = box.h / unit;
    cairo_save(cr);
    cairo_translate(cr, box.x, box.y);
    cairo_scale(cr, unit, unit);

    const double ground = H - 3;
    const bool walk2 = frame == CharacterFrame::Walk2;
    const bool attack = frame == CharacterFrame::Attack;
    const bool punched = frame == CharacterFrame::Punched;
    // Negative is upwards. Only the second walking frame bobs, which is why the attack and punched
    // poses below can leave it out.
    const double bob = walk2 ? -1.5 : 0;
    const double cx = 50;

    if (punched) {
        // Knocked sideways: the whole figure leans.
        cairo_translate(cr, cx, ground);
        // The turn is about the point on the ground under the figure, so the feet stay near their
        // place while the head centre, 78 units up, moves about 17 to the left. It applies to all
        // that follows, the shadow included.
        cairo_rotate(cr, -0.22);
        cairo_translate(cr, -cx, -ground);
    }

    CatLook cat = look.cat;
    // Only the head and face fields are filled in. The figure is passed to outlineHead and
    // paintHead, while torso, limbs and tail are kept as locals and painted here.
    Figure f;
    f.head = Oval{cx, ground - 78 + bob, 25, 21.5, punched ? 0.1 : 0};
    Oval torso{cx, ground - 40 + bob, 16.5, 19, 0};
    if (attack) {
        f.expression = "sharp";
        f.mouth = "grin";
    } else if (punched) {
        f.expression = "dizzy";
        f.mouth = "wavy";
        f.bump = true;
        f.stars = true;
        f.earDroop = 0.3;
    } else if (look.costume.rfind("reporter", 0) == 0 || look.costume.rfind("idol", 0) == 0) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that takes in both reporters and both idols. The producer and the fan keep the
        // default mouth.
        f.mouth = "grin";
    }

    // Legs: one planted, one lifted, swapping between the walking frames.
    double lift = walk2 ? 1 : -1;
    if (attack || punched) lift = 0;
    Capsule legL{cx - 7, ground - 26 + bob, cx - 9, ground - 4 + (lift > 0 ? -5 : 0), 11};
    Capsule legR{cx + 7, ground - 26 + bob, cx + 9, ground - 4 + (lift < 0 ? -5 : 0), 11};
    if (punched) {
        legL = {cx - 7, ground - 26, cx - 16, ground - 8, 11};
        legR = {cx + 7, ground - 26, cx + 15, ground - 4, 11};
    }
    // Arms: swinging against the legs, raised for the attack, flailing when punched.
    double swing = walk2 ? 5 : -5;
    Capsule armL{cx - 15, ground - 52 + bob, cx - 22, ground - 36 + bob + swing * 0.4, 8.5};
    Capsule armR{cx + 15, ground - 52 + bob, cx + 22, ground - 36 + bob - swing * 0.4, 8.5};
    if (attack) {
        armL = {cx - 15, ground - 52, cx - 27, ground - 68, 8.5};
        armR = {cx + 15, ground - 52, cx + 26, ground - 64, 8.5};
    } else if (punched) {
        armL = {cx - 15, ground - 52, cx - 30, ground - 58, 8.5};
        armR = {cx + 15, ground - 52, cx + 28, ground - 44, 8.5};
    }
    // The root lies inside the torso oval, which is painted later and hides where the tail begins.
    Tail tail{{cx + 10, ground - 30, cx + 30, ground - 26, cx + 36, ground - 50, cx + 30, ground - 62}, 7, false};

    // A soft shadow where the feet meet the floor.
    ellipse(cr, cx, ground - 1, 24, 4.5);
    setColor(cr, {0.29, 0.18, 0.14, 0.22});
    cairo_fill(cr);

    // The outline of the whole figure.
    cairo_new_path(cr);
    // Each silhouette is stroked 5.2 units wide before any part is filled. The parts then cover
    // the inner halves, which leaves a 2.6 unit line around the joined shape and no heavy lines
    // where limbs meet the torso. A new limb has to be added to this pass as well as painted
    // below.
    tailPath(cr, tail);
    strokeOnly(cr, L(), 2 * kOuter);
    for (const Capsule& c : {legL, legR, armL, armR}) {
        cairo_new_path(cr);
        capsulePath(cr, c);
        strokeOnly(cr, L(), 2 * kOuter);
    }
    outlineOval(cr, torso, false, 2 * kOuter);
    outlineHead(cr, f, cat, 2 * kOuter);

    // Painted after the outline but before tail and torso, so the sack hangs behind the body.
    if (attack) sack(cr, cx + 26, ground - 30);
    paintTailPart(cr, tail, cat);
    for (const Capsule& c : {legL, legR}) {
        // Socks change only the feet; the arms below take the fur colour whatever this setting is.
        clothCapsule(cr, c, look.cloth.shade(0.8), cat.socks ? cat.white : cat.fur, true);
    }
    // Torso in the costume's cloth.
    ellipse(cr, torso.cx, torso.cy, torso.rx, torso.ry);
    strokeOnly(cr, L(), 2 * kInner);
    ellipse(cr, torso.cx, torso.cy, torso.rx, torso.ry);
    setColor(cr, look.cloth);
    // The oval is preserved here because the clip two steps below uses it as its path.
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // The chest patch reaches about 21 units above the torso's centre, past the oval's 19, and
    // relies on the clip to be cut at the neckline.
    ellipse(cr, torso.cx, torso.cy - torso.ry * 0.75, torso.rx * 0.45, torso.ry * 0.35);
    setColor(cr, cat.belly ? cat.white : cat.fur);
    cairo_fill(cr);
    costumeBody(cr, look, torso);
    // This lifts the torso clip. The arms, props and head that follow reach outside the oval and
    // would otherwise be cut off.
    cairo_restore(cr);
    for (const Capsule& c : {armL, armR}) clothCapsule(cr, c, look.cloth, cat.fur, true);
    if (attack) {
        // Claws out.
        for (const Capsule& c : {armL, armR})
            for (int k = -1; k <= 1; ++k) {
                cairo_new_path(cr);
                // The bases are 2.4 apart and the tips 3.2, so the three claws spread. They start
                // within the paw, whose half height is 4.25, and end 8 above its centre.
                cairo_move_to(cr, c.x2 + k * 2.4, c.y2 - 3);
                cairo_line_to(cr, c.x2 + k * 3.2, c.y2 - 8);
                cairo_line_to(cr, c.x2 + k * 2.4 + 1.4, c.y2 - 3.5);
                cairo_close_path(cr);
                fillStroke(cr, {1, 1, 1}, L(), 0.8);
            }
    } else {
        // Props follow the swung or flung arm ends and are painted over the paws. The attack frame
        // skips them, leaving the paws free for the claws.
        handProp(cr, look, armL.x2, armL.y2, true);
        handProp(cr, look, armR.x2, armR.y2, false);
    }
    // The head is painted after the torso and arms so that it covers the neck, where it overlaps
    // the torso by 2.5 units.
    paintHead(cr, f, cat);
    costumeHead(cr, look, f.head);
    cairo_restore(cr);
}

} // namespace tools::assetgen
