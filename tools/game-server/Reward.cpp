/*
 * Builds one fixed answer in which only the two addresses vary, made by server.url from paths that
 * servePage answers.
 */
#include "tools/game-server/Reward.h"

#include "tools/game-server/GameServer.h"

namespace gameserver {

nlohmann::json rewardAnswer(const GameServer& server) {
    return {{"reward",
             {{"id", 1},
              {"url", server.url("store.php?app=1")},
              {"image", server.url("images/app1.png")},
              {"name", "にゃんこパズル"},
              {"price", "無料"}}}};
}

} // namespace gameserver
