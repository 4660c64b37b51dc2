// The fixed catalogue of the fifteen cats: their records with four production items each, and
// for every cat the two growth curves (the price of a level, the cats per second of a level).
// Holds no progress and saves nothing; the cat model copies it as a new player's starting list.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

class App;

namespace Model {

// One production item of a cat (`item`).
struct item {
    int id = 0;      // 1-4 within its cat
    int charaId = 0; // the cat that owns it
    std::string name;
    std::string image;   // "local://" path
    bool opened = false; // bought
    int mustLevel = 1;   // the cat's level needed to buy it
    double effect = 1;   // the production multiplier it gives
    std::string detail;
    double cost = 0; // cats
};

// One set of poses a falling cat is drawn with: move, normal, hit, surprised.
struct poseSet {
    std::string image, image2, image3, image4;
};

// One cat (`chara`).
struct chara {
    int id = 0;                  // 1-15, also its unlock order
    std::vector<poseSet> images; // a falling cat draws one set at random
    std::string icon;
    std::string name;
    std::string detail;
    double unlockPoint = 0; // cats needed to unlock it
    int level = 1;
    bool opened = false;
    std::vector<item> items; // items[0] is item 1

    const item* itemAt(int itemId) const {
        return itemId >= 1 && itemId <= static_cast<int>(items.size()) ? &items[itemId - 1] : nullptr;
    }
    item* itemAt(int itemId) {
        return itemId >= 1 && itemId <= static_cast<int>(items.size()) ? &items[itemId - 1] : nullptr;
    }
};

// The growth curves of one cat.
struct charaCulc {
    double A = 0; // price scale
    double k = 0; // cats per second per level
    // The cats that reaching level L costs: floor(A * e^(0.1398 L)), about 15 % more a level.
    double levelupCulc(int level) const;
    // Cats per second at level L, before items; keeps its fraction (0.1 * 3 = 0.3).
    double incrementCulc(int level) const { return k * level; }
};

// Records as the save file and the events carry them, fields in table order.
nlohmann::ordered_json toJson(const item& it);
nlohmann::ordered_json toJson(const chara& c);
// A saved record over its catalogue record: every field the save lacks, or holds in the wrong
// type, comes from the catalogue. The id is always the catalogue's.
chara charaFromJson(const nlohmann::ordered_json& saved, const chara& catalogue);

class charaData : public Module::object {
public:
    static constexpr int count = 15;

    explicit charaData(App& app);

    // The catalogue (15 records, element id-1 is cat id). Never changed after the load.
    const std::vector<chara>& getCharas() const { return charas_; }
    // The curves (element id-1 is cat id).
    const std::vector<charaCulc>& getCulcs() const { return culcs_; }
    // Cat id of the catalogue, or nothing outside 1-15.
    const chara* at(int id) const { return id >= 1 && id <= count ? &charas_[id - 1] : nullptr; }

    // Every picture the catalogue names, and those the screens build from it (the item badges
    // "idolPage/x<effect>.png" and "idolPage/lock<effect>.png", the share picture of each cat),
    // as paths inside the resource folder ("Images/chara/1.png"), sorted, each once.
    static std::vector<std::string> picturePaths();

private:
    std::vector<chara> charas_;
    std::vector<charaCulc> culcs_;
};

} // namespace Model
