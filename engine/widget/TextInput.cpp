#include "engine/widget/TextInput.h"

#include "engine/widget/TextField.h"

#include <SDL.h>

namespace engine {

void TextInput::system(bool on) {
    if (on == on_) return;
    on_ = on;
    if (headless_) return; // no keyboard, no IME window: tests inject the text
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

std::shared_ptr<TextField> TextInput::focused() const {
    auto f = focused_.lock();
    if (!f) return nullptr;
    auto g = f->group();
    return g && !g->removed() ? f : nullptr;
}

void TextInput::focus(const std::shared_ptr<TextField>& field) {
    auto old = focused();
    if (old == field) return;
    focused_.reset();
    if (old) old->ended();
    // The old field's "ended" handed the keyboard on itself: that call holds.
    if (focused()) return;
    focused_ = field;
    if (field) field->began();
    system(focused() != nullptr);
}

void TextInput::text(const std::string& utf8) {
    if (auto f = focused()) f->insert(utf8);
}

void TextInput::editing(const std::string& utf8) {
    if (auto f = focused()) f->compose(utf8);
}

void TextInput::key(Key key) {
    auto f = focused();
    if (!f) return;
    if (key == Key::Backspace) f->backspace();
    else f->submit();
}

} // namespace engine
