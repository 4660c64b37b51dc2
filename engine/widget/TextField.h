// A one-line text field: a framed box with the text (or dots, in its secure form), a
// placeholder while it is empty, the IME's composition shown underlined after the text, and a
// caret while it has the keyboard. A tap on it takes the keyboard (engine::TextInput). Tells of
// its phases: "began" (took the keyboard), "editing" (the text changed), "submitted" (Return)
// and "ended" (lost the keyboard). Its group belongs to the parent it was made in; removing
// the group ends the field. Saves nothing.
//
//     engine::TextFieldDef def; def.left = 40; def.top = 300; def.width = 560; def.isSecure = true;
//     auto field = engine::TextField::make(engine.textInput, engine.stage(), def);
//     field->onPhase = [](const engine::TextFieldEvent& e) { if (e.phase == "submitted") ...; };
#pragma once

#include "engine/display/Group.h"
#include "engine/display/Text.h"
#include "engine/widget/TextInput.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Rect;

struct TextFieldDef {
    double left = 0, top = 0;        // top-left corner in the parent's coordinates
    double width = 400, height = 64; // content units
    std::string text{};
    std::string placeholder{};
    double size = 28;      // font size
    bool isSecure = false; // shows a dot for every character
    size_t maxBytes = 256; // typed text beyond this is dropped (UTF-8 bytes)
    Color color{40, 40, 40, 255};
    Color placeholderColor{160, 160, 160, 255};
    Color background{255, 255, 255, 255};
    Color frame{120, 120, 120, 255};
};

struct TextFieldEvent {
    std::string phase{};         // "began", "editing", "submitted", "ended"
    std::string text{};          // the field's text after the change
    std::string oldText{};       // editing: before it
    std::string newCharacters{}; // editing: what came in (empty for a deletion)
    size_t numDeleted = 0;       // editing: characters taken away
};

class TextField : public std::enable_shared_from_this<TextField> {
public:
    static constexpr const char* dot = "●";

    static std::shared_ptr<TextField> make(TextInput& input, Group& parent, const TextFieldDef& def);
    ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    const std::string& text() const { return text_; }
    // Sets the text (cut to maxBytes at a character's start); sends no phase.
    void setText(const std::string& text);
    const std::string& composition() const { return composition_; }
    bool isSecure() const { return def_.isSecure; }
    void setSecure(bool secure);
    // What the field shows now: the text or its dots, or the placeholder.
    std::string shown() const;

    // Takes or gives up the keyboard.
    void focus();
    void blur();
    bool focused() const;

    std::function<void(const TextFieldEvent&)> onPhase;
    std::shared_ptr<Group> group() const { return group_.lock(); }

private:
    friend class TextInput;
    TextField(TextInput& input, const TextFieldDef& def) : input_(input), def_(def) {}
    void build(Group& parent);
    void send(const TextFieldEvent& e);
    void began();
    void ended();
    void insert(const std::string& utf8);
    void backspace();
    void compose(const std::string& utf8);
    void submit();
    void refresh();

    TextInput& input_;
    TextFieldDef def_;
    std::string text_, composition_;
    bool hasKeyboard_ = false;
    Handle<Group> group_;
    Handle<Text> label_, preedit_;
    Handle<Rect> caret_, underline_;
};

} // namespace engine
