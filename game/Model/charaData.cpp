/*
 * Builds the catalogue from two constant tables and converts its records to and from the JSON of a
 * save. buildCatalogue crosses each cat row with the shared item rows; the constructor keeps that
 * list and, in the same order, the growth curves, so index id-1 fits both. charaFromJson starts
 * from a catalogue record and lays the saved fields over it, while picturePaths builds a catalogue
 * of its own and so needs no instance.
 */
#include "Model/charaData.h"

#include "Model/saveFile.h"
#include "Module/lua.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Model {

// The floor keeps prices whole: for cat 1, level 1 is 14.67 -> 14 and level 2 is 16.87 -> 16. The
// result stays a double because the last cat's prices start above 10^12, beyond a 32-bit int.
double charaCulc::levelupCulc(int level) const { return std::floor(A * std::exp(0.1398 * level)); }

namespace {

// The fifteen cats. Prices follow one pattern throughout:
// - unlockPoint is what the cat's own price curve would ask for level 1, A * e^0.1398,
//   rounded to two significant digits (cat 1: 14.67 -> 15, cat 2: 99.66 -> 100), so unlocking
//   a cat costs about one level more than the cat before could still be bought for;
// - the four items cost the unlock price times 10, 10^3, 10^5 and 10^7 (cat 1: 150, 15000,
//   1500000, 150000000), and every cat has the same four books (x2 from level 1, x20 from 20,
//   x50 from 50, x100 from 100).
// A new cat thus pays itself back at level 1 within minutes for the early cats and within a
// few hours for the last ones, while the rate of the cats before it has grown by items.
struct CatRow {
    const char* name;
    const char* detail;
    double unlockPoint;
    // A and k do not enter the chara record; the constructor copies them into the cat's charaCulc.
    double A;
    double k;
};

// A row's position gives the cat's id, row 0 being cat 1, and picture names are built from that
// id, so moving a row also changes its pictures. Raising count without adding a row still
// compiles, but leaves a row of zeros whose null name would be assigned to a std::string.
const CatRow kCats[charaData::count] = {
    {"パステルとりお", "パステルカラーのなかよし三兄弟。いつも３匹そろって、ころころ転がっている。", 15, 12.754, 0.1},
    {"ぶちねこさん", "白と黒のぶちもようがじまんのねこ。のんびり屋さんで、ひなたぼっこが大好き。", 100, 86.659, 0.5},
    {"くろねこ先生", "メガネをかけた物知りなくろねこ。子ねこたちに毛づくろいのしかたを教えている。", 400, 347.33, 2},
    {"茶トラのとらきち", "元気いっぱいの茶トラ。ねこじゃらしを見ると、ついとびついてしまう。", 2500, 2173.9, 10},
    {"サバトラ兄さん", "面倒見のいいサバトラ。迷子の子ねこをいつもおうちまで送りとどける。", 5100, 4434, 20},
    {"ハチワレ課長", "ハチワレもようの働きもの。毎朝きっちり同じ時間に、ごはんの前ですわって待っている。", 12000, 10434,
     40},
    {"しろたまお嬢", "ふわふわの白い毛がじまんのお嬢さま。ブラッシングの時間がなによりの楽しみ。", 55000, 47826, 100},
    {"くつしたミーコ", "足先だけ白い、くつしたねこ。どこへでもトコトコ歩いていく小さな冒険家。", 250000, 217391, 400},
    {"ねこ番長ゴロー", "町内のねこをたばねる大きなねこ。こわそうに見えて、じつはとってもやさしい。", 1000000, 869564,
     1000},
    {"スコティッシュ伯爵", "折れた耳がトレードマークの上品なねこ。紅茶の香りのクッションがお気に入り。", 2300000,
     2000000, 6666},
    {"ねこ忍者もふ丸", "音もなくあらわれる忍者ねこ。気づくといつのまにか、ひざの上で丸くなっている。", 115000000,
     100000000, 98765},
    {"月のルナ姫", "月夜に生まれたおひめさまねこ。青い目でみつめられると、だれもがメロメロになる。", 345000000,
     300000000, 555555},
    {"ねこ神さま", "ねこたちをみまもる神さま。ひとなですると、ねこがたくさん集まってくるらしい。", 4600000000,
     4000000000, 999999},
    {"宇宙ねこコスモ", "星の海からやってきたねこ。しっぽの先が、きらきらと七色に光っている。", 80500000000, 70000000000,
     10000000},
    {"伝説のみけだま", "ころりんと転がるたびに、ねこを呼びよせる伝説の三毛ねこ。出会えたらとってもしあわせ。",
     1150000000000, 1000000000000, 99999999},
};

struct ItemRow {
    const char* name;
    int mustLevel;
    double effect;
    const char* detail;
    // Multiplied by the owning cat's unlockPoint to give the item's price.
    double costTimesUnlock;
};

// The effect is also part of the badge file names in picturePaths, so a new value here needs
// pictures named after it. The number of rows is repeated in buildCatalogue's item loop.
const ItemRow kItems[4] = {
    {"猫の書（赤）", 1, 2, "生産スピードが２倍にアップ！！", 10},
    {"猫の書（緑）", 20, 20, "生産スピードが20倍にアップ！！", 1e3},
    {"猫の書（黄）", 50, 50, "生産スピードが50倍にアップ！！", 1e5},
    {"猫の書（青）", 100, 100, "生産スピードが100倍にアップ！！", 1e7},
};

// The order must follow poseSet's fields image to image4, which poses fills by position.
const char* const kPoseFolders[4] = {"move", "normal", "hit", "surprised"};

poseSet poses(const std::string& stem) {
    auto at = [&](int i) { return "local://Images/chara/" + std::string(kPoseFolders[i]) + "/" + stem + ".png"; };
    return {at(0), at(1), at(2), at(3)};
}

std::string twoDigits(int id) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", id);
    return buf;
}

