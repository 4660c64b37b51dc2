// One icon of the play field's row that waits before it earns a bell (the rewarded video's and
// the share's): a 110 x 110 tap area, the ready mark, the wait plate and its countdown text,
// following "<model>-show" events of its wait model: "wait" {time} shows the plate and the text,
// "prepared" the ready mark. The ready mark's visibility is its only state. Owns no model.
#pragma once

#include "Module/object.h"
#include "engine/display/Group.h"
#include "engine/display/Text.h"

#include <functional>
#include <memory>
#include <string>

class App;

namespace View {

class waitIcon {
public:
    static constexpr double size = 110;

    // Builds the icon in parent with its tap area's top-left at (left, top); onTap(ready) on
    // every tap, after the button sound. Listens to model for events named eventName.
    waitIcon(App& app, engine::Group& parent, double left, double top, Module::object& model,
             const std::string& eventName, std::function<void(bool ready)> onTap);
    ~waitIcon();
    waitIcon(const waitIcon&) = delete;
    waitIcon& operator=(const waitIcon&) = delete;

    bool ready() const { return ready_; } // the ready mark shows
    const std::shared_ptr<engine::Group>& group() const { return group_; }
    engine::Text* countdown() const { return text_.get(); }
    engine::DisplayObject* mark() const { return mark_.get(); }
    engine::DisplayObject* plate() const { return plate_.get(); }

private:
    void onModel(Event& event);

    App& app_;
    Module::object& model_;
    std::string eventName_;
    std::shared_ptr<engine::Group> group_;
    engine::DisplayObjectRef mark_, plate_;
    std::shared_ptr<engine::Text> text_;
    Listener listener_;
    bool ready_ = true; // until the model's first event, a tap counts as ready
};

} // namespace View
