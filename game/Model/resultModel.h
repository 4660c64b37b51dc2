// The achievement list as the game hands it out: the saved copy "result.json" of the documents
// folder when it holds a list of records, else the built-in list. Read on the first get and kept
// for the run; nothing writes it. Each get dispatches "result-get" {data}.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <optional>

class App;

namespace Model {

class resultModel : public Module::object {
public:
    static constexpr const char* file = "result.json";

    explicit resultModel(App& app);
    // The list; "result-get" {data = the list} goes out first.
    const nlohmann::ordered_json& get();

private:
    App& app_;
    std::optional<nlohmann::ordered_json> list_;
};

} // namespace Model