// Makes a new player's list: every cat at level 1, no item bought, and cat 1 alone opened. Cats
// and items are appended in id order, which the id-1 lookups in at and itemAt rely on.
std::vector<chara> buildCatalogue() {
    std::vector<chara> list;
    list.reserve(charaData::count);
    for (int id = 1; id <= charaData::count; ++id) {
        const CatRow& row = kCats[id - 1];
        chara c;
        c.id = id;
        c.name = row.name;
        c.detail = row.detail;
        c.unlockPoint = row.unlockPoint;
        c.level = 1;
        c.opened = id == 1;
        if (id == 1) {
            // The trio: three cats of one kind, each with its own poses.
            c.icon = "local://Images/chara/1.png";
            for (int n = 1; n <= 3; ++n) c.images.push_back(poses("01-" + std::to_string(n)));
        } else {
            c.icon = "local://Images/chara/normal/" + twoDigits(id) + ".png";
            c.images.push_back(poses(twoDigits(id)));
        }
        for (int n = 1; n <= 4; ++n) {
            const ItemRow& ir = kItems[n - 1];
            item it;
            it.id = n;
            it.charaId = id;
            it.name = ir.name;
            it.image = "local://Images/items/" + std::to_string(n) + ".png";
            it.opened = false;
            it.mustLevel = ir.mustLevel;
            it.effect = ir.effect;
            it.detail = ir.detail;
            // For cat 2 and item 2 this is 100 * 1000 = 100000.
            it.cost = row.unlockPoint * ir.costTimesUnlock;
            c.items.push_back(std::move(it));
        }
        list.push_back(std::move(c));
    }
    return list;
}

// rfind with position 0 tests the start of the path alone; a path without the prefix comes back
// unchanged.
std::string withoutLocal(const std::string& path) {
    static const std::string prefix = "local://";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

} // namespace

// The keys must stay the same as those itemFromJson reads, or the saved values are passed over for
// the catalogue's. id and charaId are written but not read back.
nlohmann::ordered_json toJson(const item& it) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = it.id;
    j["charaId"] = it.charaId;
    j["name"] = it.name;
    j["image"] = it.image;
    j["opened"] = it.opened;
    j["mustLevel"] = it.mustLevel;
    j["effect"] = it.effect;
    j["detail"] = it.detail;
    j["cost"] = it.cost;
    return j;
}

nlohmann::ordered_json toJson(const chara& c) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = c.id;
    // ordered_json keeps its members in a vector, so adding another key to j can move them and
    // leave this reference dangling. The array must be filled before "icon" is set.
    auto& images = j["images"] = nlohmann::ordered_json::array();
    for (const auto& p : c.images)
        images.push_back({{"image", p.image}, {"image2", p.image2}, {"image3", p.image3}, {"image4", p.image4}});
    j["icon"] = c.icon;
    j["name"] = c.name;
    j["detail"] = c.detail;
    j["unlockPoint"] = c.unlockPoint;
    j["level"] = c.level;
    j["opened"] = c.opened;
    auto& items = j["items"] = nlohmann::ordered_json::array();
    for (const auto& it : c.items) items.push_back(toJson(it));
    return j;
}

