#include "tools/game-server/ShareTemplates.h"

namespace gameserver {

nlohmann::json shareTemplates() {
    using json = nlohmann::json;
    return {
        {"game",
         {{"comment", json::array({"【@score匹】ねこがどんどん生まれてるよ！ #ころりんみけだま",
                                   "ねこが@score匹になりました！ #ころりんみけだま"})},
          {"random", true}}},
        {"chara_open", {{"comment", "新しいねこが仲間になったよ！いまのねこは@score匹 #ころりんみけだま"}}},
        {"chara", {{"comment", "うちのねこをかわいがってます！いまのねこは@score匹 #ころりんみけだま"}}},
        {"status", {{"comment", "いまのねこは@score匹！ #ころりんみけだま"}}},
    };
}

} // namespace gameserver
