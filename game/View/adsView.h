// The rewarded-video icon of the play field and its popup ("adsView-show", "adsView-cancel").
// Stand-in until the icon exists: it draws nothing and sends nothing.
#pragma once

#include "Module/object.h"

#include "engine/display/Group.h"

class App;

namespace View {

class adsView : public Module::object {
public:
    explicit adsView(App&) {}
    // The icon with its 110 x 110 hit rectangle's top-left at (x, y) in group; nothing yet.
    void show(engine::Group&, double, double) {}
    void remove() {}
};

} // namespace View
