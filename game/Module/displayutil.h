// The text helpers that need the screen: the full-screen veil that swallows taps and touches,
// the one listener that swallows them (returnTrue), and text measuring for textTruncate.
// It owns no object: the veil belongs to the group it is put in and goes with its popup.
#pragma once

#include "Module/textutil.h"
#include "engine/display/Display.h"

#include <memory>
#include <optional>
#include <string>

namespace Module {

class display;

// The listener of veils and blocking hit areas: the event stops here.
bool returnTrue(engine::TouchEvent& event);

// An invisible rectangle that still takes hits: the tap and touch areas laid over pictures.
std::shared_ptr<engine::Rect> newHitArea(engine::Group& parent, double left, double top, double width, double height);

// A rectangle with its top-left at left, top, on top of group, filled with colour (as given,
// so {r, g, b} is opaque) or black at alpha 220; its touches and taps stop at it.
std::shared_ptr<engine::Rect> createBlackFilter(double left, double top, double width, double height,
                                                engine::Group& group,
                                                std::optional<engine::Color> colour = std::nullopt);

// A tab page's wallpaper on top of group: the picture at path stretched over width x height from
// the group's origin, or a plain cream sheet when there is none. Named "background", it stops
// every tap and touch: nothing of the game below may react.
std::shared_ptr<engine::DisplayObject> newWallpaper(display& display, engine::Group& group, const std::string& path,
                                                    double width, double height);

// A popup's layers, from the bottom: its group, a veil over the screen in it, and above the veil
// the group its content goes in.
struct modalLayers {
    std::shared_ptr<engine::Group> group;
    std::shared_ptr<engine::Rect> veil; // named "veil"
    std::shared_ptr<engine::Group> card;
};
// A popup on top of parent: its group named name, a veil of colour (createBlackFilter's) over
// width x height from the group's origin, and the content's group named cardName at x, y.
modalLayers newModal(engine::Group& parent, const char* name, double width, double height, engine::Color veil,
                     const char* cardName, double x, double y);

// Steps the font of t down (2 units a step, to minSize at the least) until every laid-out line is at
// most maxWidth wide and all lines together at most maxHeight high. A wrapped line can come out
// wider than its box (a closing mark stays with the word before it) and the box cuts it off, so
// a plate's text is fitted to the plate, not only wrapped at its width.
void fitText(engine::Text& t, double maxWidth, double maxHeight, double minSize = 16);
// The widest laid-out line of t.
double widestLine(const engine::Text& t);

// Width of a one-line text in the game's font (font "" : the Japanese default) at fontSize.
MeasureText textMeasure(engine::Display& display, double fontSize, const std::string& font = "");
// textTruncate measured on the screen, as the game's screens call it.
std::string textTruncate(engine::Display& display, const std::string& text, const std::string& ellipsis,
                         double maxWidth, double fontSize, const std::string& font = "");

} // namespace Module
