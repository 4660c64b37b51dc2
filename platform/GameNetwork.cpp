/*
 * Plays a game network on the desktop: scores and achievements live in one JSON table, read at
 * construction and written back after each accepted change. init opens the service for a known
 * provider, and until then request and show answer with a failure. Answers go through answer(),
 * which hands them to the listener from a timer and not inside the call. The leaderboard and
 * achievement screens are drawn over the game from the same table, and their listener hears back
 * when the player closes them.
 */
#include "platform/GameNetwork.h"

#include "engine/Files.h"
#include "engine/data/Digits.h"
#include "engine/data/Json.h"
#include "platform/AdCards.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

namespace {

constexpr size_t kMaxNameBytes = 64;           // a category or achievement identifier
constexpr double kMaxScore = 9007199254740992; // 2^53: every whole score below it is exact

bool goodName(const nlohmann::ordered_json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    return !s.empty() && s.size() <= kMaxNameBytes;
}

// Checks the type before get<double>(), which throws on a value that isn't a number. The bound
// holds for both signs and keeps llround() in grouped() well inside the range of long long.
bool goodScore(const nlohmann::ordered_json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= kMaxScore;
}

// "12,345,678": whole scores with thousands marks, as the overlay lists them.
std::string grouped(double value) {
    // Rounds to the nearest whole number first, halves away from zero: 1234.5 is shown as "1,235".
    const long long whole = static_cast<long long>(std::llround(value));
    return engine::groupThousands(std::to_string(whole));
}

// Keeps of a stored table only what has the right shape, within the caps.
nlohmann::ordered_json cleaned(const nlohmann::ordered_json& in) {
    // Both tables are there even when the input is empty, so the rest of the class can index them
    // without checking.
    nlohmann::ordered_json out = {{"scores", nlohmann::ordered_json::object()},
                                  {"achievements", nlohmann::ordered_json::object()}};
    if (auto s = in.find("scores"); s != in.end() && s->is_object()) {
        for (auto it = s->begin(); it != s->end() && out["scores"].size() < DesktopGameNetwork::maxEntries; ++it) {
            if (!goodName(it.key()) || !it->is_array()) continue;
            auto rows = nlohmann::ordered_json::array();
            for (const auto& row : *it) {
                // The cap counts rows that were kept, so a malformed row takes no place. The order
                // is kept as stored; sorting is left to setHighScore() and the overlay.
                if (rows.size() >= DesktopGameNetwork::maxScores) break;
                // A missing value comes back as null and fails goodScore(). The object check must
                // come first, as value() throws on other JSON types.
                if (!row.is_object() || !goodScore(row.value("value", nlohmann::ordered_json()))) continue;
                const auto date = row.value("date", nlohmann::ordered_json());
                rows.push_back(
                    {{"value", row["value"]}, {"date", date.is_number() ? date : nlohmann::ordered_json(0)}});
            }
            out["scores"][it.key()] = std::move(rows);
        }
    }
    if (auto a = in.find("achievements"); a != in.end() && a->is_object()) {
        for (auto it = a->begin(); it != a->end() && out["achievements"].size() < DesktopGameNetwork::maxEntries;
             ++it) {
            if (!goodName(it.key()) || !it->is_object()) continue;
            const auto pc = it->value("percentComplete", nlohmann::ordered_json());
            const auto date = it->value("date", nlohmann::ordered_json());
            // An achievement with an unusable percentage stays, at 0, while a score row with an
            // unusable value is dropped. A missing date becomes 0 in both.
            out["achievements"][it.key()] = {
                {"percentComplete", goodScore(pc) ? std::clamp(pc.get<double>(), 0.0, 100.0) : 0.0},
                {"date", date.is_number() ? date : nlohmann::ordered_json(0)}};
        }
    }
    return out;
}

// One line no wider than maxWidth: a longer one loses its end to "…".
void fitted(engine::Text& text, double maxWidth) {
    if (text.width() <= maxWidth) return;
    std::string s = text.text();
    // The width is measured again after each cut. Stepping back over the 10xxxxxx bytes removes a
    // whole UTF-8 character, so the text is never left with half of one.
    while (!s.empty() && text.width() > maxWidth) {
        size_t cut = s.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.erase(cut);
        text.setText(s + "…");
    }
}

// A refused request, in the answer shape of every request.
GameNetworkAnswer refused(const std::string& type, int code, const char* message) {
    // The codes used here are 1 for not started, 2 for a forced error, 3 for bad values, 4 for a
    // full table and 5 for an unknown name.
    return {{"type", type}, {"isError", true}, {"errorCode", code}, {"errorMessage", message}};
}

} // namespace

