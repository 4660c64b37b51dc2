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

// The listener of veils and blocking hit areas: the event stops here.
bool returnTrue(engine::TouchEvent& event);

// A rectangle with its top-left at left, top, on top of group, filled with colour (as given,
// so {r, g, b} is opaque) or black at alpha 220; its touches and taps stop at it.
// An invisible rectangle that still takes hits: the tap and touch areas laid over pictures.
std::shared_ptr<engine::Rect> newHitArea(engine::Group& parent, double left, double top, double width, double height);

std::shared_ptr<engine::Rect> createBlackFilter(double left, double top, double width, double height,
                                                engine::Group& group,
                                                std::optional<engine::Color> colour = std::nullopt);

// Width of a one-line text in the game's font (font "" : the Japanese default) at fontSize.
MeasureText textMeasure(engine::Display& display, double fontSize, const std::string& font = "");
// textTruncate measured on the screen, as the game's screens call it.
std::string textTruncate(engine::Display& display, const std::string& text, const std::string& ellipsis,
                         double maxWidth, double fontSize, const std::string& font = "");

// Steps the text's font down by 2 until its widest line and its height fit the box (or the size
// reaches minSize): a long name or a big number stays inside the picture's plate.
void fitText(engine::Text& t, double maxWidth, double maxHeight, double minSize = 16);

} // namespace Module
