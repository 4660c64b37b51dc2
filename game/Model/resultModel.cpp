#include "Model/resultModel.h"

#include "App.h"
#include "Model/resultData.h"
#include "Model/saveFile.h"

#include <algorithm>

namespace Model {

namespace {

// A record as the list holds it: a name and a kind as text, a threshold as a number.
bool isRecord(const nlohmann::ordered_json& r) {
    return r.is_object() && saveFile::text(r, "name") && saveFile::text(r, "type") && saveFile::number(r, "score");
}

} // namespace

resultModel::resultModel(App& app) : app_(app) { app_.require<resultData>(); }

const nlohmann::ordered_json& resultModel::get() {
    if (!list_) {
        list_ = app_.require<resultData>().get();
        const auto saved = saveFile::read(app_, file); // undecodable text is kept aside by read
        if (saved && saved->is_array() && std::all_of(saved->begin(), saved->end(), isRecord)) list_ = *saved;
        else if (saved) saveFile::reject(app_, file, "not a list of achievement records");
    }
    dispatchEvent(Event("result-get", {{"data", *list_}}));
    return *list_;
}

} // namespace Model
