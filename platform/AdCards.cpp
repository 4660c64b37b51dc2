/*
 * Draws the placeholder ads as groups on the engine's stage: a banner, a full-screen card and a
 * video countdown, built from one shared plate. The two that cover the screen add a veil first and
 * a tap box last, since later pieces lie over earlier ones. The callbacks only report a close or
 * an end; taking the group down is left to the caller.
 */
#include "platform/AdCards.h"

#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

#include <algorithm>
#include <cmath>

namespace platform::adcards {

namespace {

const engine::Color kPlate{255, 250, 236, 255};
const engine::Color kFrame{74, 46, 35, 255};
const engine::Color kInk = ink;
const engine::Color kMuted = muted;

bool swallow(engine::TouchEvent&) { return true; }

// The framed plate with its two centred lines, filling the group's rectangle.
void plate(engine::Group& g, double left, double top, double width, double height, const std::string& title,
           const std::string& line) {
    card(g, left, top, width, height);

    // Two lines inside the plate, the second smaller; both shrink with a small plate.
    const double titleSize = std::clamp(height / 4, 16.0, 40.0);
    // A banner 100 high gets a title of 25 and a line of about 16.7; from 160 up they stay at 40
    // and 26.
    const double lineSize = std::clamp(height / 6, 12.0, 26.0);
    engine::TextDef t;
    t.text = title;
    t.size = titleSize;
    t.bold = true;
    t.color = kInk;
    t.width = width - 16;
    t.align = engine::TextAlign::Center;
    auto head = g.newText(t);
    head->x = left + width / 2;
    // With a line below it the title moves up by 0.7 of the line's size, and the line down by 0.7
    // of the title's: 18.2 and 28 at full size. A title alone sits in the middle.
    head->y = top + height / 2 - (line.empty() ? 0 : lineSize * 0.7);
    if (line.empty()) return;
    engine::TextDef l;
    l.text = line;
    l.size = lineSize;
    l.color = kMuted;
    l.width = width - 16;
    l.align = engine::TextAlign::Center;
    auto sub = g.newText(l);
    sub->x = left + width / 2;
    sub->y = top + height / 2 + titleSize * 0.7;
}

} // namespace

std::shared_ptr<engine::RoundedRect> card(engine::Group& g, double left, double top, double width, double height) {
    engine::RoundedRectDef r;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    // A card with a side under 48 gets corners smaller than 12, a quarter of that side.
    r.radius = std::min(12.0, std::min(width, height) / 4);
    r.fill = kPlate;
    r.stroke = kFrame;
    r.strokeWidth = 3;
    auto back = g.newRoundedRect(r);
    back->on("tap", swallow);
    back->on("touch", swallow);
    return back;
}

// The dark veil over the whole screen that keeps every finger from the game beneath.
void veil(engine::Engine& engine, engine::Group& g) {
    engine::RectDef v;
    v.width = engine.contentWidth();
    v.height = engine.contentHeight();
    v.fill = {0, 0, 0, 200};
    auto r = g.newRect(v);
    r->on("tap", swallow);
    r->on("touch", swallow);
}

// A box that takes a tap, its top-right corner at (right, top): a round one for a one-glyph mark,
// a pill as wide as a longer label. A tap calls fn once.
void box(engine::Group& g, double right, double top, const std::string& mark, std::function<void()> fn) {
    engine::TextDef t;
    t.text = mark;
    // size() counts bytes, not glyphs: "×" has two in UTF-8 and is drawn large, while "スキップ" has
    // twelve and counts as a label.
    t.size = mark.size() > 3 ? 26 : 40;
    t.bold = true;
    auto label = g.newText(t);
    // The label comes first because the box takes its width from it; toFront() then lifts it over
    // the box. A label up to 28 wide gives a box of 68 by 68, which the radius of 34 turns into a
    // circle.
    const double h = 68, w = std::max(h, label->width() + 40);
    engine::RoundedRectDef r;
    r.left = right - w;
    r.top = top;
    r.width = w;
    r.height = h;
    r.radius = h / 2;
    r.fill = {255, 143, 163, 255};
    r.stroke = kFrame;
    r.strokeWidth = 3;
    auto back = g.newRoundedRect(r);
    back->name = mark;
    label->toFront();
    label->x = right - w / 2;
    label->y = top + h / 2;
    auto once = std::make_shared<bool>(false);
    back->on("tap", [fn = std::move(fn), once](engine::TouchEvent&) {
        // The flag is set before fn runs, so a further tap is still swallowed but does nothing.
        if (!*once) {
            *once = true;
            fn();
        }
        return true;
    });
}

void fitLine(engine::Text& t, double maxWidth) {
    std::string s = t.text();
    if (t.width() <= maxWidth) return;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so cut steps back to its first byte.
    // s itself never gains the added "…", so the marks don't pile up; if nothing fits, the text
    // ends as "…" alone.
    while (!s.empty()) {
        size_t cut = s.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.erase(cut);
        t.setText(s + "…");
        if (t.width() <= maxWidth) return;
    }
}

std::shared_ptr<engine::Group> banner(engine::Engine& engine, double left, double top, double width, double height,
                                      const std::string& title, const std::string& line) {
    auto& stage = engine.stage();
    auto g = stage.newGroup();
    g->name = "adCard";
    plate(*g, left, top, width, height, title, line);
    // A full-screen ad that is up stays above a banner that comes later, as a phone's would.
    const auto& kids = stage.children();
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->name == "adFullScreen" || kids[i]->name == "adVideo") {
            // The loop must stop after the insert, which changes the list it walks.
            stage.insert(i, g);
            break;
        }
    return g;
}

