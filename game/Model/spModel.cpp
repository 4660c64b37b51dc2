/*
 * Keeps the teaser state in memory and in its save file, and decides the purchases of teasers and
 * cases. Reads go through get, which takes the file's state over memory's unless the last write
 * failed; changes alter state_ first and then call save. buy and buyBox either pick a failure
 * reason or apply the change, then dispatch the outcome and end with getStoreInfo, so the store is
 * told the current state after a refusal too. The score is compared with a price here and left as
 * it is.
 */
#include "Model/spModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "Model/scoreModel.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace Model {

namespace {

// A whole number of the file within [low, high], else nothing (the first value is taken).
std::optional<int> within(const nlohmann::ordered_json& record, const char* key, int low, int high) {
    // A value out of range is dropped, not clamped: a saved "number" of 11 against 0 to 10 gives
    // nothing, and get then falls back to the default 0.
    auto v = saveFile::whole(record, key);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

} // namespace

nlohmann::ordered_json toJson(const sp& s) {
    nlohmann::ordered_json j = {{"number", s.number}, {"box", s.box},       {"opened", s.opened},
                                {"name", s.name},     {"detail", s.detail}, {"image", s.image}};
    // The three optional fields are left out while unset. get relies on this: a "nextNum" in the
    // file tells it that the store has been shown.
    if (s.cost) j["cost"] = *s.cost;
    if (s.nextNum) j["nextNum"] = *s.nextNum;
    if (s.limit) j["limit"] = *s.limit;
    return j;
}

nlohmann::ordered_json toJson(const spItem& item) {
    return {{"id", item.id},     {"name", item.name},         {"detail", item.detail},
            {"coin", item.coin}, {"coinText", item.coinText}, {"image", item.image}};
}

nlohmann::ordered_json toJson(const spCase& box) {
    return {{"box", box.box},   {"name", box.name},         {"detail", box.detail},
            {"coin", box.coin}, {"coinText", box.coinText}, {"image", box.image}};
}

const std::vector<spItem>& spModel::spItems() {
    static const std::vector<spItem> rows = [] {
        const char* texts[] = {"1,000", "1万", "10万", "100万", "1,000万", "1億", "10億", "100億", "1,000億", "1兆"};
        std::vector<spItem> r;
        // price takes the count already held, so row k asks for price(k - 1): row 1 costs price(0)
        // = 1000. k - 1 stays within 0 to 9, where price has a value to dereference. texts runs in
        // step with the rows and needs an entry for each of the maxTeasers.
        for (int k = 1; k <= maxTeasers; ++k)
            r.push_back({k, "ねこじゃらし", "1匹購入でゲームを閉じている時、イタズラ猫からねこを1度だけ守ってくれる。",
                         *price(k - 1), texts[k - 1], "local://Images/sps/sp.png"});
        return r;
    }();
    return rows;
}

const std::vector<spCase>& spModel::spbox() {
    static const std::vector<spCase> rows = [] {
        struct Row {
            int box;
            double coin;
            const char* coinText;
        };
        std::vector<spCase> r;
        // buyBox finds case k at index k - 1, so the order here is the order of sale. The capacity
        // also forms the picture's name and goes into the detail text. The last one equals
        // maxTeasers, beyond which price names nothing.
        for (const Row& row :
             {Row{4, 1000, "1,000"}, Row{6, 100000, "10万"}, Row{8, 4000000, "400万"}, Row{10, 1600000000, "16億"}}) {
            const std::string n = std::to_string(row.box);
            r.push_back({row.box, row.coin, row.coinText, "local://Images/sps/" + n + ".png", "ねこじゃらしケース",
                         "ケースが大きくなってねこじゃらしの上限が" + n + "本に増える。"});
        }
        return r;
    }();
    return rows;
}

std::optional<double> spModel::price(int held) {
    // With none held the price is 100 × 10 = 1000, with 9 held it is 10^12, and with 10 held there
    // is none.
    if (held < 0 || held + 1 > maxTeasers) return std::nullopt;
    return 100 * std::pow(10.0, held + 1);
}

spModel::spModel(App& app) : app_(app) { get(); }

const sp& spModel::get() {
    // After a failed write the file is older than what memory holds: keep memory's.
    if (!unsaved_) {
        // Starts from the defaults, so a missing or out-of-range field costs just that field and
        // not the whole record.
        sp loaded;
        bool found = false;
        if (auto saved = saveFile::read(app_, file)) {
            if (saved->is_object()) {
                found = true;
                loaded.number = within(*saved, "number", 0, maxTeasers).value_or(loaded.number);
                loaded.box = within(*saved, "box", 2, maxTeasers).value_or(loaded.box);
                loaded.opened = within(*saved, "opened", 0, static_cast<int>(spbox().size())).value_or(loaded.opened);
                loaded.name = saveFile::text(*saved, "name").value_or(loaded.name);
                loaded.detail = saveFile::text(*saved, "detail").value_or(loaded.detail);
                loaded.image = saveFile::text(*saved, "image").value_or(loaded.image);
                loaded.cost = saveFile::number(*saved, "cost");
                loaded.nextNum = saveFile::whole(*saved, "nextNum");
                loaded.limit = saveFile::whole(*saved, "limit");
                storeShown_ = storeShown_ || loaded.nextNum.has_value();
            } else {
                saveFile::reject(app_, file, "not a teaser record");
            }
        }
        state_ = loaded;
        // Reached with no file and with a rejected one. state_ has to be set before this, because
        // save writes state_.
        if (!found) save();
    }
    Event ev("sp-get");
    ev["sp"] = toJson(state_);
    dispatchEvent(ev);
    return state_;
}

const sp& spModel::getSpInfo() {
    storeShown_ = true;
    // Worked out afresh from number and box: with 3 held and a box of 4, cost is 1000000, nextNum
    // 4 and limit 4. With 10 held, cost is empty while nextNum still becomes 11.
    state_.cost = price(state_.number);
    state_.nextNum = state_.number + 1;
    state_.limit = state_.box;
    return state_;
}

nlohmann::ordered_json spModel::getStoreInfo() {
    nlohmann::ordered_json data = {{"box", nlohmann::ordered_json::array()},
                                   {"spItems", nlohmann::ordered_json::array()}};
    for (const auto& b : spbox()) data["box"].push_back(toJson(b));
    for (const auto& i : spItems()) data["spItems"].push_back(toJson(i));
    data["sp"] = toJson(getSpInfo());
    Event ev("sp-getItems");
    ev["data"] = data;
    dispatchEvent(ev);
    return data;
}

int spModel::getNumber() {
    dispatchEvent(Event("sp-getNum", {{"number", state_.number}}));
    return state_.number;
}

int spModel::addNumber() {
    // The capacity is not looked at here; buy compares it with the count before calling.
    state_.number += 1;
    save();
    return getNumber();
}

int spModel::reductionNumber() {
    state_.number = std::max(0, state_.number - 1);
    save();
    return getNumber();
}

void spModel::alert(const std::string& title, const std::string& message) {
    app_.engine().showAlert({title, message, {"OK"}, [](int) {}});
}

void spModel::buy(std::optional<double> score) {
    // The score model is asked even when a score is handed in, since value_or evaluates its
    // argument either way.
    const double have = score.value_or(scoreModel::current(app_));
    const auto cost = price(state_.number);
    // The count before the purchase, kept as a copy because addNumber changes state_. With 3 held,
    // the event reports nextNum 4, cost 1000000 and nextCost 10000000, also after a success.
    const int n = getNumber();
    const auto nextCost = price(n + 1);
    const int box = get().box;
    const char* reason = nullptr;
    // The capacity comes before the money: a full case is "limited" whatever the score.
    if (!cost || box <= n) {
        reason = "limited";
        alert("ねこじゃらしを買う", "既に上限いっぱいです");
    } else if (!(have >= *cost)) { // a score that is not a number buys nothing
        reason = "cost";
        alert("ねこじゃらしを買う", "お金が足りないよ〜");
    } else {
        addNumber();
        get();
        alert("ねこじゃらしを買う", "ねこじゃらしを購入しました。");
    }
    Event ev("sp-buy");
    if (cost) ev["cost"] = *cost;
    ev["nextNum"] = n + 1;
    if (nextCost) ev["nextCost"] = *nextCost;
    ev["result"] = reason ? "failure" : "success";
    if (reason) ev["reason"] = reason;
    dispatchEvent(ev);
    getStoreInfo();
}

void spModel::buyBox(int k, std::optional<double> score) {
    const double have = score.value_or(scoreModel::current(app_));
    const auto& rows = spbox();
    const int count = static_cast<int>(rows.size());
    // A copy, since get returns a reference to state_, which the purchase below changes.
    const sp state = get();
    const int next = state.opened + 1;
    Event ev("spbox-buy");
    ev["opened"] = k;
    // cost, nextBox and nextCost describe the next case in order, whatever k was asked for. With 1
    // opened they are 100000, 6 and 4000000; with all 4 opened none of them is sent.
    if (next <= count) {
        ev["cost"] = rows[next - 1].coin;
        ev["nextBox"] = rows[next - 1].box;
    }
    if (next + 1 <= count) ev["nextCost"] = rows[next].coin;
    const char* reason = nullptr;
    // The range is tested first because the branches below index rows with k - 1.
    if (k < 1 || k > count) {
        reason = "unable"; // no such case: nothing to sell
        alert("購入する", "順番にしか解放できません");
    } else if (k <= state.opened) {
        reason = "bought";
        alert("購入する", "既に購入済みです");
    } else if (k != next) {
        reason = "unable";
        alert("購入する", "順番にしか解放できません");
    } else if (!(have >= rows[k - 1].coin)) {
        reason = "cost";
        alert("購入する", "お金が足りないよ〜");
    } else {
        // k equals next here, so opened grows by exactly one. Both fields change before the single
        // save, so the file doesn't get a new case with the old capacity.
        state_.opened = k;
        state_.box = rows[k - 1].box;
        save();
        get();
        alert("購入しました", "ねこじゃらしの持てる上限が増えました");
    }
    ev["result"] = reason ? "failure" : "success";
    if (reason) ev["reason"] = reason;
    dispatchEvent(ev);
    getStoreInfo();
}

void spModel::save() {
    // The store's additions follow the state they describe, never a teaser count gone by.
    if (storeShown_) getSpInfo();
    // Cleared before the write starts: cleared afterwards, it would wipe out a failure that the
    // callback reported before write returned.
    unsaved_ = false;
    saveFile::write(app_, file, toJson(state_), [this](bool ok) {
        if (!ok) unsaved_ = true;
    });
}

void spModel::use() {
    if (state_.number <= 0) dispatchEvent(Event("sp", {{"phase", "erroroccurred"}, {"reason", "not have."}}));
}

void spModel::finish() {}

} // namespace Model
