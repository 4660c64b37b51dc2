#include "engine/widget/Alerts.h"

#include "engine/display/Display.h"

#include <algorithm>

namespace engine {

namespace {
constexpr double kPanelW = 540, kPad = 30, kButtonH = 84, kGap = 16;
constexpr double kMargin = 40; // the panel stays this far inside the screen's top and bottom
// Text past this is never on screen (a panel holds a few dozen lines): it is cut before layout.
constexpr size_t kMaxShownBytes = 8192;
const Color kVeil{0, 0, 0, 110}, kPanel{250, 250, 250, 255}, kInk{30, 30, 30, 255};
const Color kButton{228, 236, 246, 255}, kButtonInk{20, 100, 220, 255};

void dropLastChar(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// The text as shown in a box maxHeight tall: whole when it fits, else cut after its last line
// that fits, an ellipsis closing it. One line at least.
std::string cutToHeight(Fonts& fonts, TextDef def, double maxHeight) {
    bool cut = false;
    if (def.text.size() > kMaxShownBytes) {
        def.text.resize(kMaxShownBytes);
        // A partly kept character goes whole.
        size_t end = def.text.size();
        while (end > 0 && (static_cast<unsigned char>(def.text[end - 1]) & 0xC0) == 0x80) --end;
        if (end > 0 && static_cast<unsigned char>(def.text[end - 1]) >= 0xC0) def.text.resize(end - 1);
        cut = true;
    }
    TextLayout l;
    fonts.layout(def, l);
    if (l.lineSkip <= 0) return def.text;
    const size_t keep = std::max<size_t>(1, static_cast<size_t>(maxHeight / l.lineSkip));
    if (!cut && l.lines.size() <= keep) return def.text;
    std::string head = def.text;
    if (keep < l.lines.size()) head.resize(l.lines[keep - 1].start + l.lines[keep - 1].length);
    const size_t lastStart = keep <= l.lines.size() ? l.lines[keep - 1].start : 0;
    while (!head.empty() && (head.back() == '\n' || head.back() == ' ')) head.pop_back();
    // The ellipsis must fit on the last line: characters go until it does.
    for (;;) {
        def.text = head + "…";
        fonts.layout(def, l);
        if (l.lines.size() <= keep || head.size() <= lastStart) return def.text;
        dropLastChar(head);
    }
}
} // namespace

AlertId Alerts::show(AlertDef def) {
    Entry e;
    e.info.id = next_++;
    e.info.title = std::move(def.title);
    e.info.message = std::move(def.message);
    e.info.buttons = std::move(def.buttons);
    // Leaves at least one button, which build() relies on when it divides by their number.
    if (e.info.buttons.empty()) e.info.buttons.push_back("OK");
    e.onComplete = std::move(def.onComplete);
    // Runs before the entry enters the list, so build() must not keep a pointer to it: the move
    // below, and later growth of the vector, change its address.
    build(e);
    entries_.push_back(std::move(e));
    return entries_.back().info.id;
}

void Alerts::build(Entry& e) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto g = display_.alertLayer().newGroup();
    g->name = "alert";
    e.group = g;

    RectDef veil;
    veil.width = W;
    veil.height = H;
    veil.fill = kVeil;
    auto v = g->newRect(veil);
    // Nothing beneath an alert hears a finger.
    v->on("touch", [](TouchEvent&) { return true; });
    v->on("tap", [](TouchEvent&) { return true; });