DesktopGameNetwork::DesktopGameNetwork(engine::Engine& engine, DesktopGameNetworkSetup setup)
    : engine_(engine), setup_(std::move(setup)) {
    load();
}

DesktopGameNetwork::~DesktopGameNetwork() {
    // Waiting answers are dropped, not delivered: their callbacks hold this. The overlay goes too,
    // because its close box calls answer() on this object.
    for (auto id : pending_) engine_.timers.cancel(id);
    if (auto g = overlay()) g->removeSelf();
}

std::shared_ptr<engine::Group> DesktopGameNetwork::overlay() const {
    auto g = overlay_.lock();
    return g && !g->removed() ? g : nullptr;
}

void DesktopGameNetwork::say(const std::string& line) const {
    if (setup_.log) setup_.log(line);
}

void DesktopGameNetwork::load() {
    // Starts from an empty but well-formed table, which stays in use on every early return below.
    store_ = cleaned(nlohmann::ordered_json::object());
    const auto r = engine::files::read(setup_.folder, setup_.fileName);
    if (r.state == engine::files::State::Missing) return;
    if (r.state == engine::files::State::Unreadable) {
        // From here on save() does nothing, so a file that couldn't be read is never overwritten.
        // Scores of this run live in memory only.
        held_ = true;
        say("game network: store can't be read, kept as it is: " + setup_.fileName);
        return;
    }
    // Anything but a readable file gives null here and, like text that isn't a JSON object, is put
    // aside under a name made with the time. The game then goes on with an empty table, and save()
    // stays allowed.
    const auto j = r.state == engine::files::State::File ? engine::parseJson(r.text) : nlohmann::ordered_json();
    if (!j.is_object()) {
        const double now = setup_.wallNow ? setup_.wallNow() : 0;
        const auto aside = engine::files::keepAside(setup_.folder, setup_.fileName, static_cast<long long>(now));
        say("game network: store is not ours (" + std::string(engine::files::describe(r.state)) + "), kept as " +
            aside);
        return;
    }
    // Even a file of the right form is filtered, so later code can read value and percentComplete
    // as numbers without checking.
    store_ = cleaned(j);
}

void DesktopGameNetwork::save() {
    if (held_) return;
    if (!engine::files::makeFolder(setup_.folder.parent_path(), setup_.folder.filename().string())) {
        say("game network: no folder for the store");
        return;
    }
    // The whole table is written each time. A failed write is only logged: the entries stay in
    // store_ and go out with the next save that works.
    const auto written = engine::files::write(setup_.folder, setup_.fileName, engine::dumpJson(store_));
    if (written != engine::files::WriteResult::Written)
        say("game network: store not written");
}

void DesktopGameNetwork::answer(GameNetworkListener listener, GameNetworkAnswer a) {
    if (!listener) return;
    // Later, as a real network answers: never inside the call that asked.
    auto id = std::make_shared<engine::TimerId>(0);
    *id = engine_.timers.after(0, [this, id, listener = std::move(listener), a = std::move(a)](engine::TimerEvent&) {
        // The id leaves pending_ before the listener runs, so the list holds only answers still to
        // come. It sits in a shared cell because after() returns it only once the callback is
        // made.
        std::erase(pending_, *id);
        listener(a);
    });
    pending_.push_back(*id);
}

GameNetworkAnswer DesktopGameNetwork::failure(const std::string& type) const {
    GameNetworkAnswer a = setup_.forceError ? refused(type, 2, "ゲームネットワークに接続できません")
                                            : refused(type, 1, "初期化されていません");
    // A failed init on "gamecenter" also carries data false, the counterpart of the data true that
    // init() sends on success.
    if (provider_ == "gamecenter" && type == "init") a["data"] = false;
    return a;
}

void DesktopGameNetwork::init(const std::string& provider, GameNetworkListener listener) {
    // Set before failure() is called, which reads it to choose the form of the answer.
    provider_ = provider;
    if (setup_.forceError || (provider != "gamecenter" && provider != "google")) {
        started_ = false;
        answer(std::move(listener), failure("init"));
        return;
    }
    started_ = true;
    say("game network: started as " + provider);
    if (provider == "gamecenter") answer(std::move(listener), {{"type", "init"}, {"data", true}});
    else answer(std::move(listener), {{"type", "init"}, {"isError", false}});
}

