// The promoted-app offer (`store_model`): asked of the game server once per run
// ("store/reward.php") and kept for the run as the store's card. Saves nothing; an answer
// without an offer leaves none, one that is not a JSON object leaves the offer as it was.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

class App;

namespace Model {

class store_model : public Module::object {
public:
    explicit store_model(App& app) : app_(app) {}

    // POSTs uid, token and platform (a field without a value is left out).
    void getReward();
    // Takes a status-200 answer's text (what getReward's listener does).
    void onAnswer(const std::string& response);

    // The offer {id, url, image, name, price}: null until an answer names one.
    nlohmann::ordered_json reward;
    // Whether there is an offer to show: a non-empty object.
    bool hasReward() const { return reward.is_object() && !reward.empty(); }

private:
    App& app_;
};

} // namespace Model
