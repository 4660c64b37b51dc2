// The fixed catalogue of the six tapping tools ("ねこつまみ"): names, prices, cats per tap and
// pictures. Holds no progress and saves nothing; the tool model copies it as a new player's list.
// Dispatches nothing.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class App;

namespace Model {

// One tool tier (`stage`).
struct stage {
    int id = 0; // 1-6, the tier
    std::string name;
    std::string detail;
    double coin = 0;        // price in cats
    std::string coinText;   // the price as the store writes it
    double point = 0;       // cats per tap
    std::string image;      // the tool holding a cat
    std::string image2;     // the tool after it let go
    std::string background; // a picture per tier no screen shows
    std::string icon;       // the store's picture
    bool opened = false;    // owned
};

// A record as stage.json and the events carry it, fields in table order.
nlohmann::ordered_json toJson(const stage& s);
// A saved record over its catalogue record: a missing or mistyped field is the catalogue's.
stage stageFromJson(const nlohmann::ordered_json& saved, const stage& catalogue);

class stageData : public Module::object {
public:
    static constexpr int count = 6;

    explicit stageData(App& app);

    // The catalogue (element id-1 is tier id).
    const std::vector<stage>& get() const { return stages_; }

    // Every picture the catalogue names, as paths inside the resource folder, sorted.
    static std::vector<std::string> picturePaths();

private:
    std::vector<stage> stages_;
};

} // namespace Model
