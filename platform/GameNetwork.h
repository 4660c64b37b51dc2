// The phone's game network (a leaderboard and achievements service), in the form the game's
// wrapper talks to: init with a provider ("gamecenter" or "google") and a listener, requests by
// name with a table of parameters, and screens by name. Every answer is a table with at least
// `type` (the request's or screen's name; "init" for the start-up) and, where it failed,
// `isError` true, `errorCode` and `errorMessage`; answers come later, on the engine's thread.
//
// DesktopGameNetwork keeps scores per category and achievements in a JSON file of its own
// folder and shows its leaderboard as an overlay; RecordingGameNetwork records calls and answers
// what a test says.
#pragma once

#include "engine/Engine.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using GameNetworkAnswer = nlohmann::ordered_json;
using GameNetworkListener = std::function<void(const GameNetworkAnswer&)>;

class GameNetwork {
public:
    virtual ~GameNetwork() = default;
    // Starts the network. "gamecenter" answers {type "init", data true} once signed in (or
    // {type "showSignIn"} first); "google" answers {type "init", isError false}.
    virtual void init(const std::string& provider, GameNetworkListener listener) = 0;
    // "login", "loadLocalPlayer", "setHighScore" {localPlayerScore {category, value}},
    // "unlockAchievement" {achievement {identifier, percentComplete, showsCompletionBanner}},
    // "loadAchievements", "loadAchievementDescriptions". The answer goes to listener.
    virtual void request(const std::string& name, const nlohmann::ordered_json& params,
                         GameNetworkListener listener) = 0;
    // "leaderboards" or "achievements": the answer {type name} comes when the screen closes.
    virtual void show(const std::string& name, const nlohmann::ordered_json& params, GameNetworkListener listener) = 0;
};

struct DesktopGameNetworkSetup {
    std::filesystem::path folder; // the store lives here (made when needed)
    std::string fileName = "game_network.json";
    bool forceError = false;                     // every start-up and request answers with an error
    std::string playerAlias = "プレイヤー";      // the local player's name
    std::function<double()> wallNow;             // epoch seconds of a score; the system clock when empty
    std::function<void(const std::string&)> log; // one line, no secrets; optional
};

class DesktopGameNetwork : public GameNetwork {
public:
    static constexpr size_t maxScores = 100;  // kept per category, best first
    static constexpr size_t maxEntries = 256; // categories and achievements read at most
    static constexpr size_t rowsShown = 10;   // scores listed on the leaderboard overlay

    DesktopGameNetwork(engine::Engine& engine, DesktopGameNetworkSetup setup);
    ~DesktopGameNetwork() override;
    void init(const std::string& provider, GameNetworkListener listener) override;
    void request(const std::string& name, const nlohmann::ordered_json& params, GameNetworkListener listener) override;
    void show(const std::string& name, const nlohmann::ordered_json& params, GameNetworkListener listener) override;

    // The store as it stands: {"scores": {category: [{value, date}]}, "achievements": {id: {...}}}.
    const nlohmann::ordered_json& store() const { return store_; }
    // The overlay up now, for tests and the headless state.
    std::shared_ptr<engine::Group> overlay() const;
    std::filesystem::path storePath() const { return setup_.folder / setup_.fileName; }

private:
    void load();
    void save();
    void answer(GameNetworkListener listener, GameNetworkAnswer a);
    GameNetworkAnswer failure(const std::string& type) const;
    GameNetworkAnswer setHighScore(const nlohmann::ordered_json& params);
    GameNetworkAnswer unlock(const nlohmann::ordered_json& params);
    void openOverlay(const std::string& name, const GameNetworkListener& listener);
    void say(const std::string& line) const;

    engine::Engine& engine_;
    DesktopGameNetworkSetup setup_;
    std::string provider_;
    bool started_ = false;
    bool held_ = false; // the store exists but can't be read: never written over
    nlohmann::ordered_json store_;
    std::vector<engine::TimerId> pending_;
    engine::Handle<engine::Group> overlay_;
};

// Records every call; a test answers with answer() (to the last call of that name).
class RecordingGameNetwork : public GameNetwork {
public:
    struct Call {
        std::string op; // "init", "request", "show"
        std::string name;
        nlohmann::ordered_json params;
        GameNetworkListener listener;
    };
    void init(const std::string& provider, GameNetworkListener listener) override {
        calls.push_back({"init", provider, nlohmann::ordered_json::object(), std::move(listener)});
    }
    void request(const std::string& name, const nlohmann::ordered_json& params, GameNetworkListener listener) override {
        calls.push_back({"request", name, params, std::move(listener)});
    }
    void show(const std::string& name, const nlohmann::ordered_json& params, GameNetworkListener listener) override {
        calls.push_back({"show", name, params, std::move(listener)});
    }
    // Sends a to the listener of the last call named name (an init by its provider); false
    // when no such call was made.
    bool answer(const std::string& name, const GameNetworkAnswer& a) {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name) {
                if (it->listener) it->listener(a);
                return true;
            }
        return false;
    }
    // "init gamecenter", "request setHighScore", ...
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.op + " " + c.name);
        return out;
    }
    std::vector<Call> calls;
};

} // namespace platform
