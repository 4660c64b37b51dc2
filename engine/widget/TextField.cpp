/*
 * Keeps one line of UTF-8 text, edits it and lays it out as a small group of display objects.
 * Committed text and the IME's composition are held apart, and refresh draws both again after a
 * change to either. Text is stripped of control characters and cut to maxBytes on its way in, so
 * text_ never exceeds that limit. Keyboard ownership goes through TextInput, which calls back
 * began and ended. The display is brought up to date before an event is sent, so a handler finds
 * the field in its new state.
 */
#include "engine/widget/TextField.h"

#include "engine/display/Shapes.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double kPad = 14; // content units between the frame and the text

// In UTF-8 every byte of a character after its first has the form 10xxxxxx, so the other bytes
// mark where characters start.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Characters (code points) of UTF-8 text.
size_t characters(const std::string& s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return !continuation(static_cast<unsigned char>(c)); }));
}

// The longest start of s within maxBytes that ends at a character's end.
std::string cut(const std::string& s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // For "aé" (3 bytes) and a limit of 2, s[2] is the second byte of "é", so end steps back to 1
    // and "a" remains.
    size_t end = maxBytes;
    while (end > 0 && continuation(static_cast<unsigned char>(s[end]))) --end;
    return s.substr(0, end);
}

// Only printable text: control characters (a pasted newline or tab) would break the one line.
std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

std::string dots(size_t n) {
    std::string out;
    out.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) out += TextField::dot;
    return out;
}

} // namespace

std::shared_ptr<TextField> TextField::make(TextInput& input, Group& parent, const TextFieldDef& def) {
    // The constructor is private, out of reach of std::make_shared. The shared_ptr must exist
    // before build, which calls weak_from_this.
    std::shared_ptr<TextField> field(new TextField(input, def));
    field->text_ = cut(printable(def.text), def.maxBytes);
    field->build(parent);
    return field;
}

TextField::~TextField() {
    if (auto g = group_.lock()) g->removeSelf();
}

void TextField::build(Group& parent) {
    auto g = parent.newGroup();
    g->name = "textField";
    RoundedRectDef box;
    box.left = def_.left;
    box.top = def_.top;
    box.width = def_.width;
    box.height = def_.height;
    box.radius = std::min(10.0, def_.height / 4);
    box.fill = def_.background;
    box.stroke = def_.frame;
    box.strokeWidth = 2;
    auto back = g->newRoundedRect(box);
    // Held weakly: a shared_ptr in the listener would let the box keep its own field alive.
    std::weak_ptr<TextField> self = weak_from_this();
    back->on("tap", [self](TouchEvent&) {
        if (auto f = self.lock()) f->focus();
        return true;
    });

    TextDef t;
    t.size = def_.size;
    t.color = def_.color;
    auto label = g->newText(t);
    label->setAnchor(0, 0.5);
    auto preedit = g->newText(t);
    preedit->setAnchor(0, 0.5);
    RectDef line;
    line.height = 2;
    line.width = 1;
    line.fill = def_.color;
    auto underline = g->newRect(line);
    line.width = 2;
    line.height = def_.size * 1.1;
    auto caret = g->newRect(line);
    group_ = g;
    label_ = label;
    preedit_ = preedit;
    underline_ = underline;
    caret_ = caret;
    refresh();
}

std::string TextField::shown() const {
    if (text_.empty() && composition_.empty()) return def_.placeholder;
    return def_.isSecure ? dots(characters(text_)) : text_;
}

