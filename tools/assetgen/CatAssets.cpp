// Manifest kinds that are cats: one cat in a pose ("cat"), a group of cats ("catGroup", the
// trio's icon), the locked cat's silhouette ("catLocked") and the upright visitors ("character").
// Reads the looks named by the entry; draws into the whole picture.
#include "CatPainter.h"
#include "Painters.h"

namespace tools::assetgen {

namespace {

Rect inner(const PaintContext& c, double margin) {
    return {c.w() * margin, c.h() * margin, c.w() * (1 - 2 * margin), c.h() * (1 - 2 * margin)};
}

} // namespace

void paintCat(const PaintContext& c) {
    const auto& e = c.e();
    std::string lookName = e.at("look");
    CatLook look = CatLook::of(lookOf(c.root, "cats", lookName), lookName);
    drawCat(c.cr, inner(c, e.value("margin", 0.03)), look, catPoseOf(e.value("pose", "normal")),
            e.value("mirror", false));
}

void paintCatGroup(const PaintContext& c) {
    // Members are listed back to front: {look, pose, x, y, size} in fractions of the picture.
    for (const auto& m : c.e().at("members")) {
        std::string lookName = m.at("look");
        CatLook look = CatLook::of(lookOf(c.root, "cats", lookName), lookName);
        double s = m.value("size", 0.6) * c.w();
        Rect box{m.value("x", 0.5) * c.w() - s / 2, m.value("y", 0.9) * c.h() - s, s, s};
        drawCat(c.cr, box, look, catPoseOf(m.value("pose", "sit")), m.value("mirror", false));
    }
}

void paintCatLocked(const PaintContext& c) {
    CatLook look;
    look.silhouette = true;
    Rect box = inner(c, 0.03);
    drawCat(c.cr, box, look, CatPose::Sit);
    // A question mark on the head and a padlock on the body.
    TextStyle q;
    q.size = c.w() * 0.2;
    q.color = {1, 1, 1, 0.95};
    q.outline = palette::line;
    q.outlineWidth = c.w() * 0.012;
    drawText(c.cr, c.fonts, "？", c.w() * 0.5, c.h() * 0.47, q);
    double lw = c.w() * 0.2, lx = c.w() * 0.5 - lw / 2, ly = c.h() * 0.62;
    cairo_new_path(c.cr);
    cairo_arc(c.cr, c.w() * 0.5, ly, lw * 0.32, M_PI, 2 * M_PI);
    strokeOnly(c.cr, palette::line, c.w() * 0.045);
    cairo_new_path(c.cr);
    cairo_arc(c.cr, c.w() * 0.5, ly, lw * 0.32, M_PI, 2 * M_PI);
    strokeOnly(c.cr, {0.85, 0.85, 0.88}, c.w() * 0.022);
    roundedRect(c.cr, {lx, ly, lw, lw * 0.78}, lw * 0.14);
    fillStroke(c.cr, palette::gold, palette::line, c.w() * 0.012);
    ellipse(c.cr, c.w() * 0.5, ly + lw * 0.33, lw * 0.09, lw * 0.09);
    setColor(c.cr, palette::line);
    cairo_fill(c.cr);
}

void paintCharacter(const PaintContext& c) {
    const auto& e = c.e();
    std::string lookName = e.at("look");
    CharacterLook look = CharacterLook::of(lookOf(c.root, "characters", lookName), lookName);
    drawCharacter(c.cr, {0, 0, c.w(), c.h()}, look, characterFrameOf(e.value("frame", "walk1")));
}

} // namespace tools::assetgen
