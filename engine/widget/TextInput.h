// Keyboard text for one-line text fields: the engine's one door for typed text. It knows which
// field has the keyboard, turns SDL's text input on while one does (never in a headless run),
// and hands that field committed text, the IME's composition and the two editing keys. The
// window backend feeds it SDL_TEXTINPUT, SDL_TEXTEDITING and SDL_KEYDOWN; tests call the same
// three entries. Holds no text of its own.
#pragma once

#include <memory>
#include <string>

namespace engine {

class TextField;

class TextInput {
public:
    explicit TextInput(bool headless) : headless_(headless) {}
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // The field that takes the keyboard (nullptr: none). The field that had it gets "ended",
    // the new one "began".
    void focus(const std::shared_ptr<TextField>& field);
    std::shared_ptr<TextField> focused() const;

    // Committed text (UTF-8), as SDL_TEXTINPUT brings it.
    void text(const std::string& utf8);
    // The IME's text being composed (empty: the composition ended), as SDL_TEXTEDITING brings it.
    void editing(const std::string& utf8);
    enum class Key { Backspace, Return };
    void key(Key key);

private:
    void system(bool on);
    bool headless_;
    bool on_ = false;
    std::weak_ptr<TextField> focused_;
};

} // namespace engine
