// The wrapper of the phone's game network: start-up, login, the leaderboard and achievement
// screens, a high score and achievements, through platform::GameNetwork (the local stand-in
// unless a test hands in its double). Every answer of a request goes on, unchanged, to this
// module's listeners. Nothing in the game loads it; it saves nothing itself.
#pragma once

#include "Module/object.h"
#include "platform/GameNetwork.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin::gamecenter {

struct boardOptions {
    std::function<void()> onCompleted{}; // the board closed
    std::function<void()> onStarted{};   // chooser only: the player picked a board
    bool show_ads = false;             // chooser only: an interstitial goes with the board
};

class gamecenter : public Module::object {
public:
    explicit gamecenter(App& app);
    ~gamecenter() override;

    std::string platform;              // "iOS", "Android" or "" (nothing reaches the network)
    bool initialised = false;
    std::optional<bool> logined;
    std::optional<std::string> category;

    void init(std::function<void()> continuation = {});
    void login();
    // The board operation: the wrapper's own (_showRankingBoard) until the chooser replaces it.
    std::function<void(const boardOptions&)> showRankingBoard;
    void _showRankingBoard(const boardOptions& options);
    void showAchievements();
    void setHighScore(double score);
    void setAchievements(const std::string& identifier);
    void getAchievements();

    void setNetwork(std::unique_ptr<platform::GameNetwork> network) { network_ = std::move(network); }
    platform::GameNetwork& network() { return *network_; }

private:
    void requestListener(const nlohmann::json& event);
    platform::GameNetworkListener listener();
    void loginAlert(const std::string& title);

    App& app_;
    std::unique_ptr<platform::GameNetwork> network_;
    std::optional<boardOptions> options_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Plugin::gamecenter
