// The friends who may visit the play field: which one is there, the 10 s after which it leaves
// untapped, and the timed bonus it grants when tapped (the game scene hands it to the score
// model). Saves nothing; applies no bonus itself. No path of the game brings a friend today.
#pragma once

#include "Model/visitorModel.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Model {

// One friend (`friend`, a C++ keyword).
struct friend_ {
    int id = 0;
    std::string name;                // shown nowhere
    std::string image;               // walking frame 1, a "local://" path
    std::string image2;              // walking frame 2
    std::string bonus;               // the kind of bonus: "increment" or "tap"
    std::optional<double> increment; // production times this
    std::optional<double> tap;       // cats per tap times this
    double duration = 0;             // of the bonus, ms
};

// A record as the friend events carry it, fields in table order (a missing multiplier is null).
nlohmann::ordered_json toJson(const friend_& f);
// The catalogue record of the table's id, or nothing for an id that names no friend.
std::optional<friend_> friendFromJson(const nlohmann::ordered_json& j);

// The two friends, in id order.
template <> const std::vector<friend_>& visitorModelOf<friend_>::list();

class friendModel : public visitorModelOf<friend_> {
public:
    static constexpr double leaveMs = 10000; // an untapped friend's stay
    static constexpr double timerStartMs = 4000; // timerStart's delay

    // Listens to the score model for "score-showFriend".
    explicit friendModel(App& app);

    // Friend id (one drawn at random when none is given) comes: "friend-appear" {friend}; it
    // leaves 10000 ms later. Nothing while a friend is there, nor for an id that names no friend.
    void show(std::optional<int> id = std::nullopt) override;
    // Tapped: "friend-bonus" {friend}, then remove(). Nothing without a friend.
    void bonus();
    // "friend-remove"; the visit ends and its leave timer is cancelled, so it can never send a
    // later friend away early. Nothing without a friend.
    void remove();
    // Calls timerStart's friend off. Nothing in the game calls either.
    void timerStop() { cancelPlannedVisit(); }

    bool leavePending() const { return visitEndPending(); }
};

} // namespace Model
