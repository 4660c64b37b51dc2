// Fonts: finds the Japanese font through fontconfig once, opens it per size and weight on
// demand, lays texts out (line breaks that suit Japanese) and rasterises them white.
// Owns every TTF_Font it opened; saves nothing; knows nothing of display objects.
#pragma once

#include "engine/display/Text.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

struct TextLayout {
    std::vector<TextLine> lines;
    double width = 0;    // widest line
    double height = 0;   // lines x line skip
    double lineSkip = 0;
};

class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The default font's file ("" when fontconfig found none: texts then measure 0 and draw nothing).
    const std::string& defaultPath() const { return defaultPath_; }
    // nullptr when no font could be opened.
    TTF_Font* get(const std::string& family, double size, bool bold);
    // Lines of text; wrapWidth <= 0 breaks only at "\n".
    void layout(const TextDef& def, TextLayout& out);
    // The laid-out lines, white on transparent, boxWidth wide (0: the widest line);
    // nullptr for an empty text. The caller frees the surface.
    SDL_Surface* render(const TextDef& def, const TextLayout& layout, double boxWidth);
    size_t openCount() const { return open_.size(); }
    // Closes every font (the engine is going away).
    void close();

private:
    std::string pathOf(const std::string& family);
    std::string defaultPath_;
    std::map<std::string, std::string> familyPaths_;
    std::map<std::tuple<std::string, int, bool>, TTF_Font*> open_;
    bool ttfInit_ = false;
};

} // namespace engine
