/*
 * Asks the game server for the promoted offer and keeps what the answer names in reward. getReward
 * hands over the request with a listener, which passes on to onAnswer any answer that is not an
 * error.
 */
#include "Model/store_model.h"

#include "App.h"
#include "Module/network.h"

#include "engine/data/Json.h"

namespace Model {

void store_model::getReward() {
    const auto& u = app_.g.userInfoData;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // Before the first registration's answer there is no profile: only the platform goes.
    if (u.is_object() && u.contains("id")) params["uid"] = nlohmann::ordered_json(u["id"]);
    if (u.is_object() && u.contains("token")) params["token"] = nlohmann::ordered_json(u["token"]);
    params["platform"] = app_.g.platform;
    app_.require<Module::network>().request(
        app_.g.urlBase + "store/reward.php", "POST",
        [this](const Module::NetworkEvent& e) {
            // After an error, reward keeps what it held.
            if (!e.isError) onAnswer(e.response);
        },
        params);
}

void store_model::onAnswer(const std::string& response) {
    const nlohmann::ordered_json answer = engine::parseJson(response);
    if (!answer.is_object()) return;
    // A missing key clears an earlier offer to null. The value's shape is not checked here;
    // hasReward turns away anything but a non-empty object.
    reward = answer.contains("reward") ? answer["reward"] : nlohmann::ordered_json();
}

} // namespace Model
