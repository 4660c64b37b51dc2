// The whole game from its command line and from a fresh App: start-up reaches the game scene,
// the headless script drives it, and a bad script line stops the run with its number.
#include "Startup.h"
#include "engine/Files.h"
#include "support/TestApp.h"
#include "support/TempDir.h"
#include "tools/game-server/GameServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs build/mikedama headless with args and a script (written to script.txt unless args name
// one); returns the exit status, stderr in err. env goes before the command ("NAME=value ...").
int runMikedama(const testsupport::TempDir& dir, const std::string& args, const std::string& script, std::string& err,
                const std::string& env = "") {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "env " + env + " " + std::string(MIKEDAMA_BUILD_DIR) + "/mikedama --headless --documents " +
                      (dir / "docs").string() + " " + args + " 2>" + (dir / "err.txt").string();
    int status = std::system(cmd.c_str());
    err = slurp(dir / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same with a fixed wall clock and seed and the script file.
int runGame(const testsupport::TempDir& dir, const std::string& script, std::string& err,
            const std::string& extra = "") {
    return runMikedama(dir, "--wall 1700000000 --seed 3 " + extra + " --script " + (dir / "script.txt").string(),
                       script, err);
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
                     "# a short game\nwait 1000\ntap 320 600\nshot " + (dir / "a.png").string() + "\nstate " +
                         (dir / "s.json").string() + "\nexit\n",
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
    // A runtime folder of its own: a game running elsewhere would take this plain start over.
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms(0700));
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= XDG_RUNTIME_DIR=" + (dir / "run").string() +
                      " " + std::string(MIKEDAMA_BUILD_DIR) + "/mikedama --documents " + (dir / "docs").string() +
                      " 2>" + (dir / "err.txt").string();
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(slurp(dir / "err.txt").find("display"), std::string::npos) << slurp(dir / "err.txt");
}

TEST(CommandLine, WhatCannotBeRunIsRefusedWithANonZeroStatus) {
    testsupport::TempDir dir("cli-refused");
    std::filesystem::create_directories(dir / "a-folder");
    const std::string script = " --script " + (dir / "script.txt").string();
    struct Case {
        const char* what;
        std::string args;
        std::string script;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"a seed past 2^53", "--seed 1e30" + script, "exit\n", 2, "--seed needs a whole number from 0 to"},
        {"a negative seed setting", "--set seed=-5" + script, "exit\n", 1,
         "the setting seed needs a whole number from 0 to 9007199254740992, not -5"},
        {"a wall clock past the year 9999", "--wall 1e300" + script, "exit\n", 2, "--wall needs a number from 0 to"},
        {"a window wider than any screen", "--set window_width=1e12" + script, "exit\n", 1,
         "the setting window_width needs a whole number from 1 to 16384"},
        {"a window one pixel past the bound", "--set window_width=16385" + script, "exit\n", 1,
         "the setting window_width needs a whole number from 1 to 16384"},
        {"a window no pixel high", "--set window_height=0" + script, "exit\n", 1,
         "the setting window_height needs a whole number from 1 to 16384"},
        {"ages away", script, "away 1e300\n", 2, "line 1: away needs a number from 0 to"},
        {"a button past any alert's", script, "press 1e10\n", 2, "line 1: press needs a button"},
        {"a wait that never ends", script, "wait 1e18\n", 2, "line 1: wait needs a number from 0 to 86400000"},
        {"a folder as the script", "--script " + (dir / "a-folder").string(), "", 2, "is a folder, not a file"},
        {"the state to a full device", script, "state /dev/full\n", 1, "line 1: state: cannot write /dev/full"},
        {"a screenshot to a full device", script, "shot /dev/full\n", 1, "line 1: shot: cannot write /dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(runMikedama(dir, c.args, c.script, err), c.status) << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

TEST(CommandLine, WithoutAServerHostNothingGoesOutAndTheGamePlaysOffline) {
    // Every request the game makes goes through this proxy, so a request to any host, even one
    // named by a relative address, reaches the stand-in server's log.
    testsupport::TempDir dir("cli-offline");
    std::filesystem::create_directories(dir / "server");
    gameserver::GameServerConfig config;
    config.dataDir = dir / "server";
    gameserver::GameServer proxy(config);
    ASSERT_TRUE(proxy.start()) << proxy.error();
    const std::string env = "-u no_proxy -u NO_PROXY http_proxy=http://" + proxy.address();
    const std::string args = "--wall 1700000000 --seed 3 --set debug=true --script " + (dir / "script.txt").string();
    const std::string play = "wait 3000\ntap 320 400\nwait 1000\nstate " + (dir / "s.json").string() + "\nexit\n";

    // The proof that the proxy sees them: a host of that name is asked through it.
    std::string err;
    ASSERT_EQ(runMikedama(dir, args + " --set server_host=user", play, err, env), 0) << err;
    EXPECT_FALSE(proxy.allRequests().empty()) << "the proxy saw no request: " << err;

    proxy.clearLog();
    std::filesystem::remove_all(dir / "docs");
    std::filesystem::create_directories(dir / "docs");
    std::ofstream(dir / "docs" / "tutorial.json") << "4"; // a player past the tutorial taps the field
    ASSERT_EQ(runMikedama(dir, args, play, err, env), 0) << err;
    EXPECT_TRUE(proxy.allRequests().empty()) << proxy.allRequests().front().path;
    const auto state = nlohmann::json::parse(slurp(dir / "s.json"));
    EXPECT_FALSE(state["registered"].get<bool>());
    EXPECT_EQ(state["scene"], "Controller.game");
    EXPECT_GT(state["score"].get<double>(), 0) << "the tap earned cats";
    // One line says why, however many requests the game meant to make.
    size_t lines = 0;
    for (size_t at = err.find("playing offline"); at != std::string::npos; at = err.find("playing offline", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
}

TEST(CommandLine, OneRunAtATimeOnADocumentsFolder) {
    testsupport::TempDir dir("cli-lock");
    testsupport::TempDir other("cli-lock-other");
    std::filesystem::create_directories(dir / "docs");
    std::unique_ptr<engine::files::FolderLock> held;
    std::string err;
    ASSERT_EQ(engine::files::FolderLock::take(dir / "docs", ".lock", 1, held, err),
              engine::files::FolderLock::Result::Taken)
        << err;
    // Held by another run: refused with the folder named, and the saves left as they are.
    EXPECT_EQ(runGame(dir, "exit\n", err), 1) << err;
    EXPECT_NE(err.find("another game is running on the folder " + (dir / "docs").string()), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "docs" / "scoreData.json"));
    // Other folders run meanwhile, side by side.
    auto a = std::async(std::launch::async, [&] {
        std::string e;
        return runGame(other, "wait 500\nexit\n", e);
    });
    testsupport::TempDir third("cli-lock-third");
    std::string thirdErr;
    EXPECT_EQ(runGame(third, "wait 500\nexit\n", thirdErr), 0) << thirdErr;
    EXPECT_EQ(a.get(), 0);
    // Let go, the folder runs again.
    held.reset();
    EXPECT_EQ(runGame(dir, "exit\n", err), 0) << err;
}

// The game's own cache folder in the documents: whatever stands in its place is kept aside,
// never written through, and the game starts.
TEST(CommandLine, ACacheThatIsNotAFolderIsKeptAsideAndMadeAgain) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& cache, const std::filesystem::path& outside)> make;
    };
    const std::vector<Case> cases = {
        {"a file", [](const auto& c, const auto&) { std::ofstream(c) << "x"; }},
        {"a FIFO", [](const auto& c, const auto&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }},
        {"a dangling link", [](const auto& c, const auto& o) { std::filesystem::create_symlink(o / "gone", c); }},
        {"a link to a folder outside",
         [](const auto& c, const auto& o) { std::filesystem::create_directory_symlink(o, c); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir("cli-cache");
        testsupport::TempDir outside("cli-cache-outside");
        std::filesystem::create_directories(dir / "docs");
        c.make(dir / "docs" / ".cache", outside.path());
        const auto was = std::filesystem::symlink_status(dir / "docs" / ".cache").type();
        std::string err;
        ASSERT_EQ(runGame(dir, "wait 1000\nexit\n", err), 0) << err;
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(dir / "docs" / ".cache")));
        EXPECT_EQ(std::filesystem::symlink_status(dir / "docs" / ".cache.corrupt-1700000000").type(), was);
        EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    }
}

} // namespace
