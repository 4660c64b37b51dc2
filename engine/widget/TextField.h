// A one-line text field: a box of its own size in a group, its text (or dots when secure), the
// IME composition shown after the text, and the phases a native field reports: "began" when it
// takes the keyboard, "editing" at every change, "submitted" on return, "ended" when it gives
// the keyboard back. One field holds the keyboard at a time (TextInput); the window backend
// feeds it SDL text input and editing events. Nothing is saved.
#pragma once

#include "engine/display/Group.h"
#include "engine/display/Text.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class TextInput;

struct TextFieldDef {
    double x = 0, y = 0;          // the field's centre in the parent's coordinates
    double width = 300, height = 60;
    double size = 28;             // font size
    Color color{0, 0, 0, 255};
    bool secure = false;          // shows one dot a character
    bool background = false;      // a white box behind the text
    size_t maxBytes = 256;        // longer input is cut at a whole character
};

struct TextFieldEvent {
    std::string phase;            // "began", "editing", "submitted", "ended"
    std::string text;             // the field's text after the change
    std::string newCharacters;    // "editing": what was typed
};

class TextField : public std::enable_shared_from_this<TextField> {
public:
    TextField(Group& parent, TextInput& input, const TextFieldDef& def);
    ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    std::function<void(const TextFieldEvent&)> onInput;

    const std::string& text() const { return text_; }
    void setText(const std::string& text); // no event
    bool focused() const;
    void focus();                          // "began"
    void blur();                           // "ended"
    // What the keyboard sends while focused.
    void insert(const std::string& utf8); // "editing"
    void backspace();                     // "editing"
    void submit();                        // "submitted"
    void compose(const std::string& composition); // the IME's text being composed; no event
    const std::string& composition() const { return composition_; }

    std::shared_ptr<Group> group() const { return group_; }
    std::shared_ptr<Text> label() const { return label_; }
    void remove(); // takes the field off the screen (and the keyboard away)

private:
    friend class TextInput;
    void redraw();
    void emit(const std::string& phase, const std::string& typed = "");

    TextInput& input_;
    TextFieldDef def_;
    std::string text_, composition_;
    std::shared_ptr<Group> group_;
    std::shared_ptr<Text> label_;
    TouchListenerRef tap_;
};

// Which field holds the keyboard. The window starts and stops SDL's text input with it.
class TextInput {
public:
    TextField* focused() const { return focused_; }
    void focus(TextField* field);
    // Takes the keyboard away: the focused field reports "ended".
    void dismiss();
    // Called with true when a field takes the keyboard, false when none holds it.
    std::function<void(bool)> onKeyboard;

private:
    friend class TextField;
    TextField* focused_ = nullptr;
};

} // namespace engine
