// The share icon of the play field, with its wait, sending "share" once the wait is over.
// Stand-in until the icon exists: it draws nothing and sends nothing.
#pragma once

#include "Module/object.h"

#include "engine/display/Group.h"

class App;

namespace View {

class shareView : public Module::object {
public:
    explicit shareView(App&) {}
    // The icon with its 110 x 110 hit rectangle's top-left at (x, y) in group; nothing yet.
    void newIcon(engine::Group&, double, double) {}
};

} // namespace View
