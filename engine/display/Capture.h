// Pictures of display objects: one object (a group with everything in it) drawn alone, as it
// shows on screen, at one pixel per content unit, onto a surface the size of its bounds; and
// that picture saved as a JPEG file through the folder door of engine/Files.h (inside its
// folder only, written whole). Draws into a render target; the screen is untouched.
#pragma once

#include "engine/display/DisplayObject.h"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Display;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct CaptureDef {
    Color background{0, 0, 0, 0}; // under the object (a JPEG has no transparency: opaque there)
    int maxPixels = 4096;         // of either side; a larger object is refused
};

// The object drawn alone (ARGB8888), or nullptr when it is removed, empty, too large or the
// renderer can't draw into a texture.
SurfacePtr capture(Display& display, DisplayObject& object, const CaptureDef& def = {});

struct JpegDef {
    int quality = 90;               // 1 to 100
    Color background{0, 0, 0, 255}; // where the object is transparent
};

// Saves the object as a JPEG at relative inside root; false (with nothing written) when the
// object can't be drawn, the path leaves the folder or the file can't be written.
bool saveJpeg(Display& display, DisplayObject& object, const std::filesystem::path& root, const std::string& relative,
              const JpegDef& def = {});

} // namespace engine
