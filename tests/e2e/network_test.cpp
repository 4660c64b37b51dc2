// The whole game against a hostile server: replies it can't use are ignored and the game goes on.
#include "Startup.h"

#include "App.h"
#include "Controller/game.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gameserver::Script;

// 60,000 levels of arrays, about 120 KB: parsed naively it overflows the stack.
std::string deepReply() { return std::string(60000, '[') + std::string(60000, ']'); }

TEST(HostileServer, ADeepReplyToEveryStartRequestIsIgnoredAndTheGamePlaysOn) {
    testsupport::TestAppOptions o;
    o.builtAssets = true;
    testsupport::TestApp t(o);
    t.dir().write("documents/tutorial.json", "4");
    const std::vector<std::string> paths = {"user/register.php", "ads/init.php", "notification/init.php",
                                            "store/reward.php"};
    for (const auto& p : paths) t.server().script(p, Script::reply(200, deepReply()).always());
    App& app = t.app();
    Startup::main(app);
    t.engine().advance(0);
    ASSERT_EQ(t.engine().scenes.current(), Controller::game::sceneName);
    ASSERT_TRUE(
        t.pumpUntil([&] { return t.server().count("user/register.php") >= 1 && t.engine().http.running() == 0; }, 600));
    t.advance(2000);
    // Answered with status 200, so nothing is retried; nothing of it is kept.
    EXPECT_EQ(t.server().count("user/register.php"), 1u);
    EXPECT_FALSE(app.g.userInfoData.contains("id"));
    EXPECT_FALSE(std::filesystem::exists(t.documents() / "userInfo.text"));

    // The game goes on: a tap still earns the tool's cats, and a next start registers.
    auto& score = app.require<Model::scoreModel>();
    const double before = score.get();
    t.engine().tap(320, 400);
    EXPECT_DOUBLE_EQ(score.get(), before + app.require<Model::stageModel>().getBackground().point);
    t.server().clearScripts();
    t.relaunch();
    Startup::main(t.app());
    ASSERT_TRUE(t.pumpUntil([&] { return t.app().g.userInfoData.contains("id"); }, 600));
    EXPECT_TRUE(std::filesystem::exists(t.documents() / "userInfo.text"));
}

} // namespace
