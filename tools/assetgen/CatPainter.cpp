// Cats drawn by code: each pose is a set of parts (tail, legs, body, ears, head) in a 100-unit
// box, outlined, filled with the look's fur and pattern, then the face and the accessories.
// Reads looks from the manifest; writes nothing; the upright characters live in CharacterPainter.
#include "CatPainter.h"

#include "CatParts.h"

#include <cmath>
#include <stdexcept>

namespace tools::assetgen {

namespace {

Color col(const nlohmann::json& j, const char* key, const Color& fallback) { return colorOf(j, key, fallback); }

} // namespace

// Keys missing from the manifest entry keep the defaults of CatLook, so an entry lists only what
// differs.
CatLook CatLook::of(const nlohmann::json& j, const std::string& name) {
    CatLook l;
    l.fur = col(j, "fur", l.fur);
    // Must follow the reading of fur, because the default is that colour at three quarters
    // brightness: a channel of 0.8 gives 0.6.
    l.fur2 = col(j, "fur2", l.fur.shade(0.75));
    l.fur3 = col(j, "fur3", l.fur3);
    l.white = col(j, "white", l.white);
    l.innerEar = col(j, "innerEar", l.innerEar);
    l.nose = col(j, "nose", l.nose);
    l.eye = col(j, "eye", l.eye);
    l.acc = col(j, "acc", l.acc);
    l.acc2 = col(j, "acc2", l.acc2);
    // "rainbow" is tested before the value is read as a colour, since Color::hex would throw on
    // it.
    if (j.contains("tailTip") && j["tailTip"] == "rainbow") l.rainbowTip = true;
    else l.tailTip = col(j, "tailTip", l.tailTip);
    l.pattern = j.value("pattern", l.pattern);
    l.eyes = j.value("eyes", l.eyes);
    l.ears = j.value("ears", l.ears);
    l.belly = j.value("belly", l.belly);
    l.muzzle = j.value("muzzle", l.muzzle);
    l.socks = j.value("socks", l.socks);
    l.fluffy = j.value("fluffy", l.fluffy);
    l.blush = j.value("blush", l.blush);
    l.bodyScale = j.value("bodyScale", l.bodyScale);
    l.silhouette = j.value("silhouette", false);
    if (j.contains("accessories"))
        for (const auto& a : j["accessories"]) l.accessories.push_back(a.get<std::string>());
    // The seed depends on the name alone, so editing a look's colours leaves it unchanged, while
    // renaming the look changes it.
    l.seed = hashText(name);
    return l;
}

// Names must match exactly; an unknown one throws instead of falling back to a default pose.
CatPose catPoseOf(const std::string& name) {
    if (name == "normal") return CatPose::Normal;
    if (name == "move") return CatPose::Move;
    if (name == "surprised") return CatPose::Surprised;
    if (name == "hit") return CatPose::Hit;
    if (name == "sit") return CatPose::Sit;
    throw std::runtime_error("unknown cat pose " + name);
}

namespace {

using namespace catparts;

// The parts of each pose, back to front, in a 100-unit box with the ground near y 92.
Figure figureOf(CatPose pose, const CatLook& look) {
    Figure f;
    // Scales only the two radii of the body. Legs, head and tail keep their places, so a large
    // value lets the body cover more of them.
    const double bs = look.bodyScale;
    switch (pose) {
    case CatPose::Normal: {
        f.tail = Tail{{30, 62, 15, 61, 8, 40, 19, 25}, 7.5, false};
        f.farLegs = {Capsule{37, 67, 35, 87, 9.5}, Capsule{63, 67, 64, 87, 9.5}};
        f.body = Oval{47, 65, 23 * bs, 15 * bs, 0};
        f.nearLegs = {Capsule{43, 70, 42, 90, 10.5}, Capsule{69, 70, 70, 90, 10.5}};
        f.head = Oval{64, 40, 24, 20.5, -0.04};
        f.bellyAt = {0.42, 0.5, 0.5, 0.55};
        break;
    }
    case CatPose::Move: {
        f.tail = Tail{{53, 74, 58, 90, 70, 94, 75, 82}, 6.5, false};
        f.farLegs = {Capsule{44, 72, 42, 92, 10}, Capsule{56, 72, 58, 92, 10}};
        f.body = Oval{50, 62, 15 * bs, 19 * bs, 0};
        f.nearLegs = {Capsule{41, 56, 37, 79, 9}, Capsule{59, 56, 63, 79, 9}};
        f.head = Oval{50, 31, 23, 19.5, 0};
        f.expression = "happy";
        f.mouth = "open";
        f.bellyAt = {0, 0.35, 0.6, 0.65};
        break;
    }
    case CatPose::Surprised: {
        f.tail = Tail{{60, 62, 75, 55, 80, 32, 77, 12}, 8, true};
        f.farLegs = {Capsule{41, 64, 27, 82, 9.5}, Capsule{59, 64, 73, 82, 9.5}};
        f.body = Oval{50, 60, 20 * bs, 16 * bs, 0};
        f.bodyBumps = true;
        f.nearLegs = {Capsule{45, 68, 40, 88, 10}, Capsule{55, 68, 60, 88, 10}};
        f.head = Oval{50, 35, 23, 19.5, 0};
        f.earSpread = 0.18;
        f.expression = "wide";
        f.mouth = "oh";
        f.shock = true;
        f.bellyAt = {0, 0.35, 0.55, 0.6};
        break;
    }
    // Hit shares the sitting figure and differs in the last value of the head's Oval and in the
    // extras set under the condition below. A change to the shared parts therefore moves both
    // poses.
    case CatPose::Hit:
    case CatPose::Sit: {
        f.tail = Tail{{64, 82, 84, 90, 92, 74, 82, 64}, 7, false};
        f.feet = {Oval{31, 88, 9, 5.5, 0}, Oval{69, 88, 9, 5.5, 0}};
        f.body = Oval{50, 68, 22 * bs, 19 * bs, 0};
        f.nearLegs = {Capsule{43, 72, 42, 89, 9.5}, Capsule{57, 72, 58, 89, 9.5}};
        f.head = Oval{50, 40, 23.5, 20, pose == CatPose::Hit ? 0.12 : 0};
        f.bellyAt = {0, 0.3, 0.55, 0.65};
        if (pose == CatPose::Hit) {
            f.expression = "dizzy";
            f.mouth = "wavy";
            f.earDroop = 0.3;
            f.bump = true;
            f.stars = true;
        }
        break;
    }
    }
    // Comes after the switch so that it overrides the expression a pose has chosen; set earlier,
    // it would be overwritten by Move, Surprised or Hit.
    if (look.silhouette) f.expression = "none";
    return f;
}

} // namespace

void drawCat(cairo_t* cr, const Rect& box, const CatLook& look, CatPose pose, bool mirror) {
    // The figure keeps its proportions by using the largest square that fits, centred across the
    // box and resting on its bottom edge. A box 200 wide and 120 high gives a side of 120, a left
    // offset of 40 and 1.2 pixels per unit.
    double side = std::min(box.w, box.h);
    cairo_save(cr);
    cairo_translate(cr, box.cx() - side / 2, box.y + box.h - side);
    cairo_scale(cr, side / 100, side / 100);
    if (mirror) {
        // Flips inside the 100-unit box: x becomes 100 - x, so a head centred at 64 moves to 36.
        // The shift must come before the negative scale, or the cat would land to the left of the
        // box.
        cairo_translate(cr, 100, 0);
        cairo_scale(cr, -1, 1);
    }
    Figure f = figureOf(pose, look);
    paintFigure(cr, f, look);
    cairo_restore(cr);
}

// Uses the same 100-unit square as drawCat, but centred vertically as well, since a head has no
// ground to stand on.
void drawCatHead(cairo_t* cr, const Rect& box, const CatLook& look, const std::string& expression) {
    double side = std::min(box.w, box.h);
    cairo_save(cr);
    cairo_translate(cr, box.cx() - side / 2, box.cy() - side / 2);
    cairo_scale(cr, side / 100, side / 100);
    Figure f;
    f.head = Oval{50, 56, 40, 34, 0};
    f.headOnly = true;
    // An empty name keeps the default expression of Figure.
    if (!expression.empty()) f.expression = expression;
    // Pairs the happy face with an open mouth, as the Move pose does; other expressions leave the
    // mouth at its default.
    if (expression == "happy") f.mouth = "open";
    paintFigure(cr, f, look);
    cairo_restore(cr);
}

} // namespace tools::assetgen
