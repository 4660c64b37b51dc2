// Pictures the stand-in server hands out (the review picture, promoted-app icons): drawn by code
// on the spot, our own, and encoded as real JPEG or PNG bytes.
#pragma once

#include <string>

namespace gameserver {

enum class PictureFormat { Jpeg, Png };

// A picture of width x height pixels; `seed` picks its colours, so each name gets its own look.
// Empty when encoding fails.
std::string drawPicture(int width, int height, unsigned seed, PictureFormat format);

} // namespace gameserver
