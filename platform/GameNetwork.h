// The phone's game network (Game Center, Google Play game services), in our own form: start-up,
// login, best scores per leaderboard category and achievements, kept in a small JSON record
// in the platform's data folder, and its leaderboard and achievement screens as an overlay
// that lists what the record holds. Answers come on the next frame, in the shape the configured
// platform's network gives them; a setting makes start-up fail. The recording double answers
// only when a test says so and records every request.
#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Group;
}

namespace platform {

using GameNetworkListener = std::function<void(const nlohmann::json& event)>;

class GameNetwork {
public:
    virtual ~GameNetwork() = default;
    // provider: "gamecenter" or "google".
    virtual void init(const std::string& provider, GameNetworkListener listener) = 0;
    // "login" {userInitiated}, "loadLocalPlayer", "setHighScore" {localPlayerScore: {category,
    // value}}, "unlockAchievement" {achievement: {identifier, percentComplete, showsCompletionBanner}},
    // "loadAchievements", "loadAchievementDescriptions".
    virtual void request(const std::string& name, const nlohmann::json& params, GameNetworkListener listener) = 0;
    // "leaderboards" or "achievements"; the listener hears {type: name} when it closes.
    virtual void show(const std::string& name, GameNetworkListener listener) = 0;
};

struct LocalGameNetworkSetup {
    std::filesystem::path folder;      // <documents>/.platform
    std::string platformName = "Android"; // "iPhone OS" answers as Game Center does
    bool failInit = false;             // start-up answers with an error
    engine::Engine* engine = nullptr;  // for the answers' frame and the overlay
};

class LocalGameNetwork : public GameNetwork {
public:
    static constexpr const char* kFile = "game_network.json";
    explicit LocalGameNetwork(LocalGameNetworkSetup setup);
    ~LocalGameNetwork() override;

    void init(const std::string& provider, GameNetworkListener listener) override;
    void request(const std::string& name, const nlohmann::json& params, GameNetworkListener listener) override;
    void show(const std::string& name, GameNetworkListener listener) override;

    const nlohmann::json& record() const { return record_; }
    std::shared_ptr<engine::Group> overlay() const { return overlay_; }
    void closeOverlay();

private:
    void answer(GameNetworkListener listener, nlohmann::json event); // on the next frame
    void save();

    LocalGameNetworkSetup setup_;
    nlohmann::json record_ = {{"scores", nlohmann::json::object()}, {"achievements", nlohmann::json::object()}};
    std::shared_ptr<engine::Group> overlay_;
    GameNetworkListener onClose_;
    std::string overlayName_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class RecordingGameNetwork : public GameNetwork {
public:
    struct Call {
        std::string what; // "init", a request's name, "show:" + screen
        nlohmann::json params;
        GameNetworkListener listener;
    };
    std::vector<Call> calls;
    void init(const std::string& provider, GameNetworkListener listener) override {
        calls.push_back({"init", provider, std::move(listener)});
    }
    void request(const std::string& name, const nlohmann::json& params, GameNetworkListener listener) override {
        calls.push_back({name, params, std::move(listener)});
    }
    void show(const std::string& name, GameNetworkListener listener) override {
        calls.push_back({"show:" + name, nullptr, std::move(listener)});
    }
    // Answers the last call named what (false when there is none).
    bool answer(const std::string& what, const nlohmann::json& event);
};

} // namespace platform