std::shared_ptr<engine::Group> fullScreen(engine::Engine& engine, const std::string& title, const std::string& line,
                                          std::function<void()> onClose) {
    auto g = engine.stage().newGroup();
    g->name = "adFullScreen";
    veil(engine, *g);
    const double W = engine.contentWidth(), H = engine.contentHeight();
    // A screen 960 high gives a card of 660 with its top at 150, one of 1136 the full 760 at 188.
    const double w = W - 80, h = std::min(H - 300, 760.0);
    const double top = (H - h) / 2;
    plate(*g, 40, top, w, h, title, line);
    box(*g, 40 + w + 24, top - 24, "×", std::move(onClose)); // on the card's corner
    return g;
}

std::shared_ptr<engine::Group> countdown(engine::Engine& engine, const std::string& title, double seconds,
                                         std::function<void(bool watched)> onEnd) {
    auto g = engine.stage().newGroup();
    g->name = "adVideo";
    veil(engine, *g);
    const double W = engine.contentWidth(), H = engine.contentHeight();
    const double w = W - 80, h = 520;
    const double top = (H - h) / 2;
    plate(*g, 40, top, w, h, title, "動画広告");

    // Part seconds round up and there is at least one tick: 14.2 gives 15, 0 gives 1.
    const int total = std::max(1, static_cast<int>(std::ceil(seconds)));
    engine::TextDef t;
    t.text = "残り " + std::to_string(total) + " 秒";
    t.size = 44;
    t.bold = true;
    t.color = kInk;
    auto left = g->newText(t);
    left->name = "remaining";
    left->x = W / 2;
    left->y = top + h - 90;

    // One end per panel, whichever comes first: the last second or the skip box.
    auto ended = std::make_shared<bool>(false);
    auto end = std::make_shared<std::function<void(bool)>>([ended, onEnd = std::move(onEnd)](bool watched) {
        if (*ended) return;
        *ended = true;
        onEnd(watched);
    });
    engine::Handle<engine::Group> handle = g;
    engine::Handle<engine::Text> label = left;
    auto* timers = &engine.timers;
    auto timer = std::make_shared<engine::TimerId>(0);
    *timer = timers->after(
        1000,
        [handle, label, end, total, timers, timer](engine::TimerEvent& e) {
            auto panel = handle.lock();
            // In this case onEnd isn't called at all, neither as watched nor as skipped.
            if (!panel || panel->removed()) { // taken down from outside: the video just stops
                timers->cancel(e.id);
                return;
            }
            const int rest = total - e.count;
            if (auto l = label.lock()) l->setText("残り " + std::to_string(std::max(rest, 0)) + " 秒");
            if (rest <= 0) (*end)(true);
        },
        total);
    box(*g, 40 + w - 16, top + 16, "スキップ", [end, timers, timer] { // inside the card's corner
        timers->cancel(*timer);
        (*end)(false);
    });
    return g;
}

} // namespace platform::adcards
