// The ad dispatcher: named ad slots, the ad configuration ("hidden_wall") and the ads' events.
// Stand-in until the ad services exist: it shows no slot and sends no event; init asks nothing.
#pragma once

#include "Module/object.h"

#include <string>

class App;

namespace Plugin {

class ads : public Module::object {
public:
    explicit ads(App&) {}
    void init() {}                    // asks the game server for the ad configuration
    void show(const std::string&) {}  // places a named slot ("interstitial", "rewardedVideo", ...)
    void remove(const std::string&) {}
    void hide() {}                    // takes every slot down while a popup is up
    void display() {}                 // brings them back
};

} // namespace Plugin
