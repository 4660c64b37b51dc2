/*
 * Runs one visit at a time: show() draws a visitor and starts its attack timer, and the visit ends
 * either in atack() when the timer fires or in killed() when it is tapped. Both finish through
 * remove(), whose event says which of the two it was.
 */
#include "Model/enemyModel.h"

#include "App.h"
#include "Model/saveFile.h"

namespace Model {

namespace {

enemy record(int id, const char* name, double atack) {
    const std::string base = "local://Images/enemy/" + std::to_string(id) + "-";
    return {id, name, base + "1.png", base + "2.png", base + "3.png", base + "4.png", atack};
}

} // namespace

template <> const std::vector<enemy>& visitorModelOf<enemy>::list() {
    static const std::vector<enemy> enemies = {
        record(1, "週刊誌記者1", 0.12),
        record(2, "週刊誌記者2", 0.18),
        record(3, "男性アイドル1", 0.24),
        record(4, "男性アイドル2", 0.3),
    };
    return enemies;
}

nlohmann::ordered_json toJson(const enemy& e) {
    return {{"id", e.id},         {"name", e.name},     {"image", e.image}, {"image2", e.image2},
            {"image3", e.image3}, {"image4", e.image4}, {"atack", e.atack}};
}

std::optional<enemy> enemyFromJson(const nlohmann::ordered_json& j) {
    auto found = enemyModel::catalogued(j);
    if (!found) return std::nullopt;
    // Starts from the catalogue record, so {"id": 3, "atack": 0.5} gives visitor 3 with its usual
    // name and images but a share of 0.5.
    enemy e = *found;
    e.name = saveFile::text(j, "name").value_or(e.name);
    e.image = saveFile::text(j, "image").value_or(e.image);
    e.image2 = saveFile::text(j, "image2").value_or(e.image2);
    e.image3 = saveFile::text(j, "image3").value_or(e.image3);
    e.image4 = saveFile::text(j, "image4").value_or(e.image4);
    e.atack = saveFile::number(j, "atack").value_or(e.atack);
    return e;
}

enemyModel::enemyModel(App& app)
    : visitorModelOf(app, 0x656e656d79ULL /* "enemy" */, "score-showEnemy", timerStartMs) {}

void enemyModel::show(std::optional<int>) {
    const auto& all = list();
    present_ = all[draw(all.size())];
    // The visitor it replaces loses its attack: each visitor gets its own full 5 s.
    begin(
        atackDelayMs, [this] { atack(); }, "enemy-appear", "enemy");
}

void enemyModel::atack() {
    if (!present_) return;
    Event ev("enemy-atack");
    // The share is read while the visitor is still present; remove() comes after the listeners
    // have run.
    ev["atack"] = present_->atack;
    dispatchEvent(ev);
    remove(false);
}

void enemyModel::remove(bool kill) {
    // With no visit to end nothing is sent, so a second call for the same visitor stays silent.
    if (!endVisit()) return;
    Event ev("enemy-remove");
    ev["kill"] = kill;
    dispatchEvent(ev);
}

void enemyModel::killed() {
    // Listeners hear this before the timer is cancelled and the visit ended. Its kill is false;
    // the true one follows in "enemy-remove".
    Event ev("enemy-killed");
    ev["kill"] = false;
    dispatchEvent(ev);
    cancelVisitEnd();
    remove(true);
}

} // namespace Model
