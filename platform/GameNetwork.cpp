#include "platform/GameNetwork.h"

#include "engine/Engine.h"
#include "engine/data/Json.h"

#include <cmath>
#include <fstream>

namespace platform {

namespace {

constexpr uintmax_t kRecordMaxBytes = 1 << 20;

} // namespace

LocalGameNetwork::LocalGameNetwork(LocalGameNetworkSetup setup) : setup_(std::move(setup)) {
    const auto file = setup_.folder / kFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > kRecordMaxBytes) return;
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    auto j = engine::parseJson<nlohmann::json>(text);
    if (j.is_object() && j.contains("scores") && j["scores"].is_object() && j.contains("achievements") &&
        j["achievements"].is_object())
        record_ = std::move(j);
}

LocalGameNetwork::~LocalGameNetwork() {
    *alive_ = false;
    if (overlay_) overlay_->removeSelf();
}

void LocalGameNetwork::save() {
    std::error_code ec;
    std::filesystem::create_directories(setup_.folder, ec);
    const auto file = setup_.folder / kFile;
    auto temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << record_.dump() << "\n";
        if (!out.flush()) return;
    }
    std::filesystem::rename(temp, file, ec);
}

void LocalGameNetwork::answer(GameNetworkListener listener, nlohmann::json event) {
    if (!listener) return;
    if (!setup_.engine) return listener(event);
    std::weak_ptr<bool> alive = alive_;
    setup_.engine->timers.after(1, [alive, listener, event](engine::TimerEvent&) {
        if (!alive.expired()) listener(event);
    });
}

void LocalGameNetwork::init(const std::string&, GameNetworkListener listener) {
    const bool ios = setup_.platformName == "iPhone OS";
    if (setup_.failInit) {
        answer(listener, {{"type", "init"}, {"isError", true}, {"errorCode", 6}, {"errorMessage", "Sign-in failed."}});
    } else if (ios) {
        answer(listener, {{"type", "init"}, {"data", true}});
    } else {
        answer(listener, {{"type", "init"}, {"isError", false}});
    }
}

void LocalGameNetwork::request(const std::string& name, const nlohmann::json& params, GameNetworkListener listener) {
    nlohmann::json event = {{"type", name}, {"isError", false}};
    if (name == "login") {
        event["data"] = true;
    } else if (name == "loadLocalPlayer") {
        event["data"] = {{"playerID", "local"}, {"alias", "player"}};
    } else if (name == "setHighScore") {
        const auto s = params.value("localPlayerScore", nlohmann::json::object());
        const auto cat = s.value("category", nlohmann::json());
        const auto value = s.value("value", nlohmann::json());
        if (cat.is_string() && value.is_number()) {
            auto& best = record_["scores"][cat.get<std::string>()];
            if (!best.is_number() || value.get<double>() > best.get<double>()) best = value;
            save();
        }
    } else if (name == "unlockAchievement") {
        const auto a = params.value("achievement", nlohmann::json::object());
        const auto id = a.value("identifier", nlohmann::json());
        if (id.is_string()) {
            record_["achievements"][id.get<std::string>()] = a.value("percentComplete", 100.0);
            save();
        }
    } else if (name == "loadAchievements" || name == "loadAchievementDescriptions") {
        nlohmann::json list = nlohmann::json::array();
        for (auto& [id, pct] : record_["achievements"].items()) list.push_back({{"identifier", id}, {"percentComplete", pct}});
        event["data"] = list;
    }
    answer(listener, event);
}

void LocalGameNetwork::closeOverlay() {
    if (!overlay_) return;
    overlay_->removeSelf();
    overlay_.reset();
    auto listener = std::move(onClose_);
    onClose_ = nullptr;
    answer(listener, {{"type", overlayName_}});
}

void LocalGameNetwork::show(const std::string& name, GameNetworkListener listener) {
    if (!setup_.engine) return answer(listener, {{"type", name}});
    closeOverlay();
    auto& e = *setup_.engine;
    overlayName_ = name;
    onClose_ = std::move(listener);
    overlay_ = e.stage().newGroup();
    overlay_->name = "gameNetwork";
    engine::RectDef veil;
    veil.width = e.contentWidth();
    veil.height = e.contentHeight();
    veil.fill = {20, 24, 40, 235};
    auto v = overlay_->newRect(veil);
    v->on("touch", [](engine::TouchEvent&) { return true; });
    v->on("tap", [this](engine::TouchEvent&) {
        closeOverlay();
        return true;
    });
    auto line = [&](const std::string& text, double y, double size) {
        engine::TextDef t;
        t.text = text;
        t.size = size;
        t.width = e.contentWidth() - 80;
        t.align = engine::TextAlign::Center;
        t.left = 40;
        t.top = y;
        overlay_->newText(t);
    };
    const bool boards = name == "leaderboards";
    line(boards ? "Leaderboards" : "Achievements", 120, 44);
    double y = 220;
    const auto& list = record_[boards ? "scores" : "achievements"];
    if (list.empty()) line(boards ? "No scores yet" : "No achievements yet", y, 30);
    for (auto& [k, v2] : list.items()) {
        if (y > e.contentHeight() - 200) break;
        // Whole numbers without a fraction: a score of 250 reads "250".
        const bool whole = v2.is_number() && std::floor(v2.get<double>()) == v2.get<double>() &&
                           std::fabs(v2.get<double>()) < 9e15;
        line(k + "   " + (whole ? std::to_string(static_cast<long long>(v2.get<double>())) : v2.dump()), y, 30);
        y += 50;
    }
    line("Tap to close", e.contentHeight() - 140, 26);
}

bool RecordingGameNetwork::answer(const std::string& what, const nlohmann::json& event) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->what == what) {
            if (it->listener) it->listener(event);
            return true;
        }
    return false;
}

} // namespace platform