GameNetworkAnswer DesktopGameNetwork::setHighScore(const nlohmann::ordered_json& params) {
    const auto score = params.value("localPlayerScore", nlohmann::ordered_json::object());
    // A localPlayerScore that isn't an object turns both values into null, which the next check
    // refuses with code 3.
    const auto category = score.is_object() ? score.value("category", nlohmann::ordered_json()) : nullptr;
    const auto value = score.is_object() ? score.value("value", nlohmann::ordered_json()) : nullptr;
    if (!goodName(category) || !goodScore(value)) return refused("setHighScore", 3, "不正なスコアです");
    auto& scores = store_["scores"];
    const auto& key = category.get_ref<const std::string&>();
    // The cap stops new categories only; one that is already listed still takes scores when the
    // table is full.
    if (!scores.contains(key) && scores.size() >= maxEntries) return refused("setHighScore", 4, "カテゴリが多すぎます");
    auto& rows = scores[key];
    if (!rows.is_array()) rows = nlohmann::ordered_json::array();
    const double now = setup_.wallNow
                           ? setup_.wallNow()
                           : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The new row goes in last and the sort is stable, so a tie ranks below the older score: 200
    // added to 300, 200 becomes third.
    rows.push_back({{"value", value}, {"date", std::floor(now)}});
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a["value"].template get<double>() > b["value"].template get<double>();
    });
    // Drops the lowest rows, which may include the one just added. The answer below is the same
    // either way and repeats the submitted value.
    if (rows.size() > maxScores) rows.erase(rows.begin() + maxScores, rows.end());
    save();
    return {{"type", "setHighScore"}, {"data", {{"category", category}, {"value", value}}}};
}

GameNetworkAnswer DesktopGameNetwork::unlock(const nlohmann::ordered_json& params) {
    const auto a = params.value("achievement", nlohmann::ordered_json::object());
    const auto id = a.is_object() ? a.value("identifier", nlohmann::ordered_json()) : nullptr;
    // A report without a percentage counts as complete, at 100.
    const auto pc = a.is_object() ? a.value("percentComplete", nlohmann::ordered_json(100)) : nullptr;
    if (!goodName(id) || !goodScore(pc)) return refused("unlockAchievement", 3, "不正な実績です");
    auto& all = store_["achievements"];
    const auto& key = id.get_ref<const std::string&>();
    if (!all.contains(key) && all.size() >= maxEntries) return refused("unlockAchievement", 4, "実績が多すぎます");
    const double percent = std::clamp(pc.get<double>(), 0.0, 100.0);
    // With 60 stored, a report of 40 leaves 60 and one of 80 raises it to 80. The date is renewed
    // in both cases.
    const double before = all.contains(key) ? all[key]["percentComplete"].get<double>() : 0.0;
    const double now = setup_.wallNow ? setup_.wallNow() : 0;
    // Progress never goes back, as on the phone.
    all[key] = {{"percentComplete", std::max(before, percent)}, {"date", std::floor(now)}};
    save();
    return {{"type", "unlockAchievement"},
            {"data", {{"identifier", id}, {"percentComplete", std::max(before, percent)}}}};
}

void DesktopGameNetwork::request(const std::string& name, const nlohmann::ordered_json& params,
                                 GameNetworkListener listener) {
    // This comes before the name is looked at, so even an unknown request gets the failure for a
    // service that isn't started.
    if (!started_) {
        answer(std::move(listener), failure(name));
        return;
    }
    GameNetworkAnswer a;
    if (name == "login") {
        a = {{"type", "login"}, {"isError", false}};
    } else if (name == "loadLocalPlayer") {
        a = {{"type", "loadLocalPlayer"}, {"data", {{"playerID", "G:local"}, {"alias", setup_.playerAlias}}}};
    } else if (name == "setHighScore") {
        a = setHighScore(params);
    } else if (name == "unlockAchievement") {
        a = unlock(params);
    } else if (name == "loadAchievements" || name == "loadAchievementDescriptions") {
        // Both names give the same list, told apart only by the type in the answer. An achievement
        // counts as completed from 100 percent.
        auto list = nlohmann::ordered_json::array();
        for (const auto& [id, row] : store_["achievements"].items())
            list.push_back({{"identifier", id},
                            {"percentComplete", row["percentComplete"]},
                            {"isCompleted", row["percentComplete"].get<double>() >= 100}});
        a = {{"type", name}, {"data", std::move(list)}};
    } else {
        a = refused(name, 5, "不明な要求です");
    }
    answer(std::move(listener), std::move(a));
}

