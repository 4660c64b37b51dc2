// The social service client's short messages: a dark box with one to three lines (and maybe a
// picture) that fades in, stays about a second and closes itself (a toast), and a white panel
// with one button that the caller closes. Each toast or panel is its own group on the engine's
// stage; several may be up at once. It dispatches nothing and saves nothing.
#pragma once

#include "Module/object.h"
#include "engine/display/Display.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin::murmura {

struct popupShowOptions {
    // The layout: "center", 35, 45 or 0; none shows no text (another value: the text centred).
    nlohmann::ordered_json type;
    std::string text, subText, tText, bText;
    std::string image;            // layout 0's picture, through the image constructor
    double size = 32;             // font size of the texts
    bool multi = false;           // the main text wraps at 300 and is centred line by line
    int top = 0, center = 0;      // 1: the main text on the box's centre, the picture hidden
    std::optional<double> x, y;   // the box's centre; the screen's centre
    double duration = 1000;       // ms between the end of the fade-in and the closing
    std::function<void()> action; // called when the toast starts to close
};

struct popupCreateOptions {
    std::optional<double> width, height; // _W - 100 and 300
    double x = 0, y = 0;                 // the panel's centre
    bool background = false;             // a black veil under the panel
    int close = 0;                       // 1: one button
    std::string str;                     // the button's label
    std::function<void()> action;        // after the fade-in; also the button's tap action
};

class popup_view : public Module::object {
public:
    static constexpr double boxWidth = 360, boxHeight = 220; // whatever the options say
    static constexpr double fadeMs = 200;

    explicit popup_view(App& app);

    // A toast with the module's defaults: an empty box centred on the screen's top-left corner.
    std::shared_ptr<engine::Group> show();
    std::shared_ptr<engine::Group> show(const popupShowOptions& options);
    // Fades the group out, then removes it and calls onClosed.
    void close(const std::shared_ptr<engine::Group>& group, std::function<void()> onClosed = {});
    // The panel without options: _W - 200 by 240 at (0, 0).
    std::shared_ptr<engine::Group> create();
    std::shared_ptr<engine::Group> create(const popupCreateOptions& options);

private:
    std::shared_ptr<engine::Text> text(engine::Group& group, const std::string& s, double size, double cx, double cy,
                                       double wrapWidth = 0);
    std::shared_ptr<engine::Group> toast(const popupShowOptions& options, double cx, double cy);
    std::shared_ptr<engine::Group> panel(const popupCreateOptions& options, double width, double height);

    App& app_;
};

} // namespace Plugin::murmura
