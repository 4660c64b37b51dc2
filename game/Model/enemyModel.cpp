#include "Model/enemyModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "Model/scoreModel.h"
#include "Module/seeded.h"
#include "engine/Engine.h"

namespace Model {

namespace {

enemy record(int id, const char* name, double atack) {
    const std::string base = "local://Images/enemy/" + std::to_string(id) + "-";
    return {id, name, base + "1.png", base + "2.png", base + "3.png", base + "4.png", atack};
}

} // namespace

const std::vector<enemy>& enemyModel::list() {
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
    if (!j.is_object()) return std::nullopt;
    const auto id = saveFile::whole(j, "id");
    const auto& all = enemyModel::list();
    if (!id || *id < 1 || *id > static_cast<int>(all.size())) return std::nullopt;
    enemy e = all[*id - 1];
    e.name = saveFile::text(j, "name").value_or(e.name);
    e.image = saveFile::text(j, "image").value_or(e.image);
    e.image2 = saveFile::text(j, "image2").value_or(e.image2);
    e.image3 = saveFile::text(j, "image3").value_or(e.image3);
    e.image4 = saveFile::text(j, "image4").value_or(e.image4);
    e.atack = saveFile::number(j, "atack").value_or(e.atack);
    return e;
}

enemyModel::enemyModel(App& app) : app_(app), random_(Module::seeded(app, 0x656e656d79ULL /* "enemy" */)) {
    scoreListener_ = makeListener([this](Event& e) {
        if (e.name == "score-showEnemy") show(saveFile::whole(e.fields, "id"));
    });
    app_.require<scoreModel>().addEventListener(scoreListener_);
}

enemyModel::~enemyModel() {
    app_.engine().timers.cancel(atackTimer_);
    app_.engine().timers.cancel(startTimer_);
    if (app_.loaded<scoreModel>()) app_.require<scoreModel>().removeEventListener(scoreListener_);
}

bool enemyModel::atackPending() const { return app_.engine().timers.active(atackTimer_); }

void enemyModel::show(std::optional<int>) {
    const auto& all = list();
    present_ = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random_)];
    // The visitor it replaces loses its attack: each visitor gets its own full 5 s.
    auto& timers = app_.engine().timers;
    timers.cancel(atackTimer_);
    atackTimer_ = timers.after(atackDelayMs, [this](engine::TimerEvent&) {
        atackTimer_ = 0;
        atack();
    });
    Event ev("enemy-appear");
    ev["enemy"] = toJson(*present_);
    dispatchEvent(ev);
}

void enemyModel::atack() {
    if (!present_) return;
    Event ev("enemy-atack");
    ev["atack"] = present_->atack;
    dispatchEvent(ev);
    remove(false);
}

void enemyModel::remove(bool kill) {
    if (!present_) return;
    present_.reset();
    app_.engine().timers.cancel(atackTimer_);
    atackTimer_ = 0;
    Event ev("enemy-remove");
    ev["kill"] = kill;
    dispatchEvent(ev);
}

void enemyModel::killed() {
    Event ev("enemy-killed");
    ev["kill"] = false;
    dispatchEvent(ev);
    app_.engine().timers.cancel(atackTimer_);
    atackTimer_ = 0;
    remove(true);
}

void enemyModel::timerStart() {
    auto& timers = app_.engine().timers;
    timers.cancel(startTimer_);
    startTimer_ = timers.after(timerStartMs, [this](engine::TimerEvent&) {
        startTimer_ = 0;
        show();
    });
}

} // namespace Model
