// The ad slot layout of each screen (game, cat list, store, status).
// Stand-in until the layout exists: it places and removes nothing.
#pragma once

class App;

namespace Controller {

class ads {
public:
    explicit ads(App&) {}
    void live() {}         // the home screen's slots, from tutorial step 4 on
    void idol() {}         // the cat list's
    void shop() {}         // the store's
    void status() {}       // the status screen's
    void remove() {}       // every slot down
    void interstitial() {} // a full-screen ad at once
};

} // namespace Controller
