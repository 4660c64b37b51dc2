// The cat teasers ("ねこじゃらし") the player holds, the capacity of their case and the teaser
// cases bought; teaser and case purchases decided against a score handed in, with their alerts.
// Saves "sp.json" when first made and after every change. Deducts nothing: the store does.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

class App;

namespace Model {

// The teaser state (`sp`).
struct sp {
    int number = 0;                                    // teasers held
    int box = 2;                                       // capacity
    int opened = 0;                                    // teaser cases bought
    std::string name = "SP";                           // shown nowhere
    std::string detail = "邪魔者からすべてを守るもの"; // shown nowhere
    std::string image = "local://Images/sps/sp.png";   // shown nowhere
    // Filled by getSpInfo (and kept in the file from then on): the next teaser's price (none
    // beyond the tenth), its place, and the capacity.
    std::optional<double> cost;
    std::optional<int> nextNum;
    std::optional<int> limit;
};

// One price row (`spItems`): row k is the k-th teaser held.
struct spItem {
    int id = 0;
    std::string name;
    std::string detail;
    double coin = 0;
    std::string coinText;
    std::string image;
};

// One teaser case (`spbox`), in the order they must be bought.
struct spCase {
    int box = 0; // the capacity it gives
    double coin = 0;
    std::string coinText;
    std::string image;
    std::string name;
    std::string detail;
};

nlohmann::ordered_json toJson(const sp& s);
nlohmann::ordered_json toJson(const spItem& item);
nlohmann::ordered_json toJson(const spCase& box);

class spModel : public Module::object {
public:
    static constexpr const char* file = "sp.json";
    static constexpr int maxTeasers = 10;

    // Reads sp.json at once, or writes the first state.
    explicit spModel(App& app);

    // The ten price rows and the four cases.
    static const std::vector<spItem>& spItems();
    static const std::vector<spCase>& spbox();
    // The price of one more teaser when `held` are held: 100 × 10^(held + 1); none past the tenth.
    static std::optional<double> price(int held);

    // Re-reads sp.json (or takes the first state and writes it); dispatches "sp-get" {sp}.
    const sp& get();
    // Adds cost, nextNum and limit to the state in memory.
    const sp& getSpInfo();
    // {box: the cases, spItems: the price rows, sp: getSpInfo()}; dispatches "sp-getItems" {data}.
    nlohmann::ordered_json getStoreInfo();
    // Teasers held; dispatches "sp-getNum" {number}.
    int getNumber();
    // One teaser more / less (never below 0), saved at once; then getNumber.
    int addNumber();
    int reductionNumber();

    // One teaser for score (the score model's when none is given): its alert, then "sp-buy"
    // {cost, nextNum, nextCost, result "success"|"failure", reason "limited"|"cost"}, then
    // getStoreInfo.
    void buy(std::optional<double> score = std::nullopt);
    // Case k (1-4) for score: its alert, then "spbox-buy" {opened: k, cost, nextBox, nextCost,
    // result, reason "bought"|"unable"|"cost"}, then getStoreInfo. A k that names no case is
    // "unable".
    void buyBox(int k, std::optional<double> score = std::nullopt);
    void save();

    // Nothing in the game calls these. A teaser has no effect in play, so use spends none: it
    // only tells "sp" {phase "erroroccurred", reason "not have."} when none is held; finish
    // has nothing to end.
    void use();
    void finish();

private:
    void alert(const std::string& title, const std::string& message);

    App& app_;
    sp state_;
    bool unsaved_ = false; // the last write failed: what memory holds is newer than the file
    // The store has shown (now or in a session whose file holds them): every write carries
    // cost, nextNum and limit from then on, though get re-reads a file without them.
    bool storeShown_ = false;
};

} // namespace Model
