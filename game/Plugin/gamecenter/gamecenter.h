// The game-network wrapper (`Plugin.gamecenter.gamecenter`): start-up, login, the leaderboard and
// achievement screens, a high score and achievements on the phone's game network (Game Center
// on iOS, Google Play game services on Android; elsewhere nothing reaches the network). Every
// answer of a request goes on, unchanged, to its own listeners. It saves nothing.
//
// The board operation can be replaced (the ranking chooser does so for every holder); the
// wrapper's own stays reachable as _showRankingBoard.
#pragma once

#include "Module/object.h"
#include "platform/GameNetwork.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class App;

namespace Plugin {

// The argument of showRankingBoard.
struct boardOptions {
    std::function<void()> onCompleted{}; // when the board closes
    std::function<void()> onStarted{};   // chooser only: after the player picked a board
    bool show_ads = false;               // chooser only: an interstitial goes with the board
};

class gamecenter : public Module::object {
public:
    explicit gamecenter(App& app);
    ~gamecenter() override;

    void init(std::function<void()> continuation = {});
    void login();
    void showRankingBoard(const boardOptions& options = {});
    void _showRankingBoard(const boardOptions& options = {});
    void showAchievements();
    void setHighScore(double score);
    // An empty identifier is a programming error: "Fatal error : not found identifier".
    void setAchievements(const std::string& identifier);
    void getAchievements();

    // "iOS", "Android" or empty (from the device's platform name).
    const std::string& platform() const { return platform_; }
    bool initialised() const { return initialised_; }
    std::optional<bool> logined;         // not set until a login
    std::optional<std::string> category; // the leaderboard setHighScore writes to
    const std::optional<boardOptions>& board() const { return board_; }

    // Replaces what showRankingBoard does (empty: the wrapper's own board).
    void replaceBoard(std::function<void(const boardOptions&)> board) { replaced_ = std::move(board); }

    // The network in use; a test hands in a recording one before the first call.
    void useNetwork(std::unique_ptr<platform::GameNetwork> network) { network_ = std::move(network); }
    platform::GameNetwork& network() { return *network_; }

private:
    platform::GameNetworkListener requestListener();
    void onRequest(const platform::GameNetworkAnswer& answer);
    void loginAlert(const std::string& title);

    App& app_;
    std::string platform_;
    bool initialised_ = false;
    std::optional<boardOptions> board_;
    std::function<void(const boardOptions&)> replaced_;
    std::unique_ptr<platform::GameNetwork> network_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // answers after teardown go nowhere
};

} // namespace Plugin
