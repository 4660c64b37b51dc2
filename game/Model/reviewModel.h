// The review flag: whether the player has been sent to the game's store page to review it.
// Saves "review.json" {"review": bool} whole at every change; loads it on first use.
// It dispatches nothing and grants nothing (the status screen decides the fever bell).
#pragma once

#include "Module/object.h"

class App;

namespace Model {

class reviewModel : public Module::object {
public:
    static constexpr const char* file = "review.json";

    explicit reviewModel(App& app);

    // Loads the flag once per run: with no file, {"review": false} is written at once. A file
    // that is not a JSON object is kept aside and the flag starts false (and is written).
    // Later calls do nothing.
    void init();
    void save();
    // The flag (loads first if needed).
    bool get();
    // The player was sent to the store page: the flag becomes true and is saved (again, when
    // it already was). It never goes back to false.
    void review();

private:
    App& app_;
    bool loaded_ = false;
    bool review_ = false;
};

} // namespace Model
