/*
 * Stacks the tap area, mark, plate and countdown in one group, then lets the model's events switch
 * between the waiting and ready looks. Taps read the state those events left behind and hand it to
 * the owner's callback.
 */
#include "View/waitIcon.h"

#include "App.h"
#include "Module/sound.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/lua.h"

namespace View {

waitIcon::waitIcon(App& app, engine::Group& parent, double left, double top, Module::object& model,
                   const std::string& eventName, std::function<void(bool ready)> onTap)
    : app_(app), model_(model), eventName_(eventName) {
    auto& display = app.require<Module::display>();
    group_ = parent.newGroup();
    group_->x = left;
    group_->y = top;
    const double c = size / 2; // the tap area's centre, in the icon's own coordinates

    auto area = Module::newHitArea(*group_, 0, 0, size, size);
    area->name = "tap";
    area->on("tap", [this, onTap = std::move(onTap)](engine::TouchEvent&) {
        auto& s = app_.require<Module::sound>();
        s.play(s.btn);
        // ready() is read at the moment of the tap, so the callback gets the current state, not
        // the one at construction.
        onTap(ready());
        return true;
    });
    mark_ = display.newImage(*group_, app.g.ImgDir + "game/ok.png");
    if (mark_) {
        // With c = 55 the mark's centre lands at (95, 15), the area's upper right corner.
        mark_->x = c + 40;
        mark_->y = c - 40;
    }
    plate_ = display.newImage(*group_, app.g.ImgDir + "game/nextbg.png");
    if (plate_) {
        plate_->x = c;
        plate_->y = c;
    }
    engine::TextDef t;
    // Stands until a "wait" event brings its own time.
    t.text = "3:00";
    t.size = 30;
    t.bold = true;
    t.color = {43, 31, 7, 255};
    text_ = group_->newText(t);
    text_->x = c;
    text_->y = c + 15;

    listener_ = makeListener([this](Event& e) { onModel(e); });
    model_.addEventListener(listener_);
}

// model_ is a plain reference, so the model must outlive the icon.
waitIcon::~waitIcon() { model_.removeEventListener(listener_); }

void waitIcon::onModel(Event& e) {
    if (e.name != eventName_) return;
    const std::string phase = e.text("phase");
    if (phase == "wait") {
        // A "wait" without a time keeps the text last shown.
        if (e.has("time")) text_->setText(lua::tostring(e.at("time")));
        text_->isVisible = true;
        if (plate_) plate_->isVisible = true;
        if (mark_) mark_->isVisible = false;
        ready_ = false;
    } else if (phase == "prepared") {
        text_->isVisible = false;
        if (plate_) plate_->isVisible = false;
        if (mark_) mark_->isVisible = true;
        // Kept apart from mark_, which is null when its picture didn't load, so readiness still
        // works then. Other phases change nothing.
        ready_ = true;
    }
}

} // namespace View
