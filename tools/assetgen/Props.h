// Objects of the game drawn by code into any box: the tapping tools (a claw in six tiers),
// the production books, cat teasers and their cases, the fever bell, coins and treats, the
// punch, and small icons for buttons and tabs. Parameters come from manifest lines or layers.
#pragma once

#include "Canvas.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tools::assetgen {

// params: {"prop": "tool"|"toolIcon"|"book"|"teaser"|"case"|"bell"|"coin"|"punch"|"catCoin", ...}
void drawProp(cairo_t* cr, const Rect& box, const nlohmann::json& params, const Fonts& fonts);

// Flat icons in one colour with an outline: house, cat, bag, chart, star, play, share, dice,
// heart, paw, lock, bubble, bird, clock, check, gift, megaphone, film, question.
void drawIcon(cairo_t* cr, const std::string& name, const Rect& box, const Color& fill, const Color& line);

// Tier colours of the tools (1-6), shared by the store's pictures.
Color tierColor(int tier);

} // namespace tools::assetgen
