/*
 * Builds toasts and panels as groups on the engine's stage. The show and create overloads settle
 * position or size and hand over to toast or panel, which assemble the group at alpha 0 and start
 * its fade-in. A toast goes on through a chain of callbacks: end of the fade-in, engine timer,
 * close, removal. A panel stays until close is called with its group. The toast's callbacks hold
 * the group weakly but capture this, so the view has to outlive the toasts it has started.
 */
#include "Plugin/murmura/popup_view.h"

#include "App.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "engine/Engine.h"

namespace Plugin::murmura {

popup_view::popup_view(App& app) : app_(app) {}

std::shared_ptr<engine::Text> popup_view::text(engine::Group& group, const std::string& s, double size, double cx,
                                               double cy, double wrapWidth) {
    engine::TextDef def;
    def.text = s;
    def.size = size;
    def.bold = true;
    def.width = wrapWidth;
    // With wrapWidth 0 the definition keeps its default alignment, and x and y alone place the
    // text.
    if (wrapWidth > 0) def.align = engine::TextAlign::Center;
    auto t = group.newText(def);
    t->x = cx;
    t->y = cy;
    return t;
}

std::shared_ptr<engine::Group> popup_view::show() {
    popupShowOptions defaults;
    // Explicit zeros are needed here: an unset x or y would make the other overload fall back to
    // the screen's centre.
    defaults.x = 0;
    defaults.y = 0;
    return show(defaults);
}

std::shared_ptr<engine::Group> popup_view::show(const popupShowOptions& o) {
    // The two coordinates fall back separately: with just y = 100 set, the box is centred at (W /
    // 2, 100).
    return toast(o, o.x.value_or(app_.g.W / 2), o.y.value_or(app_.g.H / 2));
}

std::shared_ptr<engine::Group> popup_view::toast(const popupShowOptions& o, double cx, double cy) {
    auto& engine = app_.engine();
    auto group = engine.stage().newGroup();
    group->name = "toast";
    // The full-screen catcher of every tap and touch: drawn at object alpha 0, so it costs no
    // blending, yet still takes hits.
    auto catcher = Module::createBlackFilter(0, 0, app_.g.W, app_.g.H, *group, engine::Color{255, 255, 255, 255});
    catcher->alpha = 0;

    engine::RoundedRectDef box;
    // The corner is derived from the centre: cx = 400 and cy = 300 give a box from (220, 190) to
    // (580, 410).
    box.left = cx - boxWidth / 2;
    box.top = cy - boxHeight / 2;
    box.width = boxWidth;
    box.height = boxHeight;
    box.radius = 10;
    box.fill = {0, 0, 0, 200};
    auto boxRect = group->newRoundedRect(box);
    boxRect->name = "box";
    boxRect->on("touch", Module::returnTrue);
    boxRect->on("tap", Module::returnTrue);

    const nlohmann::ordered_json& type = o.type;
    const bool hasType = !type.is_null();
    const bool isNumber = type.is_number();
    // A text type such as "center" matches none of the layouts below, so the main text stays at
    // cy.
    const double layout = isNumber ? type.get<double>() : -1;
    double size = o.size;
    double textY = cy;
    engine::DisplayObjectRef picture;
    if (isNumber && layout == 35) {
        // With a subText the two lines share the box: for cy = 300 the main text goes to 282 and
        // the sub text to 338. Without one the main text keeps the centre.
        if (!o.subText.empty()) {
            textY = cy - 18;
            text(*group, o.subText, o.size, cx, cy + 38)->name = "subText";
        }
    } else if (isNumber && layout == 45) {
        text(*group, o.tText, o.size, cx, cy - 45)->name = "tText";
        text(*group, o.bText, o.size, cx, cy + 45)->name = "bText";
    } else if (isNumber && layout == 0) {
        textY = cy + 55;
        // Layout 0 replaces the options' size for a text that does not wrap. For cy = 300 the text
        // sits at 355 and the picture at 270.
        size = 32;
        if (!o.image.empty()) {
            picture = app_.require<Module::display>().newImage(*group, o.image);
            // When no picture comes back, the toast goes up with its text alone.
            if (picture) {
                picture->x = cx;
                picture->y = cy - 30;
                picture->name = "image";
            }
        }
    }
    // This has to follow the layouts, because it overrides the textY they chose. The picture is
    // made transparent but remains in the group.
    if (o.top == 1 || o.center == 1) {
        textY = cy;
        if (picture) picture->alpha = 0;
    }
    if (hasType) {
        // "multi" makes the text again, wrapped, in the options' size (also for layout 0).
        auto main = o.multi ? text(*group, o.text, o.size, cx, textY, 300) : text(*group, o.text, size, cx, textY);
        main->name = "text";
    }

    group->alpha = 0;
    // The callbacks run after this method has returned, so they take copies of duration and action
    // instead of referring to o. The weak pointer keeps them from holding on to a toast that was
    // removed early.
    std::weak_ptr<engine::Group> weak = group;
    const double duration = o.duration;
    auto action = o.action;
    engine.transitions.to(group, {.timeMs = fadeMs, .alpha = 1, .onComplete = [this, weak, duration, action] {
                                      app_.engine().timers.after(duration, [this, weak, action](engine::TimerEvent&) {
                                          if (auto g = weak.lock()) close(g);
                                          // The action runs even if the group is already gone.
                                          // With the default duration it comes about 200 + 1000 =
                                          // 1200 ms after the call, while the fade-out is just
                                          // beginning.
                                          if (action) action();
                                      });
                                  }});
    return group;
}

void popup_view::close(const std::shared_ptr<engine::Group>& group, std::function<void()> onClosed) {
    // For a null or already removed group nothing happens, and onClosed is not called.
    if (!group || group->removed()) return;
    std::weak_ptr<engine::Group> weak = group;
    app_.engine().transitions.to(group, {.timeMs = fadeMs, .alpha = 0, .onComplete = [weak, onClosed] {
                                             // The group may have been removed during the fade;
                                             // onClosed is called all the same.
                                             if (auto g = weak.lock()) g->removeSelf();
                                             if (onClosed) onClosed();
                                         }});
}

std::shared_ptr<engine::Group> popup_view::create() {
    popupCreateOptions o;
    return panel(o, app_.g.W - 200, 240);
}

std::shared_ptr<engine::Group> popup_view::create(const popupCreateOptions& o) {
    return panel(o, o.width.value_or(app_.g.W - 100), o.height.value_or(300));
}

std::shared_ptr<engine::Group> popup_view::panel(const popupCreateOptions& o, double width, double height) {
    auto& engine = app_.engine();
    auto group = engine.stage().newGroup();
    group->name = "panel";
    if (o.background) Module::createBlackFilter(0, 0, app_.g.W, app_.g.H, *group);
    // Radius 2 directly: the same corners as a ten-times shape scaled down to a tenth.
    engine::RoundedRectDef def;
    def.left = o.x - width / 2;
    def.top = o.y - height / 2;
    def.width = width;
    def.height = height;
    def.radius = 2;
    auto plate = group->newRoundedRect(def);
    plate->name = "plate";
    plate->on("touch", Module::returnTrue);
    plate->on("tap", Module::returnTrue);
    if (o.close == 1) {
        Module::newRectOptions b;
        b.group = group.get();
        b.str = o.str;
        b.fontSize = 27;
        b.fontColor = Module::btnColor(255, 255, 255);
        b.width = 490;
        b.height = 65;
        b.rounded = 10;
        b.color = Module::btnColor(0, 0, 0);
        auto action = o.action;
        // A tap runs the action and returns true; it does not close the panel, which is left to
        // the action or the caller.
        b.action = [action](engine::TouchEvent&) {
            if (action) action();
            return true;
        };
        auto button = app_.require<Module::btn>().newRect(b);
        button->name = "button";
        button->x = -245;
        button->y = 70;
    }
    group->alpha = 0;
    auto action = o.action;
    engine.transitions.to(group, {.timeMs = fadeMs, .alpha = 1, .onComplete = [action] {
                                      if (action) action();
                                  }});
    return group;
}

} // namespace Plugin::murmura
