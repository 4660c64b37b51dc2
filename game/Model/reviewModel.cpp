#include "Model/reviewModel.h"

#include "App.h"
#include "Model/saveFile.h"

namespace Model {

reviewModel::reviewModel(App& app) : app_(app) {}

void reviewModel::init() {
    if (loaded_) return;
    loaded_ = true;
    auto saved = saveFile::read(app_, file); // undecodable text is kept aside by read
    if (saved && !saved->is_object()) {
        saveFile::reject(app_, file, "not a record of the review flag");
        saved.reset();
    }
    if (!saved) {
        review_ = false;
        save();
        return;
    }
    // The flag is read the way the game always tested it: anything but absent, null or false
    // counts as reviewed.
    review_ = saveFile::boolean(*saved, "review").value_or(false);
}

void reviewModel::save() { saveFile::write(app_, file, {{"review", review_}}); }

bool reviewModel::get() {
    init();
    return review_;
}

void reviewModel::review() {
    init();
    review_ = true;
    save();
}

} // namespace Model
