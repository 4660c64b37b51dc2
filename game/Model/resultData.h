// The built-in list of the 30 achievements (condition label, kind, threshold), in their fixed
// order. Nothing counts progress towards them or marks one reached: every row stays unopened.
// Saves nothing, dispatches nothing; the list is made once and shared.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

class App;

namespace Model {

class resultData : public Module::object {
public:
    static constexpr size_t count = 30;

    explicit resultData(App&);
    // The list itself (not a copy): records {name, type, score, opened false, date null}.
    const nlohmann::ordered_json& get() const { return list_; }

private:
    nlohmann::ordered_json list_;
};

} // namespace Model
