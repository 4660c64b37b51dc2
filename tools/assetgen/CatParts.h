// The pieces every cat-like figure is made of: ovals, leg capsules, a curved tail, ears, the
// face and the head accessories, each outlined and filled with a look's fur and pattern.
// Shared by the cats and the upright characters; coordinates are the 100-unit figure box.
#pragma once

#include "CatPainter.h"

#include <optional>
#include <string>
#include <vector>

namespace tools::assetgen::catparts {

constexpr double kOuter = 2.6; // outline of the whole figure, in figure units
constexpr double kInner = 1.5; // outline of each part

struct Oval {
    double cx = 50, cy = 50, rx = 10, ry = 10, rot = 0;
};
struct Capsule {
    double x1, y1, x2, y2, w;
};
struct Tail {
    double p[8]; // cubic Bezier from the root to the tip
    double w;
    bool bristle;
};

struct Figure {
    std::optional<Tail> tail;
    std::vector<Capsule> farLegs, nearLegs;
    std::vector<Oval> feet;
    std::optional<Oval> body;
    bool bodyBumps = false;
    Oval head;
    double earSpread = 0, earDroop = 0;
    std::string expression; // empty: the look's own eyes
    std::string mouth = "w";
    bool shock = false, bump = false, stars = false, headOnly = false;
    struct {
        double u, v, rx, ry;
    } bellyAt{0, 0.4, 0.6, 0.6};
};

void paintFigure(cairo_t* cr, const Figure& f, const CatLook& look);

// Pieces for figures assembled elsewhere.
void outlineOval(cairo_t* cr, const Oval& o, bool bumps, double width);
void paintOvalPart(cairo_t* cr, const Oval& o, const CatLook& look, const std::string& role, bool bumps);
void paintCapsulePart(cairo_t* cr, const Capsule& c, const CatLook& look, double shade);
void capsulePath(cairo_t* cr, const Capsule& c);
void paintTailPart(cairo_t* cr, const Tail& t, const CatLook& look);
void tailPath(cairo_t* cr, const Tail& t);
// Ears, head, face and head accessories; the head is the figure's head oval.
void outlineHead(cairo_t* cr, const Figure& f, const CatLook& look, double width);
void paintHead(cairo_t* cr, const Figure& f, const CatLook& look);
void sparkle(cairo_t* cr, double x, double y, double r, const Color& c);
Color innerLine(const CatLook& look);

} // namespace tools::assetgen::catparts
