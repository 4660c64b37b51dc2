// A text label, one line or wrapped in a box, in the Japanese font found at start.
// The string is laid out when it or its style changes and rasterised (white, tinted by its
// colour at draw time) only then; a steady text costs one texture copy a frame.
#pragma once

#include "engine/display/DisplayObject.h"

#include <vector>

struct SDL_Texture;

namespace engine {

enum class TextAlign { Left, Center, Right };

struct TextDef {
    std::string text{};
    double left = 0, top = 0;     // top-left corner of the text's box
    double width = 0, height = 0; // wrapping box; width 0: one line (breaks only at "\n"),
                                  // height 0: as tall as the lines
    double size = 24;             // font size, content units
    Color color{255, 255, 255, 255};
    TextAlign align = TextAlign::Left; // of the lines inside the box
    bool bold = false;
    std::string font{}; // a font family for fontconfig; empty: the Japanese default
};

struct TextSize {
    double width = 0, height = 0;
};

// One laid-out line: a byte range of the text and its width in content units.
struct TextLine {
    size_t start = 0, length = 0;
    double width = 0;
};

class Text : public DisplayObject {
public:
    ~Text() override;
    const std::string& text() const { return def_.text; }
    void setText(const std::string& text);
    Color color() const { return def_.color; }
    void setFillColor(Color c) override; // the text's colour
    double fontSize() const { return def_.size; }
    void setFontSize(double size);
    void setAlign(TextAlign align);
    const TextDef& def() const { return def_; }
    // Lines as laid out (for tests and truncation).
    const std::vector<TextLine>& lines() const;

    double width() const override;
    double height() const override;
    void draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) override;

private:
    friend class Group;
    void layout() const;
    void dropTexture();

    TextDef def_;
    mutable bool laidOut_ = false;
    mutable std::vector<TextLine> lines_;
    mutable double textWidth_ = 0, textHeight_ = 0, lineSkip_ = 0;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    bool textureStale_ = true;
};

} // namespace engine
