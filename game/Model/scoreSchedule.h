// The mischievous cat's visits while the game is closed, as the score model plans and settles
// them: one planned visit, its record in "schedule.json", and the rules' numbers and texts.
// The planning and the settlement themselves are members of Model::scoreModel (scoreSchedule.cpp).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Model {

// One planned visit (`schedule`).
struct schedule {
    int64_t datetime = 0;       // wall clock, epoch seconds, when the visit falls
    std::string type = "enemy"; // the mischievous cat; "friend1" and "friend2" are never planned
    std::string alert;          // the text of its local notification
    bool set = false;           // its notification is scheduled
    bool defend = false;        // a teaser held at the last planning covers it (nothing reads it)
    bool done = false;          // brought into the running game (written only when true)
};

nlohmann::ordered_json toJson(const schedule& s);
// An entry as the file holds it; nothing without a whole datetime or a type.
std::optional<schedule> scheduleFromJson(const nlohmann::ordered_json& j);

struct scheduleRules {
    static constexpr const char* file = "schedule.json";
    static constexpr int planned = 5; // visits kept ahead
    static constexpr int64_t spacingSeconds = 7200;
    static constexpr int64_t recentSeconds = 600; // a visit this new comes into the game instead
    static constexpr double kept = 0.8;           // of the cats, after a visit carried some off
    static constexpr double showDelayMs = 800;    // before a recent visit enters the game
    static constexpr double alertDelayMs = 1000;  // before the alert of what happened away
    static constexpr double minNotificationSeconds = 1;

    static constexpr const char* enemyAlert = "いたずら猫が出ました！猫じゃらしで追い払おう！";
    static constexpr const char* friend1Alert = "神オタ出現!フィーバーで1エール100倍!!";
    static constexpr const char* friend2Alert = "東P出現! フィーバーで売上3倍!!";
    static constexpr const char* alertTitle = "いたずら猫が来たよ！";
};

} // namespace Model