    const double innerW = kPanelW - 2 * kPad;
    TextDef title;
    title.text = e.info.title;
    title.width = innerW;
    title.size = 32;
    title.bold = true;
    title.color = kInk;
    title.align = TextAlign::Center;
    TextDef msg = title;
    msg.text = e.info.message;
    msg.size = 28;
    msg.bold = false;
    const size_t n = e.info.buttons.size();
    // Two buttons side by side when both labels fit on one line; else one under the other.
    bool sideBySide = n <= 2;
    TextDef probe;
    probe.size = 28;
    probe.bold = true;
    for (auto& b : e.info.buttons) {
        probe.text = b;
        if (display_.measureText(probe).width > (innerW - (n - 1) * kGap) / n - 16) sideBySide = false;
    }
    const double buttonsH = sideBySide ? kButtonH : n * kButtonH + (n - 1) * kGap;
    // However long the texts, the buttons stay on screen: the title takes at most a quarter of
    // the room, the message the rest, and what does not fit is cut.
    Fonts& fonts = display_.resources().fonts;
    const double room = std::max(0.0, H - 2 * kMargin - 3 * kPad - buttonsH - kGap);
    if (!title.text.empty()) title.text = cutToHeight(fonts, title, room / 4);
    const double titleH = title.text.empty() ? 0 : display_.measureText(title).height;
    if (!msg.text.empty()) msg.text = cutToHeight(fonts, msg, room - titleH);
    const double msgH = msg.text.empty() ? 0 : display_.measureText(msg).height;
    double panelH = kPad + titleH + (titleH > 0 && msgH > 0 ? kGap : 0) + msgH + kPad + buttonsH + kPad;
    const double left = (W - kPanelW) / 2, top = std::max(0.0, (H - panelH) / 2);

    RoundedRectDef panel;
    panel.left = left;
    panel.top = top;
    panel.width = kPanelW;
    panel.height = panelH;
    panel.radius = 24;
    panel.fill = kPanel;
    g->newRoundedRect(panel);

    double y = top + kPad;
    if (titleH > 0) {
        title.left = left + kPad;
        title.top = y;
        g->newText(title)->name = "title";
        y += titleH + (msgH > 0 ? kGap : 0);
    }
    if (msgH > 0) {
        msg.left = left + kPad;
        msg.top = y;
        g->newText(msg)->name = "message";
        y += msgH;
    }
    y += kPad;
    const AlertId id = e.info.id;
    for (size_t i = 0; i < n; ++i) {
        RoundedRectDef b;
        b.radius = 16;
        b.fill = kButton;
        b.height = kButtonH;
        if (sideBySide) {
            b.width = (innerW - (n - 1) * kGap) / n;
            b.left = left + kPad + i * (b.width + kGap);
            b.top = y;
        } else {
            b.width = innerW;
            b.left = left + kPad;
            b.top = y + i * (kButtonH + kGap);
        }
        auto face = g->newRoundedRect(b);
        face->name = "button" + std::to_string(i + 1);
        const int index = static_cast<int>(i) + 1;
        face->on("tap", [this, id, index](TouchEvent&) {
            press(id, index);
            return true;
        });
        TextDef label = probe;
        label.text = e.info.buttons[i];
        label.color = kButtonInk;
        label.align = TextAlign::Center;
        label.width = b.width - 8;
        label.text = cutToHeight(fonts, label, kButtonH - 8);
        const double lh = display_.measureText(label).height;
        label.left = b.left + 4;
        label.top = b.top + (kButtonH - lh) / 2;
        g->newText(label);
    }
}

void Alerts::cancel(AlertId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->info.id == id) {
            // The group is copied first because erasing destroys the entry and invalidates `it`.
            auto g = it->group;
            entries_.erase(it);
            if (g) g->removeSelf();
            return;
        }
}

// Returns copies, which stay valid when alerts open or close afterwards.
std::vector<AlertInfo> Alerts::list() const {
    std::vector<AlertInfo> out;
    for (auto& e : entries_) out.push_back(e.info);
    return out;
}

bool Alerts::press(int index) {
    if (entries_.empty()) return false;
    return press(entries_.back().info.id, index);
}

bool Alerts::press(AlertId id, int index) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->info.id != id) continue;
        // A bad index leaves the alert open and its callback unused.
        if (index < 1 || index > static_cast<int>(it->info.buttons.size())) return false;
        // Everything needed is taken out before the erase, and the callback runs last. By then the
        // alert is gone from list() and the screen, and no iterator is in use, so the callback may
        // call show() or cancel().
        auto cb = std::move(it->onComplete);
        auto g = it->group;
        entries_.erase(it);
        if (g) g->removeSelf();
        if (cb) cb(index);
        return true;
    }
    return false;
}

} // namespace engine
