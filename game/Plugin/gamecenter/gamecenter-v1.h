// The ranking chooser (`Plugin.gamecenter.gamecenter-v1`): the game-network wrapper with its board
// operation replaced by a system alert that asks which ranking the player wants, the game
// network's or the social service's. While the service's board is up the ads that showed are
// kept and taken down; every return from it (a cancel, a board closed) shows every slot kept so
// far again. Saves nothing.
//
// It loads the social service client: serviceRanking opens the client's ranking, and
// serviceListener() hears the client's events.
#pragma once

#include "Module/object.h"
#include "Plugin/gamecenter/gamecenter.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class App;

namespace Plugin {

class ads;
namespace murmura {
class murmura;
}

class gamecenter_v1 {
public:
    explicit gamecenter_v1(App& app);
    ~gamecenter_v1();
    gamecenter_v1(const gamecenter_v1&) = delete;
    gamecenter_v1& operator=(const gamecenter_v1&) = delete;

    // The wrapper, whose showRankingBoard is now the chooser.
    gamecenter& module() { return wrapper_; }
    void showRankingBoard(const boardOptions& options = {});

    // Opens the social service's ranking (its leaderboard, or the not-connected board).
    std::function<void()> serviceRanking;
    // Hears the social service client's events.
    const Listener& serviceListener() const { return serviceListener_; }

    // Slot name to its options, every slot taken down for the service's board so far.
    const nlohmann::ordered_json& keptAds() const { return kept_; }
    const std::optional<boardOptions>& choice() const { return choice_; }

private:
    void chosen(int button);
    void onService(Event& event);
    void showKept();

    App& app_;
    gamecenter& wrapper_;
    ads& ads_;
    murmura::murmura& client_;
    nlohmann::ordered_json kept_ = nlohmann::ordered_json::object();
    std::optional<boardOptions> choice_;
    Listener serviceListener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // an alert answered after teardown
};

} // namespace Plugin
