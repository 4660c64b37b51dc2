// Fonts: finds the Japanese font through fontconfig once, opens it per size and weight on
// demand (a bounded set, the least recently used closed first), lays texts out with the Unicode
// line-breaking rules and rasterises them white. A character the font lacks is drawn from the
// first installed font that has it, and dropped when none has. Saves nothing; knows nothing of
// display objects: a text keeps byte ranges and widths, never a font, so closing one is safe.
#pragma once

#include "engine/display/Text.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;
typedef struct _FcFontSet FcFontSet;
struct SDL_Surface;

namespace engine {

struct TextLayout {
    std::vector<TextLine> lines;
    double width = 0;  // widest line
    double height = 0; // lines x line skip
    double lineSkip = 0;
};

class Fonts {
public:
    // Faces kept open at once: a screen uses a handful of sizes, and each face holds a
    // descriptor and its glyph cache.
    static constexpr size_t kMaxOpen = 32;
    // Sizes asked for are brought into this range of pixels (a server may ask for any number).
    static constexpr int kMinPx = 1, kMaxPx = 256;

    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The default font's file ("" when fontconfig found none: texts then measure 0 and draw nothing).
    const std::string& defaultPath() const { return defaultPath_; }
    // nullptr when no font could be opened. Valid until the next call into Fonts.
    TTF_Font* get(const std::string& family, double size, bool bold);
    // The pixel size a text of this size is drawn at.
    static int pixelSize(double size);
    // Lines of text; wrapWidth <= 0 breaks only at "\n".
    void layout(const TextDef& def, TextLayout& out);
    // The laid-out lines, white on transparent, boxWidth wide (0: the widest line);
    // nullptr for an empty text. The caller frees the surface.
    SDL_Surface* render(const TextDef& def, const TextLayout& layout, double boxWidth);
    size_t openCount() const { return faces_.size(); }
    // Closes every font (the engine is going away).
    void close();

private:
    struct Face {
        std::string path;
        int px = 0;
        bool bold = false;
        TTF_Font* font = nullptr;
        uint64_t used = 0; // when last asked for
        uint64_t pass = 0; // the layout or render that last asked for it
    };
    // A stretch of a line drawn in one font: bytes [start, start + length) of the text.
    struct Run {
        TTF_Font* font;
        size_t start, length;
    };
    std::string pathOf(const std::string& family);
    TTF_Font* face(const std::string& path, int px, bool bold);
    TTF_Font* fallback(uint32_t codePoint, int px, bool bold);
    // The runs of bytes [start, end) of s, primary first; characters no font has are left out.
    void runsOf(const std::string& s, size_t start, size_t end, TTF_Font* primary, int px, bool bold);
    double measure(const std::string& s, size_t start, size_t end, TTF_Font* primary, int px, bool bold);
    // Breaks one paragraph [start, end) of s into lines no wider than wrap.
    void wrapParagraph(const std::string& s, size_t start, size_t end, int wrap, TTF_Font* font, int px, bool bold,
                       TextLayout& out);

    std::string defaultPath_;
    std::map<std::string, std::string> familyPaths_;
    std::vector<Face> faces_;
    uint64_t clock_ = 0, pass_ = 0;
    FcFontSet* fallbacks_ = nullptr; // every installed font, best for Japanese first
    bool fallbacksLoaded_ = false;
    std::unordered_map<uint32_t, int> fallbackOf_; // code point -> index in fallbacks_, -1: none
    std::vector<Run> runs_;
    std::vector<char> breaks_;
    std::string piece_;
    bool ttfInit_ = false;
};

} // namespace engine
