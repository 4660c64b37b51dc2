/*
 * Builds the tool catalogue from a constant table and turns tool records into JSON and back. build
 * derives ids, picture paths and ownership from a row's position; the constructor keeps one such
 * list, and picturePaths makes its own, so it needs no instance. Reading lays a saved record over
 * its catalogue record, so a damaged field costs only itself.
 */
#include "Model/stageData.h"

#include "Model/saveFile.h"

#include <algorithm>

namespace Model {

namespace {

// Holds only what cannot be derived from the tier number; build adds the rest.
struct Row {
    const char* name;
    const char* detail;
    double point;
    double coin;
    const char* coinText;
};

// Each tier brings 20 to 100 times the cats of the one before for 10 to 100 times its price.
const Row kStages[stageData::count] = {
    {" ノーマルステージ", "ノーマルステージノーマルステージノーマルステージノーマルステージ", 1, 0, "0"},
    {"ノーマルねこつまみ", "ねこつまみでねこを降らせる。1タップ20匹。", 20, 50000, "5万"},
    {"レアねこつまみ", "ねこつまみでねこを降らせる。1タップ400匹。", 400, 500000, "50万"},
    {"スーパーレアねこつまみ", "ねこつまみでねこを降らせる。1タップ10,000匹。", 10000, 50000000, "5,000万"},
    {"ウルトラスーパーレアねこつまみ", "ねこつまみでねこを降らせる。1タップ1,000,000匹。", 1000000, 5000000000, "50億"},
    {"レジェンドねこつまみ", "ねこつまみでねこを降らせる。1タップ100,000,000匹。", 100000000, 500000000000, "5,000億"},
};

std::vector<stage> build() {
    std::vector<stage> list;
    list.reserve(stageData::count);
    // Ids start at 1 and rows at 0: id 2 reads kStages[1], price 50,000 and 20 cats per tap, and
    // names the pictures 2-1.png, 2-2.png, 2.jpg and 2.png.
    for (int id = 1; id <= stageData::count; ++id) {
        const Row& r = kStages[id - 1];
        const std::string n = std::to_string(id);
        stage s;
        s.id = id;
        s.name = r.name;
        s.detail = r.detail;
        s.coin = r.coin;
        s.coinText = r.coinText;
        s.point = r.point;
        s.image = "local://Images/stages/background/" + n + "-1.png";
        s.image2 = "local://Images/stages/background/" + n + "-2.png";
        s.background = "local://Images/stages/background/" + n + ".jpg";
        s.icon = "local://Images/stages/icon/" + n + ".png";
        // Only the first tier, priced 0, starts out owned.
        s.opened = id == 1;
        list.push_back(std::move(s));
    }
    return list;
}

} // namespace

nlohmann::ordered_json toJson(const stage& s) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = s.id;
    j["name"] = s.name;
    j["detail"] = s.detail;
    j["coin"] = s.coin;
    j["coinText"] = s.coinText;
    j["point"] = s.point;
    j["image"] = s.image;
    j["image2"] = s.image2;
    j["background"] = s.background;
    j["icon"] = s.icon;
    j["opened"] = s.opened;
    return j;
}

stage stageFromJson(const nlohmann::ordered_json& j, const stage& cat) {
    // The id stays the catalogue's: a saved id is not read, so the caller's pairing decides the
    // tier.
    stage s = cat;
    if (!j.is_object()) return s;
    s.name = saveFile::text(j, "name").value_or(cat.name);
    s.detail = saveFile::text(j, "detail").value_or(cat.detail);
    s.coin = saveFile::number(j, "coin").value_or(cat.coin);
    // A negative price counts as missing, while 0 passes because the first tier costs that.
    if (s.coin < 0) s.coin = cat.coin;
    s.coinText = saveFile::text(j, "coinText").value_or(cat.coinText);
    s.point = saveFile::number(j, "point").value_or(cat.point);
    if (s.point < 0) s.point = cat.point;
    s.image = saveFile::text(j, "image").value_or(cat.image);
    s.image2 = saveFile::text(j, "image2").value_or(cat.image2);
    s.background = saveFile::text(j, "background").value_or(cat.background);
    s.icon = saveFile::text(j, "icon").value_or(cat.icon);
    s.opened = saveFile::boolean(j, "opened").value_or(cat.opened);
    return s;
}

stageData::stageData(App&) : stages_(build()) {}

std::vector<std::string> stageData::picturePaths() {
    std::vector<std::string> paths;
    for (const stage& s : build())
        for (const std::string* p : {&s.image, &s.image2, &s.background, &s.icon}) paths.push_back(p->substr(8));
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace Model
