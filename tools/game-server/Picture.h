// Pictures the stand-in server hands out (the review picture, promoted-app icons): drawn by code
// on the spot, our own, and encoded as real JPEG or PNG bytes.
#pragma once

#include <SDL_rect.h>

#include <string>

namespace gameserver {

enum class PictureFormat { Jpeg, Png };

// The review prompt's picture ("images/review.jpg"), shown at its size centred on a 640-wide
// screen: the prompt lays an invisible review area 540 by 120 over it, centred, its centre 110
// above the picture's bottom edge; the picture's button is drawn just there.
inline constexpr int kReviewWidth = 600, kReviewHeight = 500;
inline constexpr SDL_Rect kReviewButton{(kReviewWidth - 540) / 2, kReviewHeight - 110 - 60, 540, 120};

// An invitation to review the game for a fever bell, with its button; JPEG bytes, empty when
// encoding fails.
std::string drawReviewInvitation();

// A picture of width x height pixels; `seed` picks its colours, so each name gets its own look.
// Empty when encoding fails.
std::string drawPicture(int width, int height, unsigned seed, PictureFormat format);

} // namespace gameserver
