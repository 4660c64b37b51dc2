/*
 * Edits a line of UTF-8 text and decides which field holds the keyboard. Input arrives through
 * insert(), backspace(), submit() and compose(), which do nothing unless the field is focused;
 * changes go to text_ or composition_, then to the label through redraw(), then to the listener
 * through emit(). Focus changes run through TextInput::focus(), which tells the old field "ended"
 * before the new one hears "began".
 */
#include "engine/widget/TextField.h"

#include "engine/display/Shapes.h"

namespace engine {

namespace {

// The byte length of text cut to at most max bytes without splitting a UTF-8 character.
size_t wholeCharacters(const std::string& text, size_t max) {
    if (text.size() <= max) return text.size();
    // Steps back from the cut while the byte there continues a character. "ab€" has 5 bytes; with
    // max 4, bytes 4 and 3 are continuations and byte 2 begins the "€", so the result is 2.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Counts the bytes that begin a character: "a€" has 4 bytes and gives 2. A combining accent counts
// as one of its own.
size_t characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

TextField::TextField(Group& parent, TextInput& input, const TextFieldDef& def) : input_(input), def_(def) {
    group_ = parent.newGroup();
    RectDef box;
    box.width = def.width;
    box.height = def.height;
    auto r = group_->newRect(box);
    r->name = "box";
    // Without a background the box is hidden yet still hit, so a tap on the field gives it the
    // focus.
    if (!def.background) {
        r->isVisible = false;
        r->isHitTestable = true;
    }
    TextDef t;
    t.size = def.size;
    t.color = def.color;
    label_ = group_->newText(t);
    label_->setAnchor(0, 0.5);
    label_->x = 8;
    label_->y = def.height / 2;
    // The definition gives the centre, the group is placed by its corner: x 200 and width 300 put
    // it at 50.
    group_->x = def.x - def.width / 2;
    group_->y = def.y - def.height / 2;
    // The tap listener holds the field weakly: the field belongs to whoever made it.
    tap_ = std::make_shared<TouchListener>([this](TouchEvent&) {
        focus();
        return true;
    });
    r->addEventListener("tap", tap_);
}

TextField::~TextField() {
    // TextInput keeps a plain pointer, which would dangle if a dying field didn't give up the
    // focus.
    if (input_.focused_ == this) input_.focus(nullptr);
    if (group_) group_->removeSelf();
}

void TextField::remove() {
    if (input_.focused_ == this) input_.focus(nullptr);
    group_->removeSelf();
}

bool TextField::focused() const { return input_.focused_ == this; }

void TextField::setText(const std::string& text) {
    // The limit is in bytes, not characters. A composition in progress stays and is shown after
    // the new text.
    text_ = text.substr(0, wholeCharacters(text, def_.maxBytes));
    redraw();
}

void TextField::focus() {
    // Focusing again sends no second "began", and a field taken off the screen can't get the
    // keyboard.
    if (focused() || group_->removed()) return;
    input_.focus(this);
}

void TextField::blur() {
    if (focused()) input_.focus(nullptr);
}

void TextField::insert(const std::string& utf8) {
    if (!focused()) return;
    composition_.clear();
    // Compared before subtracting because size_t would wrap below 0. With maxBytes 256 and 250
    // bytes held, 6 remain; when full, typed is empty and "editing" is still sent.
    const size_t room = def_.maxBytes > text_.size() ? def_.maxBytes - text_.size() : 0;
    const std::string typed = utf8.substr(0, wholeCharacters(utf8, room));
    text_ += typed;
    redraw();
    emit("editing", typed);
}

void TextField::backspace() {
    if (!focused() || text_.empty()) return;
    // Removes a whole character: for "a€", n goes from 3 to 1, the first byte of "€", and the text
    // shrinks to "a". The empty check above keeps size() - 1 from wrapping.
    size_t n = text_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
    text_.resize(n);
    redraw();
    emit("editing");
}

void TextField::submit() {
    if (focused()) emit("submitted");
}

void TextField::compose(const std::string& composition) {
    if (!focused()) return;
    // Display only: text_ changes when insert() delivers the final characters, which also clears
    // the composition.
    composition_ = composition.substr(0, wholeCharacters(composition, def_.maxBytes));
    redraw();
}

void TextField::redraw() {
    std::string shown;
    if (def_.secure)
        for (size_t i = characters(text_); i > 0; --i) shown += "●";
    else
        shown = text_;
    label_->setText(shown + composition_);
}

void TextField::emit(const std::string& phase, const std::string& typed) {
    // The listener may remove the field (and free it): keep it alive for the call.
    auto self = weak_from_this().lock();
    if (onInput) onInput({phase, text_, typed});
}

void TextInput::focus(TextField* field) {
    if (focused_ == field) return;
    TextField* old = focused_;
    // Set before any event, so a listener hearing "ended" already sees the old field as unfocused.
    focused_ = field;
    if (old) {
        // An unfinished composition is dropped, not added to the text.
        old->composition_.clear();
        old->redraw();
        old->emit("ended");
    }
    if (field) field->emit("began");
    // Fires only between no field and some field; passing the focus from one field to another
    // leaves the keyboard up without a call.
    if (onKeyboard && (old != nullptr) != (field != nullptr)) onKeyboard(field != nullptr);
}

void TextInput::dismiss() { focus(nullptr); }

} // namespace engine
