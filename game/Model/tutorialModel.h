// The first-run tutorial's step, 0 (first start) to 4 (done), which start-up, the falling cats,
// the visits and the ad slots read. Saves "tutorial.json" as the bare step number ("0" … "4")
// at every change. It checks no order: start-up's listeners decide when the step moves on.
#pragma once

#include "Module/object.h"

class App;

namespace Model {

class tutorialModel : public Module::object {
public:
    static constexpr const char* file = "tutorial.json";
    static constexpr int lastStep = 4; // the tutorial is done

    explicit tutorialModel(App& app);

    // Loads the step once per run: with no file the step is 0 and is written at once. A file
    // that holds anything but a whole number from 0 to 4 is kept aside (".corrupt-" name) and
    // the step starts again at 0, written at once. Later calls do nothing.
    void init();
    void save();
    // The step (loads first if needed).
    int get();
    // Sets the step and saves it; neither the value nor the order is checked.
    void tutorial(int step);

private:
    App& app_;
    bool loaded_ = false;
    int step_ = 0;
};

} // namespace Model
