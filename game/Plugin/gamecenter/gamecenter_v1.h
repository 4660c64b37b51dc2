// The ranking chooser: loads the game-network wrapper, the social service client and the ad
// dispatcher, and replaces the wrapper's board operation with an alert that asks which ranking
// the player wants. The ads come down while the service's board is up and are shown again when
// it closes or its login or share screen is cancelled. Nothing in the game loads it.
#pragma once

#include "Plugin/gamecenter/gamecenter.h"
#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

class App;

namespace Plugin::murmura {
class murmura;
}

namespace Plugin::gamecenter {

// What the chooser asks of the ad dispatcher: the slots showing (name -> options), show one
// with its options, prepare one, take one down. Bound to Plugin::ads at load.
struct adSlots {
    std::function<nlohmann::json()> showing;
    std::function<void(const std::string&, const nlohmann::json&)> show;
    std::function<void(const std::string&)> prepare, remove;
};

class gamecenter_v1 {
public:
    explicit gamecenter_v1(App& app);
    ~gamecenter_v1();

    gamecenter& wrapper;
    murmura::murmura& client;
    adSlots ads;

    void showRankingBoard(const boardOptions& options);
    const std::map<std::string, nlohmann::json>& kept() const { return kept_; }

private:
    void choose(int button);
    void showKept();

    App& app_;
    std::optional<boardOptions> options_;
    std::map<std::string, nlohmann::json> kept_;
    Listener onClient_;
};

} // namespace Plugin::gamecenter
