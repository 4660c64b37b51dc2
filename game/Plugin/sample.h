// A usage example of the ad dispatcher; nothing in the game loads it. Loaded, it starts the
// dispatcher, asks for a rewarded video with a listener of its own, and shows and takes down a
// header banner and an interstitial, the way a screen would.
#pragma once

#include "Module/object.h"

class App;

namespace Plugin {

class sample {
public:
    explicit sample(App& app);
    ~sample();

    int rewards = 0; // what the listener heard

private:
    App& app_;
    Listener listener_;
};

} // namespace Plugin