void TextField::refresh() {
    auto label = label_.lock();
    auto preedit = preedit_.lock();
    auto underline = underline_.lock();
    auto caret = caret_.lock();
    // Once the display objects are gone there is nothing to lay out; the text can still change.
    if (!label || !preedit || !underline || !caret) return;
    const bool placeholder = text_.empty() && composition_.empty();
    const double room = def_.width - 2 * kPad;
    const std::string comp = def_.isSecure ? dots(characters(composition_)) : composition_;
    preedit->setText(comp);
    const double compWidth = comp.empty() ? 0 : preedit->width();

    // A text longer than the box shows its end, where the typing is.
    std::string s = shown();
    label->setText(s);
    // Drops one whole character from the front per pass and measures again. It stops at an empty
    // label even if the composition alone is wider than the room. A long placeholder is trimmed
    // the same way.
    while (!s.empty() && label->width() + compWidth > room) {
        size_t drop = 1;
        while (drop < s.size() && continuation(static_cast<unsigned char>(s[drop]))) ++drop;
        s.erase(0, drop);
        label->setText(s);
    }
    label->setFillColor(placeholder ? def_.placeholderColor : def_.color);
    const double mid = def_.top + def_.height / 2;
    label->x = def_.left + kPad;
    label->y = mid;
    // The placeholder takes no space here, so the caret stands at its start.
    const double after = def_.left + kPad + (placeholder ? 0 : label->width());
    preedit->x = after;
    preedit->y = mid;
    preedit->isVisible = !comp.empty();
    underline->isVisible = !comp.empty();
    if (!comp.empty()) {
        underline->setSize(compWidth, 2);
        underline->setTopLeft(after, mid + def_.size * 0.6);
    }
    caret->isVisible = hasKeyboard_;
    // The caret stops 7 units short of the right edge: at x = 393 for left 0 and width 400.
    caret->setTopLeft(std::min(after + compWidth + 1, def_.left + def_.width - kPad / 2), mid - def_.size * 0.55);
    label->invalidate();
}

void TextField::setText(const std::string& text) {
    text_ = cut(printable(text), def_.maxBytes);
    refresh();
}

void TextField::setSecure(bool secure) {
    def_.isSecure = secure;
    refresh();
}

void TextField::send(const TextFieldEvent& e) {
    if (onPhase) onPhase(e);
}

void TextField::focus() {
    auto g = group_.lock();
    if (!g || g->removed()) return;
    input_.focus(shared_from_this());
}

void TextField::blur() {
    if (focused()) input_.focus(nullptr);
}

// Both sides must agree: TextInput sets its field before began raises the flag, and stops
// reporting a field whose group was removed.
bool TextField::focused() const { return hasKeyboard_ && input_.focused().get() == this; }

void TextField::began() {
    hasKeyboard_ = true;
    refresh();
    send({.phase = "began", .text = text_});
}

void TextField::ended() {
    hasKeyboard_ = false;
    composition_.clear(); // an unfinished composition goes with the keyboard
    refresh();
    send({.phase = "ended", .text = text_});
}

void TextField::insert(const std::string& utf8) {
    composition_.clear(); // committed text ends the composition
    // text_ is never longer than maxBytes, so the subtraction cannot wrap. In a full field it
    // gives 0 and add comes out empty: no event, only a redraw for the cleared composition.
    const std::string add = cut(printable(utf8), def_.maxBytes - text_.size());
    if (add.empty()) {
        refresh();
        return;
    }
    TextFieldEvent e{.phase = "editing", .oldText = text_, .newCharacters = add};
    text_ += add;
    e.text = text_;
    refresh();
    send(e);
}

void TextField::backspace() {
    if (!composition_.empty() || text_.empty()) return; // the IME handles its own deletions
    TextFieldEvent e{.phase = "editing", .oldText = text_, .numDeleted = 1};
    // Finds the first byte of the last character: for "aé", at goes from 2 to 1 and the erase
    // leaves "a".
    size_t at = text_.size() - 1;
    while (at > 0 && continuation(static_cast<unsigned char>(text_[at]))) --at;
    text_.erase(at);
    e.text = text_;
    refresh();
    send(e);
}

void TextField::compose(const std::string& utf8) {
    composition_ = cut(printable(utf8), def_.maxBytes);
    refresh();
}

void TextField::submit() {
    // An unfinished composition is dropped, not committed; the text and the keyboard stay with the
    // field.
    composition_.clear();
    refresh();
    send({.phase = "submitted", .text = text_});
}

} // namespace engine
