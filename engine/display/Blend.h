// The software renderer's most common draw, done faster: a picture with its own alpha blended
// pixel for pixel (no scaling, mirroring or modulation) onto the surface the renderer draws
// into, both ARGB8888, with the very arithmetic SDL's own blitter uses, eight pixels at a time
// where the processor can. On x86-64 SDL blends each channel as (s * a >> 8) + (d * (255 - a) >> 8)
// (the alpha channel with s = 255), keeps the pixel at a = 0 and takes the source at a = 255;
// sdlBlendsSo() checks that against SDL itself once, and nothing is drawn here where it differs.
#pragma once

#include <SDL.h>

namespace engine {

// Whether this SDL blends as blendOnto does (asked of SDL once, then remembered).
bool sdlBlendsSo();

// Blends the part from of a picture (ARGB8888 pixels, pitch bytes a row; from lies inside it)
// onto to (ARGB8888) with its corner at x, y, clipped to clip and to the surface.
void blendOnto(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y,
               const SDL_Rect& clip);
// The same part copied as it is, placed and clipped alike: what SDL paints for a picture drawn
// without blending (an opaque one). SDL's own copy moves eight bytes a step on this machine.
void copyOnto(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y, const SDL_Rect& clip);

// The same part faded to alpha / 255 as it is blended: exactly what its faded copy (fadeRow)
// blended by blendOnto paints, without making the copy.
void blendFadedOnto(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y,
                    const SDL_Rect& clip, Uint8 alpha);

// One row: n pixels of src over dst.
void blendRow(const Uint32* src, Uint32* dst, int n);
// One row faded: each pixel's alpha a becomes a * alpha / 255 rounded down, as the software
// renderer modulates it; the colour stays.
void fadeRow(const Uint32* src, Uint32* dst, int n, Uint8 alpha);

// One row scaled nearest-neighbour: dst[i] = src[cols[i]] for i < n, cols never decreasing and
// each below srcW (the source row's length). The window's present, where the frame is shown
// larger or smaller than it is drawn.
void scaleRow(const Uint32* src, int srcW, const int* cols, Uint32* dst, int n);

} // namespace engine
