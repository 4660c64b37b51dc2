#include "Model/tutorialModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "Module/library.h"
#include "Module/lua.h"

#include <cmath>

namespace Model {

namespace {

// The step a file's text names, or -1 when it names none of 0 … 4.
int stepOf(const std::string& text) {
    auto n = lua::tonumber(text);
    if (!n || *n != std::floor(*n) || *n < 0 || *n > tutorialModel::lastStep) return -1;
    return static_cast<int>(*n);
}

} // namespace

tutorialModel::tutorialModel(App& app) : app_(app) {}

void tutorialModel::init() {
    if (loaded_) return;
    loaded_ = true;
    auto text = saveFile::readText(app_, file);
    if (text) {
        const int step = stepOf(*text);
        if (step >= 0) {
            step_ = step;
            return;
        }
        // A step the game can't read would hold back the tutorial, the cats, the visits and
        // the ads for good; the player replays the tutorial instead, and the file stays aside.
        saveFile::reject(app_, file, "not a step from 0 to 4");
    }
    step_ = 0;
    save();
}

void tutorialModel::save() {
    if (!app_.require<Module::library>().writeText(file, lua::tostring(static_cast<double>(step_))))
        app_.print({"save file not written", file});
}

int tutorialModel::get() {
    init();
    return step_;
}

void tutorialModel::tutorial(int step) {
    init(); // an unreadable file is kept aside first, never silently overwritten
    step_ = step;
    save();
}

} // namespace Model
