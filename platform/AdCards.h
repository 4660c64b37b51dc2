// The visible stand-ins of outside ads on the desktop: a placeholder card at a rectangle (a
// banner), a full-screen card with a close box (an interstitial, "more apps"), and a countdown
// panel with a skip box (a rewarded video). Drawn on the engine's stage, above every scene; each
// piece belongs to the group it returns and goes when that group is removed. Knows no network.
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// How a fake outside network behaves, from the game's settings.
struct FakeAdNetworkSetup {
    bool fill = true;         // false: every load and show fails ("no fill")
    double loadMs = 300;      // engine milliseconds a load takes
    double videoSeconds = 15; // length of a rewarded video
};

namespace adcards {

// A card with its top-left at (left, top): a framed plate with the network's name and a line
// under it. Swallows taps (an ad takes what lands on it).
std::shared_ptr<engine::Group> banner(engine::Engine& engine, double left, double top, double width, double height,
                                      const std::string& title, const std::string& line);

// A full-screen card over a dark veil that swallows every touch, with a close box at the top
// right; a tap on the box calls onClose (the caller removes the card).
std::shared_ptr<engine::Group> fullScreen(engine::Engine& engine, const std::string& title, const std::string& line,
                                          std::function<void()> onClose);

// A rewarded video: a full-screen card counting its seconds down ("残り 15 秒"), with a skip box.
// onEnd(true) when the countdown reaches 0, onEnd(false) on a skip; called once, after which the
// caller removes the panel. The countdown runs on the engine's timers and stops with the panel.
std::shared_ptr<engine::Group> countdown(engine::Engine& engine, const std::string& title, double seconds,
                                         std::function<void(bool watched)> onEnd);

// The ink of the cards' texts: titles and lines.
inline constexpr engine::Color ink{74, 46, 35, 255};
inline constexpr engine::Color muted{138, 110, 96, 255};

// The framed plate of every card, its top-left at (left, top); it swallows what lands on it.
std::shared_ptr<engine::RoundedRect> card(engine::Group& g, double left, double top, double width, double height);

// The dark veil over the whole screen, added to g, that keeps every finger from the game beneath.
void veil(engine::Engine& engine, engine::Group& g);

// A box that takes a tap, its top-right corner at (right, top): a round one for a one-glyph mark,
// a pill as wide as a longer label. A tap calls fn once.
void box(engine::Group& g, double right, double top, const std::string& mark, std::function<void()> fn);

// Shortens a one-line text, whole characters at a time and ending in "…", until it fits maxWidth.
void fitLine(engine::Text& t, double maxWidth);

} // namespace adcards
} // namespace platform
