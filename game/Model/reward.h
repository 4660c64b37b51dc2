// The visits of promoted apps: "rewardFile.json" lists one {"id"} per visit, in order, and only
// grows. A visit opens the app's link and reports "reward" {result "success"} for the first
// visit of that id, "fail" for any later one; the store's controller grants the bell.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

class App;

namespace Model {

class reward : public Module::object {
public:
    static constexpr const char* file = "rewardFile.json";

    explicit reward(App& app);

    // Reads the visit list again (a missing or unusable file is an empty list).
    void init();
    // A visit of app (its id and url): opens the link when it is http or https, dispatches
    // "reward", then appends the id to the list and writes it whole.
    void appGet(const nlohmann::ordered_json& app);

    const nlohmann::ordered_json& visits() const { return list_; }

private:
    App& app_;
    nlohmann::ordered_json list_ = nlohmann::ordered_json::array();
};

} // namespace Model
