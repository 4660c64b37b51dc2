#include "Model/resultData.h"

namespace Model {

namespace {

struct Row {
    const char* name;
    const char* type;
    double score;
};

// The labels speak in the game's own words: taps, cats, tapping tools and the cats held.
// Two labels name a goal other than the threshold beside them, where the threshold breaks its
// row's progression (place 16: one cat, not 50; place 21: 500万, not 50万); the last two state
// their thresholds, so no two achievements read alike.
constexpr Row kRows[] = {
    {"50回タップした", "yale", 50},
    {"100回タップした", "yale", 100},
    {"200回タップした", "yale", 200},
    {"50回連続タップを100回きめた", "straightYale", 50},
    {"100回連続タップを100回きめた", "straightYale", 100},
    {"200回連続タップを100回きめた", "straightYale", 200},
    {"ねこつまみをレベル3まで強くした", "stage", 3},
    {"ねこつまみをレベル5まで強くした", "stage", 5},
    {"ねこを5匹なかまにした", "idolScout", 5},
    {"ねこを10匹なかまにした", "idolScout", 10},
    {"ねこを15匹なかまにした", "idolScout", 15},
    {"レベル100のねこが1匹になった", "idolLevel", 1},
    {"レベル100のねこが5匹になった", "idolLevel", 5},
    {"レベル100のねこが10匹になった", "idolLevel", 10},
    {"レベル100のねこが15匹になった", "idolLevel", 15},
    {"1匹のねこにアイテムを買ってあげた", "idleItem", 50},
    {"5匹のねこにアイテムを買ってあげた", "idleItem", 5},
    {"10匹のねこにアイテムを買ってあげた", "idleItem", 10},
    {"15匹のねこにアイテムを買ってあげた", "idleItem", 15},
    {"タップでねこを5万匹ふやした", "goldYale", 50000},
    {"タップでねこを500万匹ふやした", "goldYale", 500000},
    {"タップでねこを5億匹ふやした", "goldYale", 500000000},
    {"ねこが1億匹あつまった", "totalGold", 100000000},
    {"ねこが1兆匹あつまった", "totalGold", 1000000000000},
    {"ねこが1京匹あつまった", "totalGold", 1e16},
    {"実績を5こ達成した", "result", 5},
    {"実績を10こ達成した", "result", 10},
    {"実績を15こ達成した", "result", 15},
    {"実績を20こ達成した", "result", 20},
    {"実績を25こ達成した", "result", 25},
};
static_assert(std::size(kRows) == resultData::count);

} // namespace

resultData::resultData(App&) : list_(nlohmann::ordered_json::array()) {
    for (const Row& r : kRows)
        list_.push_back({{"name", r.name}, {"type", r.type}, {"score", r.score}, {"opened", false}, {"date", nullptr}});
}

} // namespace Model
