// The game's two buttons: a drawn rounded rectangle with a label (newRect), which plays the
// sound bank's button sound, and a picture button (newPushImage). Both show a pressed look for
// at most 230 ms and call their action on a tap. It keeps no list of buttons and saves nothing.
#pragma once

#include "engine/Folders.h"
#include "engine/display/Display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class App;

namespace Module {

class display;
class sound;

// A colour as the screens write it, {r, g, b[, a]}, components 0 to 255. A component left out is
// 0 (alpha: 255), except where an option says otherwise.
struct btnColor {
    btnColor(std::optional<int> red = {}, std::optional<int> green = {}, std::optional<int> blue = {},
             std::optional<int> alpha = {})
        : r(red), g(green), b(blue), a(alpha) {}
    std::optional<int> r, g, b, a;
    engine::Color color() const; // clamped to 0..255
};

// The label's centre inside a rectangle button; with w and h both given, a wrapping box.
struct btnStrLine {
    double x = 0, y = 0;
    std::optional<double> w, h;
};

// A hit area {left, top, width, height}; entries left out follow the button's face (rect) or
// picture (push image).
struct btnFilter {
    std::optional<double> left, top, width, height;
};

struct newRectOptions {
    double x = 0, y = 0;            // where the button's top-left corner goes
    engine::Group* group = nullptr; // parent; none: the engine's stage
    std::string str = "ボタン１";   // label
    std::string font;               // "" : the Japanese default
    double fontSize = 18;
    std::optional<btnColor> fontColor;       // black
    std::optional<btnStrLine> strLine;       // label centred on the button
    std::string strPoint;                    // "center": label centred across the button
    std::optional<double> width, height;     // label size + 20 each way
    double rounded = 0;                      // corner radius
    std::optional<btnColor> color;           // face; white
    std::optional<btnColor> pushedColor;     // face while pressed; 0.8 x color (grey 204 at 204)
    std::optional<btnColor> pushedFontColor; // label while pressed (with pushedColor); white
    std::optional<btnColor> colorStroke;     // outline 1.5 wide; missing parts 145, 208, 95, 255
    std::optional<btnColor> edgeColor;       // outline of edgeWidth, and an edge plate
    double edgeWidth = 1.5;
    bool edge = true;                    // false: no edge plate with edgeColor
    std::optional<btnColor> shadowColor; // a shadow plate under the face
    std::optional<btnFilter> filter;     // a separate invisible hit area instead of the face
    // Tap listener; its result decides whether the tap goes on (true stops it).
    std::function<bool(engine::TouchEvent&)> action;
};

struct newPushImageOptions {
    std::string image; // picture path through the image constructor (required)
    engine::Folder dir = engine::Folder::Resource;
    std::optional<double> x, y;                          // the picture's top-left corner inside the group (0, 0)
    std::optional<std::pair<double, double>> imageScale; // {sx, sy}
    int horizontal = 0;                                  // 1: mirrored left to right
    std::optional<double> focusX, focusY;                // the picture's centre instead
    std::optional<std::string> str;                      // a label over the picture
    std::string font;
    double fontSize = 25;
    std::optional<double> strX, strY;  // label centre; the picture's centre
    std::optional<btnColor> fontColor; // white
    std::optional<btnFilter> fillter;  // hit area; wins over filter
    std::optional<btnFilter> filter;   // hit area; the picture grown by 10 on each side
    engine::Group* group = nullptr;    // parent; none: the engine's stage
    std::function<void()> action;      // called without arguments on a tap
};

class btn {
public:
    static constexpr double restoreMs = 230; // the pressed look lasts at most this long
    static constexpr uint8_t pushTint = 180; // grey tint of a pressed picture

    // Loads the sound bank (its button sound) and the image constructor.
    explicit btn(App& app);

    // The button group: the face's top-left at the group's origin, the group placed at (x, y),
    // then anchored at the centre of its bounds (a later position moves the button's centre).
    // Children by name, bottom to top: "edge", "shadow", "face", "label", "filter".
    std::shared_ptr<engine::Group> newRect(const newRectOptions& options = {});
    // A rectangle button with nothing of it drawn, its face (left, top, width x height in
    // group) still taking hits: the buttons laid over a picture that draws them. It sounds on
    // release like every rectangle button; action decides whether the tap goes on.
    std::shared_ptr<engine::Group> newHiddenRect(engine::Group& group, double left, double top, double width,
                                                 double height, std::function<bool(engine::TouchEvent&)> action);
    // A group at (0, 0) of its parent holding the picture ("image"), the optional label
    // ("label") and the invisible hit area ("filter"). An empty image is a programming error:
    // "ERROR : newPushImage needs an image". A picture that can't be read leaves "image" out.
    std::shared_ptr<engine::Group> newPushImage(const newPushImageOptions& options);

    // The pressed face colour without pushedColor: 0.8 x each given component of color,
    // rounded down (alpha only when given); without color, grey 204 at alpha 204.
    static engine::Color pressedColor(const std::optional<btnColor>& color);

private:
    App& app_;
    Module::sound& sound_;
    display& display_;
};

} // namespace Module
