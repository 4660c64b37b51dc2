// The tapping tools the player owns, the current tool (the owned tier with the highest id) and
// tool purchases decided against a score handed in. Saves "stage.json" (the six whole records)
// when first made and after every tool bought. Deducts nothing: the store does on "success".
#pragma once

#include "Model/stageData.h"
#include "Module/object.h"

#include <optional>
#include <vector>

class App;

namespace Model {

class stageModel : public Module::object {
public:
    static constexpr const char* file = "stage.json";

    // Loads the list at once, so stage.json exists from the first start on.
    explicit stageModel(App& app);

    // Re-reads stage.json (or adopts the catalogue and writes it), dispatches "stage-get" {data}.
    std::vector<stage>& get();
    // The current tool; dispatches "stage-getBackground" {stage}.
    const stage& getBackground();
    // Buys tier id with score (the score model's when none is given); dispatches "stage-buy"
    // {stage, cost, stages, result "success"|"failure", reason "cost"|"opened"|"locked"}.
    void buy(int id, std::optional<double> score = std::nullopt);
    void save();

private:
    const stage& current() const;
    void rememberCurrent();

    App& app_;
    stageData& data_;
    std::vector<stage> list_;
    nlohmann::ordered_json currentJson_; // the current tool as events carry it, made once per change
};

} // namespace Model
