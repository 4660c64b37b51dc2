// The rewarded video's wait and its reward ("adsModel-reward" {item}), saved in "ads.json".
// Stand-in until the video wait exists: it counts nothing, saves nothing and rewards nothing.
#pragma once

#include "Module/object.h"

class App;

namespace Model {

class adsModel : public Module::object {
public:
    explicit adsModel(App&) {}
    void init() {} // starts the wait's countdown
    void show() {} // asks for the rewarded video
};

} // namespace Model
