// Drawing helpers over Cairo: colours, outlined shapes, Japanese text in the game's font, and
// PNG/JPEG encoding of finished surfaces. Owns the one font face; knows nothing of the manifest
// beyond reading colours; every painter draws through these.
#pragma once

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tools::assetgen {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    static Color hex(const std::string& text); // "#rrggbb" or "#rrggbbaa"; throws on anything else
    Color shade(double f) const { return {clamp(r * f), clamp(g * f), clamp(b * f), a}; }
    Color mix(const Color& o, double t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    Color lighten(double t) const { return mix({1, 1, 1, a}, t); }
    static double clamp(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
};

// A colour from a manifest value ("#hex" or a palette name), or the fallback when absent.
Color colorOf(const nlohmann::json& entry, const char* key, const Color& fallback);

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    Rect inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    static Rect of(const nlohmann::json& v); // [x, y, w, h]
};

// Deterministic random numbers (the same manifest always draws the same pictures).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t s_;
};

uint64_t hashText(const std::string& text);

namespace palette {
const Color line{0.29, 0.18, 0.14}; // warm dark brown of every outline
const Color cream{1.0, 0.965, 0.89};
const Color paper{1.0, 0.985, 0.95};
const Color pink{1.0, 0.56, 0.64};
const Color deepPink{0.91, 0.33, 0.47};
const Color peach{1.0, 0.76, 0.58};
const Color mint{0.56, 0.85, 0.71};
const Color sky{0.62, 0.85, 0.95};
const Color yellow{1.0, 0.85, 0.33};
const Color gold{0.98, 0.75, 0.2};
const Color wood{0.80, 0.56, 0.35};
const Color darkWood{0.55, 0.35, 0.22};
const Color lineGreen{0.02, 0.78, 0.33};
const Color twitterBlue{0.11, 0.63, 0.95};
const Color white{1, 1, 1};
const Color shadow{0.29, 0.18, 0.14, 0.25};
} // namespace palette

// Path builders (they only build the path; the caller fills or strokes).
void roundedRect(cairo_t* cr, const Rect& r, double radius);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn = 0);
void heart(cairo_t* cr, double cx, double cy, double size);

void setColor(cairo_t* cr, const Color& c);
// Fill the current path, then outline it (width 0: no outline); the path is consumed.
void fillStroke(cairo_t* cr, const Color& fill, const Color& line, double width);
void strokeOnly(cairo_t* cr, const Color& line, double width);
// A soft drop shadow under a rounded rectangle.
void dropShadow(cairo_t* cr, const Rect& r, double radius, double dy, double alpha = 0.22);

// Text in the game's font. Bold is drawn by stroking the glyphs in their own colour.
struct TextStyle {
    double size = 28;
    Color color = palette::line;
    Color outline{0, 0, 0, 0}; // alpha 0: none
    double outlineWidth = 0;   // pixels around the glyphs
    bool bold = true;
    int align = 0;            // -1 left, 0 centre, 1 right
    double lineHeight = 1.25; // of size
    bool shadow = false;      // a soft dark copy 0.06 * size below
};

class Fonts {
public:
    Fonts(); // finds the font through fontconfig; throws when none covers Japanese
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    cairo_font_face_t* face() const { return face_; }
    const std::string& file() const { return file_; }

private:
    cairo_font_face_t* face_ = nullptr;
    std::string file_;
};

double textWidth(cairo_t* cr, const Fonts& fonts, const std::string& text, double size);
// One line with its baseline at y; x is the left, centre or right end by align.
void drawText(cairo_t* cr, const Fonts& fonts, const std::string& text, double x, double y, const TextStyle& style);
// Wrapped to the box (Japanese breaks anywhere, "\n" forces a break), shrunk until it fits,
// centred vertically; returns the size used.
double drawTextBox(cairo_t* cr, const Fonts& fonts, const std::string& text, const Rect& box, TextStyle style);

// Encoders: write to a temporary name beside the target, then rename into place.
void writePng(cairo_surface_t* surface, const std::string& path);
void writeJpeg(cairo_surface_t* surface, const std::string& path, int quality, const Color& background);
// The encoded bytes of a surface, as writePng and writeJpeg would store them (the sheet and
// tests use them).
std::vector<unsigned char> encodePng(cairo_surface_t* surface);
std::vector<unsigned char> encodeJpeg(cairo_surface_t* surface, int quality, const Color& background);

} // namespace tools::assetgen
