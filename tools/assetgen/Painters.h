// Painters by kind: each draws one manifest image onto a surface of the entry's size.
// The table maps a kind ("cat", "panel", "glyph", ...) to its painter; a painter reads only its
// entry, the manifest's looks and the font, and never writes files.
#pragma once

#include "Canvas.h"
#include "manifest.h"

#include <nlohmann/json.hpp>

namespace tools::assetgen {

struct PaintContext {
    cairo_t* cr;
    const Asset& asset;
    const nlohmann::json& root; // the whole manifest (looks, palette)
    const Fonts& fonts;
    int depth = 0; // pictures drawn inside pictures
    double w() const { return asset.width; }
    double h() const { return asset.height; }
    const nlohmann::json& e() const { return asset.entry; }
};

using Painter = void (*)(const PaintContext&);

// Throws std::runtime_error for a kind without a painter.
void paintImage(const PaintContext& ctx);
bool hasPainter(const std::string& kind);

// Painters, one family per file.
void paintCat(const PaintContext&); // CatAssets.cpp: "cat", "catGroup", "catLocked"
void paintCatGroup(const PaintContext&);
void paintCatLocked(const PaintContext&);
void paintCharacter(const PaintContext&); // "character"
void paintProp(const PaintContext&); // Props.cpp: "tool", "toolIcon", "item", "teaser", "case", "bell", "coin", "punch"
void paintBadge(const PaintContext&); // Badges.cpp: "badge", "lockBadge", "filter", "closeButton", "arrow", "mark"
void paintGlyph(const PaintContext&); // Glyphs.cpp: "glyph"
void paintScene(const PaintContext&); // Scenes.cpp: "scene"
void paintPanel(const PaintContext&); // Panels.cpp: "panel" (a stack of layers)

// Looks by name from the manifest ("looks": {"cats": {...}, "characters": {...}}).
const nlohmann::json& lookOf(const nlohmann::json& root, const std::string& group, const std::string& name);

} // namespace tools::assetgen
