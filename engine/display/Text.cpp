// Texts lay out lazily (first measure or draw after a change) and rasterise at draw time
// only when the string, size, weight, alignment or box changed; a colour change only tints.
#include "engine/display/Text.h"

#include "engine/display/Renderer.h"
#include "engine/display/Resources.h"

#include <SDL.h>

namespace engine {

Text::~Text() { dropTexture(); }

void Text::dropTexture() {
    // With the engine gone the renderer took its textures along.
    if (texture_ && res_ && res_->alive) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void Text::setText(const std::string& text) {
    if (text == def_.text) return;
    def_.text = text;
    laidOut_ = false;
    textureStale_ = true;
    invalidate();
}

void Text::setFillColor(Color c) {
    if (def_.color == c) return;
    def_.color = c;
    invalidate();
}

void Text::setFontSize(double size) {
    if (size == def_.size) return;
    def_.size = size;
    laidOut_ = false;
    textureStale_ = true;
    invalidate();
}

void Text::setAlign(TextAlign align) {
    if (align == def_.align) return;
    def_.align = align;
    textureStale_ = true;
    invalidate();
}

void Text::layout() const {
    if (laidOut_) return;
    laidOut_ = true;
    lines_.clear();
    textWidth_ = textHeight_ = lineSkip_ = 0;
    if (!res_ || !res_->alive) return;
    TextLayout l;
    l.lines.swap(lines_);
    res_->fonts.layout(def_, l);
    lines_.swap(l.lines);
    textWidth_ = l.width;
    textHeight_ = l.height;
    lineSkip_ = l.lineSkip;
}

const std::vector<TextLine>& Text::lines() const {
    layout();
    return lines_;
}

double Text::width() const {
    if (def_.width > 0) return def_.width;
    layout();
    return textWidth_;
}

double Text::height() const {
    if (def_.height > 0) return def_.height;
    layout();
    return textHeight_;
}

void Text::draw(Renderer& renderer, const Transform& parentWorld, double parentAlpha) {
    markDrawn();
    if (!drawable(parentAlpha) || !res_ || !res_->alive) return;
    layout();
    if (textureStale_) {
        dropTexture();
        textureStale_ = false;
        TextLayout l;
        l.lines = lines_;
        l.width = textWidth_;
        l.height = textHeight_;
        l.lineSkip = lineSkip_;
        if (SDL_Surface* s = res_->fonts.render(def_, l, def_.width)) {
            texture_ = SDL_CreateTextureFromSurface(renderer.sdl(), s);
            texW_ = s->w;
            texH_ = s->h;
            SDL_FreeSurface(s);
        }
    }
    if (!texture_) return;
    const Transform world = parentWorld * localTransform();
    // A box shorter than the text shows only its top part.
    int shownH = texH_;
    if (def_.height > 0 && def_.height < shownH) shownH = static_cast<int>(def_.height);
    if (shownH <= 0) return;
    SDL_Rect src{0, 0, texW_, shownH};
    renderer.texture(texture_, src, false, world, texW_, shownH, def_.color, parentAlpha * alpha);
}

} // namespace engine
