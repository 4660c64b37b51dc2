// The mischievous cat's visit in play: which of the four visitors is on the field and the 5 s
// after which it carries off a share of the cats unless it is tapped away. Saves nothing (the
// visits planned while the game is closed belong to the score model); it deducts nothing itself.
#pragma once

#include "Model/visitorModel.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Model {

// One mischievous cat (`enemy`).
struct enemy {
    int id = 0;
    std::string name;   // shown nowhere
    std::string image;  // walking frame 1 ("-1"), a "local://" path
    std::string image2; // walking frame 2 ("-2")
    std::string image3; // the attacking pose ("-3")
    std::string image4; // the punched pose ("-4")
    double atack = 0;   // the share of the cats an attack takes, 0 to 1
};

// A record as the visitor events carry it, fields in table order.
nlohmann::ordered_json toJson(const enemy& e);
// A record from an event's table: the catalogue record of its id, with any field the table
// holds in the right type taken from it; nothing for an id that names no visitor.
std::optional<enemy> enemyFromJson(const nlohmann::ordered_json& j);

// The four visitors, in id order.
template <> const std::vector<enemy>& visitorModelOf<enemy>::list();

class enemyModel : public visitorModelOf<enemy> {
public:
    static constexpr double atackDelayMs = 5000; // from its appearance to its attack
    static constexpr double timerStartMs = 6000; // timerStart's delay

    // Listens to the score model for "score-showEnemy" (a visit that fell due while closed).
    explicit enemyModel(App& app);

    // A visitor drawn at random comes (the id is ignored): "enemy-appear" {enemy}. Its own
    // attack follows 5000 ms later; a visitor already there is replaced, and its attack
    // timer is cancelled, so no visitor ever attacks before its own 5 s.
    void show(std::optional<int> id = std::nullopt) override;
    // "enemy-atack" {atack: the visitor's share}, then remove(false). Nothing without a visitor.
    void atack();
    // "enemy-remove" {kill}; the visit ends (its attack timer with it). Nothing without a visitor.
    void remove(bool kill = false);
    // Tapped away: "enemy-killed" {kill: false} (always), the attack is called off, remove(true).
    void killed();
    bool atackPending() const { return visitEndPending(); }
};

} // namespace Model