void DesktopGameNetwork::show(const std::string& name, const nlohmann::ordered_json& params,
                              GameNetworkListener listener) {
    (void)params;
    if (!started_) {
        answer(std::move(listener), failure(name));
        return;
    }
    if (name != "leaderboards" && name != "achievements") {
        answer(std::move(listener), refused(name, 5, "不明な画面です"));
        return;
    }
    // Nothing is answered on opening; the listener is called after a tap on the close box.
    openOverlay(name, listener);
}

void DesktopGameNetwork::openOverlay(const std::string& name, const GameNetworkListener& listener) {
    if (auto old = overlay()) old->removeSelf(); // one screen of the network at a time
    auto g = engine_.stage().newGroup();
    g->name = "gameNetwork";
    adcards::veil(engine_, *g);
    const double W = engine_.contentWidth(), H = engine_.contentHeight();
    const double left = 40, width = W - 80, rowH = 56;
    // The first row starts 120 below the card's top, which leaves 30 under the last one. On a low
    // screen the top stays at 40 instead of moving off the edge.
    const double height = 150 + rowH * rowsShown, top = std::max(40.0, (H - height) / 2);

    adcards::card(*g, left, top, width, height);

    engine::TextDef head;
    head.text = name == "leaderboards" ? "ランキング" : "実績";
    head.size = 40;
    head.bold = true;
    head.color = adcards::ink;
    auto title = g->newText(head);
    title->x = W / 2;
    title->y = top + 50;

    // Rows: place, value and category of the best scores (or the achievements and their progress).
    struct Row {
        std::string left, right;
    };
    std::vector<Row> rows;
    if (name == "leaderboards") {
        // Puts the scores of all categories into one ranking, so a place is counted across them
        // and not within one. Equal scores keep the order of the table.
        std::vector<std::pair<double, std::string>> all;
        for (const auto& [category, list] : store_["scores"].items())
            for (const auto& r : list) all.emplace_back(r["value"].get<double>(), category);
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = 0; i < all.size() && rows.size() < rowsShown; ++i)
            rows.push_back({std::to_string(i + 1) + "位  " + grouped(all[i].first), all[i].second});
    } else {
        for (const auto& [id, row] : store_["achievements"].items()) {
            if (rows.size() >= rowsShown) break;
            rows.push_back({id, grouped(row["percentComplete"].get<double>()) + "%"});
        }
    }
    // The empty right part makes the loop below skip the second text for this notice.
    if (rows.empty()) rows.push_back({name == "leaderboards" ? "スコアはまだありません" : "実績はまだありません", ""});
    // The place and score take what they need (a cut number can't be read); the category the rest.
    const double inner = width - 60, gap = 24;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double y = top + 120 + rowH * static_cast<double>(i);
        engine::TextDef t;
        t.text = rows[i].left;
        t.size = 28;
        t.color = adcards::ink;
        t.left = left + 30;
        t.top = y;
        auto leftText = g->newText(t);
        // Holds back 100 for the right text and 24 for the gap. On a screen 640 wide inner is 500,
        // so the left text may take 376; if it takes 200, the right one may take 276.
        fitted(*leftText, inner - 100 - gap);
        if (rows[i].right.empty()) continue;
        t.text = rows[i].right;
        t.size = 22;
        t.color = adcards::muted;
        t.top = y + 4;
        auto right = g->newText(t);
        fitted(*right, inner - leftText->width() - gap);
        // The text can be set against the right margin only now, when fitting has settled its
        // width. The 4 lowers the smaller type a little against the left text.
        right->setTopLeft(left + width - 30 - right->width(), y + 4);
    }

    engine::Handle<engine::Group> handle = g;
    // The box belongs to the group, so it keeps a handle to lock and not a shared pointer, which
    // would make the group hold itself. The overlay is removed before the answer is queued.
    adcards::box(*g, left + width + 24, top - 24, "×", [this, handle, name, listener]() {
        if (auto up = handle.lock()) up->removeSelf();
        answer(listener, {{"type", name}});
    });
    overlay_ = g;
}

} // namespace platform
