// The player's progress over the fifteen cats: which are unlocked, their levels, their items;
// their production and the game's rate. Saves "charaData.json" (the 15 whole records) at every
// change. Decides against a score it is handed and deducts nothing: the caller does on "success".
#pragma once

#include "Model/charaData.h"
#include "Module/object.h"

#include <optional>
#include <random>
#include <vector>

class App;

namespace Model {

class charaModel : public Module::object {
public:
    static constexpr const char* file = "charaData.json";

    explicit charaModel(App& app);

    // The player's list (element id-1 is cat id); loads it on first use.
    std::vector<chara>& get();
    // The decoded save file, or nothing (no file, not decodable, empty).
    std::optional<std::vector<chara>> getFromSaveData();
    // The catalogue.
    const std::vector<chara>& getFromLocal() const;
    // The player's record of cat id, or null outside 1-15.
    chara* getFromId(int id);
    // Stores the record at id and dispatches "chara-set" {id, data}.
    void setData(int id, const chara& record);
    void save();

    // Dispatches "chara-appear" {chara: the catalogue record of a random unlocked cat}.
    void appear();
    // The catalogue record of cat id as the events carry it (made once: the catalogue never
    // changes), or null outside 1-15.
    const nlohmann::ordered_json* catalogueJson(int id);
    // Cats per second of all cats, and of one (0 when locked or unknown).
    double getAutoIncrementPoint();
    double getIncrement(int id);
    // The price of the cat's next level (0 for an unknown id).
    double getLevelupCost(int id);

    // Each reports in its event: "chara-levelup" {cost, nextLevel, result "success"|"fail"; reason
    // "chara" for a locked or unknown cat}, "chara-open" {cost, data, result "success"|"fail",
    // reason "point"|"chara" (also for a cat already unlocked or unknown: nothing is charged)},
    // "chara-buyItem" {cost, id, item, result "success"|"failuar", reason "chara"|"opened"|"level"|"item"}.
    void levelUp(double score, int id);
    void open(double score, int id);
    void buyItem(int charaId, int itemId);

private:
    App& app_;
    charaData& data_;
    std::vector<chara> list_;                           // empty until loaded
    std::vector<nlohmann::ordered_json> catalogueJson_; // element id-1 is cat id; filled on first use
    // A drop's event, kept between drops of the cat (element id-1): sent again as it is while
    // no listener changed it, so a drop allocates nothing; a changed one is made again.
    std::vector<Event> appearEvents_;
    bool appearing_ = false; // a listener dropping a cat meanwhile gets an event of its own
    std::mt19937_64 random_;
};

} // namespace Model
