/*
 * Keeps the player's cat records as the catalogue overlaid with the save file. Methods reach a
 * record through getFromId() and get(), so the first use of either loads the list without a
 * separate step. levelUp() and open() change a copy, store it with setData(), save, and then
 * report the result; buyItem() edits the record in place. The list, the catalogue and the kept
 * events share one index rule, element id-1 for cat id.
 */
#include "Model/charaModel.h"

#include "App.h"
#include "Model/saveFile.h"

#include <array>

namespace Model {

namespace {

std::mt19937_64 seeded(const App& app) {
    // Headless runs pass a seed so a replay drops the same cats; players get a fresh one.
    if (app.settings().has("seed")) return std::mt19937_64(static_cast<uint64_t>(app.settings().number("seed")));
    std::random_device rd;
    // One draw is shifted into the high 32 bits and the other fills the low half, since a single
    // draw would leave half of the 64-bit seed zero.
    return std::mt19937_64((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

} // namespace

charaModel::charaModel(App& app) : app_(app), data_(app.require<charaData>()), random_(seeded(app)) {}

std::optional<std::vector<chara>> charaModel::getFromSaveData() {
    auto saved = saveFile::read(app_, file);
    if (!saved) return std::nullopt;
    bool shaped = saved->is_array() && !saved->empty();
    // One element that is not an object rejects the whole file, not just that cat. For an object
    // or a lone value the loop may still run, but shaped is already false and stays so.
    for (const auto& r : *saved) shaped = shaped && r.is_object();
    if (!shaped) {
        saveFile::reject(app_, file, "not a list of cat records");
        return std::nullopt;
    }
    const auto& catalogue = data_.getCharas();
    std::vector<chara> list;
    list.reserve(catalogue.size());
    // The catalogue sets the length and records pair up by position: a save of 12 records takes
    // cats 13 to 15 from the catalogue, and saved records beyond its end are ignored.
    for (size_t i = 0; i < catalogue.size(); ++i)
        list.push_back(i < saved->size() ? charaFromJson((*saved)[i], catalogue[i]) : catalogue[i]);
    // Cat 1 is the player's from the start and never passes through an unlock.
    list[0].opened = true;
    return list;
}

const std::vector<chara>& charaModel::getFromLocal() const { return data_.getCharas(); }

std::vector<chara>& charaModel::get() {
    if (list_.empty()) {
        if (auto saved = getFromSaveData()) {
            list_ = std::move(*saved);
        } else {
            // The list has to be filled before save(), because save() calls get(), and a list
            // still empty would start the load again.
            list_ = getFromLocal();
            save();
        }
    }
    return list_;
}

// The pointer leads into the player's own list, so a write through it changes the record with
// neither an event nor a save. With 15 records, id 15 gives element 14, while 0 and 16 give null.
chara* charaModel::getFromId(int id) {
    auto& list = get();
    return id >= 1 && id <= static_cast<int>(list.size()) ? &list[id - 1] : nullptr;
}

void charaModel::setData(int id, const chara& record) {
    chara* slot = getFromId(id);
    if (!slot) return;
    // A caller may have edited the stored record itself and passed it back; the copy is then
    // skipped, but the event still goes out. Saving is left to the caller.
    if (slot != &record) *slot = record;
    dispatchEvent(Event("chara-set", {{"id", id}, {"data", toJson(*slot)}}));
}

void charaModel::save() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Going through get() makes a save before the first load write the loaded list rather than an
    // empty one.
    for (const chara& c : get()) list.push_back(toJson(c));
    saveFile::write(app_, file, list);
}

void charaModel::appear() {
    std::array<int, charaData::count> unlocked{}; // on the stack: a drop allocates nothing
    size_t n = 0;
    // Packs the unlocked ids to the front: with cats 1, 2 and 4 unlocked, n is 3, the draw gives 0
    // to 2, and a 2 picks cat 4.
    for (const chara& c : get())
        if (c.opened && n < unlocked.size()) unlocked[n++] = c.id;
    if (n == 0) return; // cannot happen: cat 1 is always unlocked
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    const int id = unlocked[pick(random_)];
    const nlohmann::ordered_json* drawn = catalogueJson(id);
    if (!drawn) return;
    // True when a listener of an outer drop calls appear() again. That outer dispatch is still
    // using a kept event, so this one is built locally and leaves the kept ones untouched.
    if (appearing_) {
        Event ev("chara-appear");
        ev["chara"] = *drawn;
        dispatchEvent(ev);
        return;
    }
    // Sized once for all cats, so the reference taken below is not moved by a later resize while
    // listeners run.
    if (appearEvents_.empty()) appearEvents_.resize(charaData::count);
    Event& ev = appearEvents_[static_cast<size_t>(id - 1)];
    // Compares the kept event with what a new one would hold, as a listener may have renamed it or
    // altered its fields. A slot never used fails the test too, so a cat's first drop fills it.
    const bool asMade = ev.name == "chara-appear" && ev.fields.is_object() && ev.fields.size() == 1 &&
                        ev.fields.begin().key() == "chara" && ev.fields.begin().value() == *drawn;
    if (!asMade) {
        ev = Event("chara-appear");
        ev["chara"] = *drawn;
    }
    appearing_ = true;
    // The destructor clears the flag even if a listener throws; a flag left set would send each
    // later drop down the nested path.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{appearing_};
    dispatchEvent(ev);
}

const nlohmann::ordered_json* charaModel::catalogueJson(int id) {
    // Checked before the index below, which has no bounds check of its own.
    if (!data_.at(id)) return nullptr;
    if (catalogueJson_.empty()) {
        // Every tap drops a cat: its record is written out once, not at every drop.
        catalogueJson_.reserve(charaData::count);
        for (const chara& c : data_.getCharas()) catalogueJson_.push_back(toJson(c));
    }
    return &catalogueJson_[id - 1];
}

double charaModel::getIncrement(int id) {
    const chara* c = getFromId(id);
    if (!c || !c->opened) return 0;
    const double base = data_.getCulcs()[id - 1].incrementCulc(c->level);
    // The highest-numbered item bought decides; effects do not multiply with each other.
    double m = 1;
    for (const item& it : c->items)
        if (it.opened) m = it.effect;
    return base * m;
}

double charaModel::getAutoIncrementPoint() {
    double sum = 0;
    for (int id = 1; id <= charaData::count; ++id) sum += getIncrement(id);
    return sum;
}

double charaModel::getLevelupCost(int id) {
    const chara* c = getFromId(id);
    // The formula takes the level to be reached: a cat at level 4 is priced with 5.
    return c ? data_.getCulcs()[id - 1].levelupCulc(c->level + 1) : 0;
}

void charaModel::levelUp(double score, int id) {
    chara* c = getFromId(id);
    if (!c || !c->opened) {
        // Only unlocked cats grow; a level of a locked cat would be charged for nothing.
        Event ev("chara-levelup", {{"cost", c ? getLevelupCost(id) : 0.0},
                                   {"nextLevel", c ? nlohmann::ordered_json(c->level + 1) : nlohmann::ordered_json()},
                                   {"result", "fail"},
                                   {"reason", "chara"}});
        dispatchEvent(ev);
        return;
    }
    const int next = c->level + 1;
    const double cost = data_.getCulcs()[id - 1].levelupCulc(next);
    const char* result = "fail";
    // A score equal to the cost is enough. Too low a score fails without a "reason" field, which
    // tells it apart from a locked cat.
    if (cost <= score) {
        chara changed = *c;
        changed.level = next;
        // Stored and handed to save() before the result event, so listeners of "chara-levelup"
        // already find the new level.
        setData(id, changed);
        result = "success";
        save();
    }
    dispatchEvent(Event("chara-levelup", {{"cost", cost}, {"nextLevel", next}, {"result", result}}));
}

void charaModel::open(double score, int id) {
    chara* c = getFromId(id);
    if (!c) {
        dispatchEvent(Event("chara-open", {{"cost", 0.0}, {"data", nullptr}, {"result", "fail"}, {"reason", "chara"}}));
        return;
    }
    const double cost = c->unlockPoint;
    // Cats unlock in order, each needing the one before it. Cat 1 has none, so it can't be
    // unlocked here.
    const chara* before = id > 1 ? getFromId(id - 1) : nullptr;
    const char* reason = nullptr;
    // The order of the tests picks the reason: a score too low for a cat whose predecessor is also
    // locked reports "point".
    if (c->opened) reason = "chara"; // already the player's: nothing to sell
    else if (score < cost) reason = "point";
    else if (!before || !before->opened) reason = "chara";
    if (!reason) {
        chara changed = *c;
        changed.opened = true;
        setData(id, changed);
        save();
    }
    // c points at the slot setData() wrote to, so after a success the event's data shows the cat
    // unlocked.
    Event ev("chara-open", {{"cost", cost}, {"data", toJson(*c)}, {"result", reason ? "fail" : "success"}});
    if (reason) ev["reason"] = reason;
    dispatchEvent(ev);
}

void charaModel::buyItem(int charaId, int itemId) {
    chara* c = getFromId(charaId);
    item* it = c ? c->itemAt(itemId) : nullptr;
    const char* reason = nullptr;
    // The cat is tested before the item, so a locked cat reports "chara" even for an unknown item,
    // and the later branches can use both pointers.
    if (!c || !c->opened) reason = "chara";
    else if (!it) reason = "item";
    else if (!it->opened && it->mustLevel <= c->level) {
        // Written straight into the list, so no "chara-set" goes out for an item. The event below
        // reads the same item and shows it opened.
        it->opened = true;
        save();
    } else if (it->opened) reason = "opened";
    else reason = "level";
    Event ev("chara-buyItem", {{"cost", it ? it->cost : 0.0},
                               {"id", itemId},
                               {"item", it ? toJson(*it) : nlohmann::ordered_json()},
                               {"result", reason ? "failuar" : "success"}});
    if (reason) ev["reason"] = reason;
    dispatchEvent(ev);
}

} // namespace Model
