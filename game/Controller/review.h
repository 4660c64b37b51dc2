// The review prompt: a popup asking for a store review, reporting "review-tapEventListener" {value}.
// Stand-in until the prompt exists: it shows nothing and sends nothing.
#pragma once

#include "Module/object.h"

#include <functional>

class App;

namespace Controller {

class review : public Module::object {
public:
    explicit review(App&) {}
    void show() {}
    void remove() {}
    void prepare(std::function<void()> done = {}) { (void)done; } // preloads the review picture
};

} // namespace Controller
