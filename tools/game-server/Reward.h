// The stand-in's promoted app ("store/reward.php"): one app of its own, whose link, the "other
// games" page, and picture are served by this same server.
#pragma once

#include <nlohmann/json.hpp>

namespace gameserver {

class GameServer;

// The whole answer: {"reward": {id, url, image, name, price}}.
nlohmann::json rewardAnswer(const GameServer& server);

} // namespace gameserver
