// The whole game from its command line and from a fresh App: start-up reaches the game scene,
// the headless script drives it, and a bad script line stops the run with its number.
#include "Startup.h"
#include "support/TestApp.h"
#include "support/TempDir.h"
#include "tools/game-server/GameServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs build/mikedama with a script; returns the exit status, stderr in err.
int runGame(const testsupport::TempDir& dir, const std::string& script, std::string& err,
            const std::string& extra = "") {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(MIKEDAMA_BUILD_DIR) + "/mikedama --headless --documents " +
                      (dir / "docs").string() + " --wall 1700000000 --seed 3 " + extra + " --script " +
                      (dir / "script.txt").string() + " 2>" + (dir / "err.txt").string();
    int status = std::system(cmd.c_str());
    err = slurp(dir / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartUp, ReachesTheGameSceneAndRegistersWithTheServer) {
    testsupport::TestAppOptions options;
    options.builtAssets = true;
    testsupport::TestApp t(options);
    Startup::main(t.app());
    t.engine().advance(0);
    EXPECT_EQ(t.engine().scenes.current(), "Controller.game");
    EXPECT_TRUE(t.app().g.isDeveloped);
    // The first start registers the player over a real connection and keeps the profile.
    ASSERT_TRUE(t.pumpUntil([&] { return t.app().g.userInfoData.contains("id"); }, 600))
        << "register.php requests: " << t.server().count("user/register.php") << " running "
        << t.engine().http.running();
    EXPECT_TRUE(std::filesystem::exists(t.documents() / "userInfo.text"));
}

TEST(CommandLine, AScriptPlaysTheGameAndWritesItsState) {
    testsupport::TempDir dir("cli");
    std::filesystem::create_directories(dir / "server");
    gameserver::GameServerConfig config;
    config.dataDir = dir / "server";
    gameserver::GameServer server(config);
    ASSERT_TRUE(server.start()) << server.error();
    std::string err;
    int rc = runGame(dir,
                     "# a short game\nwait 1000\ntap 320 600\nshot " + (dir / "a.png").string() +
                         "\nstate " + (dir / "s.json").string() + "\nexit\n",
                     err, "--set server_host=" + server.address());
    ASSERT_EQ(rc, 0) << err;
    auto state = nlohmann::json::parse(slurp(dir / "s.json"));
    for (const char* key : {"score", "rate", "tutorial", "bells", "scene", "overlay", "alerts", "engineMs", "wall"})
        EXPECT_TRUE(state.contains(key)) << key;
    EXPECT_EQ(state["scene"], "Controller.game");
    EXPECT_EQ(state["engineMs"].get<double>(), 1000.0); // exactly, not a sum of frames falling short
    EXPECT_EQ(state["wall"].get<long long>(), 1700000001);
    EXPECT_TRUE(state["alerts"].is_array());
    EXPECT_TRUE(state["registered"].get<bool>()) << "the first start registers with the server";
    EXPECT_EQ(server.count("user/register.php"), 1u);
    // The screenshot is a real PNG.
    EXPECT_EQ(slurp(dir / "a.png").substr(1, 3), "PNG");
    // Exit saved the score file.
    EXPECT_TRUE(std::filesystem::exists(dir / "docs" / "scoreData.json"));
}

TEST(CommandLine, ABadLineStopsTheRunWithItsNumber) {
    testsupport::TempDir dir("cli-bad");
    std::string err;
    EXPECT_NE(runGame(dir, "wait 10\nfly away\n", err), 0);
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    EXPECT_NE(runGame(dir, "press 1\n", err), 0) << "no alert is open";
    EXPECT_NE(err.find("line 1: press: no alert is open"), std::string::npos) << err;
}

TEST(CommandLine, TheWindowNeedsADisplay) {
    testsupport::TempDir dir("cli-window");
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= " + std::string(MIKEDAMA_BUILD_DIR) +
                      "/mikedama --documents " + (dir / "docs").string() + " 2>" + (dir / "err.txt").string();
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(slurp(dir / "err.txt").find("display"), std::string::npos) << slurp(dir / "err.txt");
}

} // namespace
