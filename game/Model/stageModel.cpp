/*
 * Lays the saved tool records over the catalogue, works out the current tool and decides
 * purchases. The constructor fills list_ through get; buy marks a record opened, saves the list
 * and announces the result. currentJson_ is a copy made by rememberCurrent, so code that changes
 * an opened flag must call that before getBackground, or the event carries the former tool.
 */
#include "Model/stageModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "Model/scoreModel.h"

namespace Model {

stageModel::stageModel(App& app) : app_(app), data_(app.require<stageData>()) { get(); }

std::vector<stage>& stageModel::get() {
    const auto& catalogue = data_.get();
    std::optional<std::vector<stage>> loaded;
    if (auto saved = saveFile::read(app_, file)) {
        // One entry that is not an object, or an empty list, rejects the whole file.
        bool shaped = saved->is_array() && !saved->empty();
        for (const auto& r : *saved) shaped = shaped && r.is_object();
        if (shaped) {
            loaded.emplace();
            // The list takes the catalogue's length: a file of 4 records gets tiers 5 and 6 from
            // the catalogue, and records past the sixth are ignored.
            for (size_t i = 0; i < catalogue.size(); ++i)
                loaded->push_back(i < saved->size() ? stageFromJson((*saved)[i], catalogue[i]) : catalogue[i]);
            (*loaded)[0].opened = true; // the starting tool is never lost
        } else {
            saveFile::reject(app_, file, "not a list of tool records");
        }
    }
    if (loaded) {
        list_ = std::move(*loaded);
    } else {
        list_ = catalogue;
        save();
    }
    rememberCurrent();
    Event ev("stage-get");
    ev["data"] = nlohmann::ordered_json::array();
    for (const stage& s : list_) ev["data"].push_back(toJson(s));
    dispatchEvent(ev);
    return list_;
}

const stage& stageModel::current() const {
    // The last opened record wins: with 1, 2 and 4 opened it is tier 4. list_ must not be empty.
    const stage* best = &list_.front();
    for (const stage& s : list_)
        if (s.opened) best = &s;
    return *best;
}

void stageModel::rememberCurrent() { currentJson_ = toJson(current()); }

const stage& stageModel::getBackground() {
    if (list_.empty()) get();
    Event ev("stage-getBackground");
    ev["stage"] = currentJson_;
    dispatchEvent(ev);
    return current();
}

void stageModel::buy(int id, std::optional<double> score) {
    const double have = score.value_or(scoreModel::current(app_));
    if (list_.empty()) get();
    if (id < 1 || id > static_cast<int>(list_.size())) {
        // No such tier: nothing to sell.
        Event ev("stage-buy", {{"stage", nullptr}, {"cost", 0.0}, {"result", "failure"}, {"reason", "locked"}});
        ev["stages"] = nlohmann::ordered_json::array();
        for (const stage& s : list_) ev["stages"].push_back(toJson(s));
        dispatchEvent(ev);
        return;
    }
    const double cost = list_[id - 1].coin;
    const int currentId = getBackground().id;
    const char* reason = nullptr;
    // The order decides the reason: an owned tool with too low a score reports "cost". Tiers may
    // be skipped upwards but not bought later: with tier 4 current, 6 can be bought while an
    // unowned 3 is "locked".
    if (have < cost) reason = "cost";
    else if (list_[id - 1].opened) reason = "opened";
    else if (id <= currentId) reason = "locked";
    if (!reason) {
        list_[id - 1].opened = true;
        save();
        rememberCurrent();
        getBackground();
    }
    Event ev("stage-buy", {{"stage", toJson(list_[id - 1])}, {"cost", cost}});
    ev["stages"] = nlohmann::ordered_json::array();
    for (const stage& s : list_) ev["stages"].push_back(toJson(s));
    ev["result"] = reason ? "failure" : "success";
    if (reason) ev["reason"] = reason;
    dispatchEvent(ev);
}

void stageModel::save() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const stage& s : list_) list.push_back(toJson(s));
    saveFile::write(app_, file, list);
}

} // namespace Model
