// Background pieces shared by the scene pictures and the panels: the header band that sits
// behind the score on every screen, and the veranda floor.
#pragma once

#include "Canvas.h"

namespace tools::assetgen {

void drawHeaderBand(cairo_t* cr, double width, double height, const Fonts& fonts);
// phase 0 or 1: the two pictures of the veranda differ only in the light on the boards.
void drawVeranda(cairo_t* cr, double width, double top, double height, int phase);

} // namespace tools::assetgen