namespace {

// A saved value wins over the catalogue's, so a price or effect changed in kItems does not reach a
// record that already holds the field. An entry that is no object yields the catalogue item as it
// is.
item itemFromJson(const nlohmann::ordered_json& s, const item& cat) {
    item it = cat;
    if (!s.is_object()) return it;
    it.name = saveFile::text(s, "name").value_or(cat.name);
    it.image = saveFile::text(s, "image").value_or(cat.image);
    it.opened = saveFile::boolean(s, "opened").value_or(cat.opened);
    it.mustLevel = saveFile::whole(s, "mustLevel").value_or(cat.mustLevel);
    it.effect = saveFile::number(s, "effect").value_or(cat.effect);
    it.detail = saveFile::text(s, "detail").value_or(cat.detail);
    it.cost = saveFile::number(s, "cost").value_or(cat.cost);
    // A negative price falls back to the catalogue's; zero is kept.
    if (it.cost < 0) it.cost = cat.cost;
    return it;
}

} // namespace

chara charaFromJson(const nlohmann::ordered_json& s, const chara& cat) {
    chara c = cat;
    if (!s.is_object()) return c;
    // Saved pose sets replace the catalogue's list as a whole, so their number may differ from it.
    // Entries that are no objects are dropped, and if none is left the catalogue's sets stay, so
    // the list does not become empty.
    if (auto images = s.find("images"); images != s.end() && images->is_array() && !images->empty()) {
        std::vector<poseSet> sets;
        for (const auto& p : *images) {
            if (!p.is_object()) continue;
            // The catalogue's first set fills the gaps of each saved set, whatever its position,
            // since the save may hold more sets than the catalogue.
            const poseSet& fallback = cat.images.front();
            sets.push_back({saveFile::text(p, "image").value_or(fallback.image),
                            saveFile::text(p, "image2").value_or(fallback.image2),
                            saveFile::text(p, "image3").value_or(fallback.image3),
                            saveFile::text(p, "image4").value_or(fallback.image4)});
        }
        if (!sets.empty()) c.images = std::move(sets);
    }
    c.icon = saveFile::text(s, "icon").value_or(cat.icon);
    c.name = saveFile::text(s, "name").value_or(cat.name);
    c.detail = saveFile::text(s, "detail").value_or(cat.detail);
    c.unlockPoint = saveFile::number(s, "unlockPoint").value_or(cat.unlockPoint);
    if (c.unlockPoint < 0) c.unlockPoint = cat.unlockPoint;
    c.level = saveFile::whole(s, "level").value_or(cat.level);
    // Levels start at 1, so a saved 0 or negative level gives way to the catalogue's.
    if (c.level < 1) c.level = cat.level;
    c.opened = saveFile::boolean(s, "opened").value_or(cat.opened);
    // Items by position, as they were written; one the save lacks is the catalogue's, unbought.
    if (auto items = s.find("items"); items != s.end() && items->is_array()) {
        // Bounded by both lists: with two saved items, items 3 and 4 stay as the catalogue has
        // them, and a fifth saved one is ignored. The length itemAt checks against thus stays the
        // catalogue's.
        for (size_t i = 0; i < c.items.size() && i < items->size(); ++i)
            c.items[i] = itemFromJson((*items)[i], cat.items[i]);
    }
    return c;
}

charaData::charaData(App&) : charas_(buildCatalogue()) {
    culcs_.reserve(count);
    for (const CatRow& row : kCats) culcs_.push_back({row.A, row.k});
}

std::vector<std::string> charaData::picturePaths() {
    std::vector<std::string> paths;
    for (const chara& c : buildCatalogue()) {
        paths.push_back(withoutLocal(c.icon));
        for (const poseSet& p : c.images)
            for (const std::string* s : {&p.image, &p.image2, &p.image3, &p.image4}) paths.push_back(withoutLocal(*s));
        for (const item& it : c.items) {
            paths.push_back(withoutLocal(it.image));
            // std::to_string would print the double 2 as "2.000000", which is not the form the
            // badge names use.
            paths.push_back("Images/idolPage/x" + lua::tostring(it.effect) + ".png");
            paths.push_back("Images/idolPage/lock" + lua::tostring(it.effect) + ".png");
        }
        paths.push_back("Images/share/chara/" + std::to_string(c.id) + ".jpg");
    }
    std::sort(paths.begin(), paths.end());
    // unique drops just neighbouring equals, hence the sort before it. Repeats are certain: the
    // cats share the item pictures and badges, and from cat 2 on the icon is also the cat's normal
    // pose.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

} // namespace Model
