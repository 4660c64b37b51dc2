// The share's wait of 5400 s between two shares that earn a fever bell, saved in "share.json".
// Stand-in until the share wait exists: it counts nothing and saves nothing.
#pragma once

#include "Module/object.h"

class App;

namespace Model {

class shareModel : public Module::object {
public:
    explicit shareModel(App&) {}
    void init() {} // starts the wait's countdown
    void post() {} // a share was sent: the wait starts again
};

} // namespace Model
