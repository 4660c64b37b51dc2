// A second start of the binary: with a game listening it hands over its URL or push, or only
// brings the game forward, and exits 0; with none, a push has nowhere to go (exit 1) and a bad
// push is refused before anything starts; a game that does not answer is given up on (exit 1).
#include "platform/InstanceSocket.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <future>
#include <unistd.h>
#include <sys/wait.h>

namespace {

int runSecond(const testsupport::TempDir& run, const std::string& args) {
    const std::string cmd = "env XDG_RUNTIME_DIR=" + run.path().string() + " " + std::string(MIKEDAMA_BUILD_DIR) +
                            "/mikedama " + args + " 2>" + (run / "err.txt").string();
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the second start while the "game" (this test) polls its socket; the messages heard.
std::vector<std::string> handedOver(const testsupport::TempDir& run, const std::string& args, int& status) {
    std::string error;
    auto socket = platform::InstanceListener::open(run / platform::kSocketName, error);
    EXPECT_TRUE(socket) << error;
    if (!socket) return {};
    auto second = std::async(std::launch::async, [&] { return runSecond(run, args); });
    std::vector<std::string> heard;
    while (second.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        for (auto& m : socket->poll()) heard.push_back(m);
    status = second.get();
    return heard;
}

} // namespace

TEST(SecondStartE2E, AUrlAndAPushGoToTheRunningGame) {
    testsupport::TempDir run("run");
    std::filesystem::permissions(run.path(), std::filesystem::perms(0700));
    int status = -1;
    EXPECT_EQ(handedOver(run, "'mikedama://open?x=1'", status),
              std::vector<std::string>{R"({"open":"mikedama://open?x=1"})"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handedOver(run, R"(--push '{"message":"やあ","additionalData":{"discount":5}}')", status),
              std::vector<std::string>{R"({"push":{"additionalData":{"discount":5},"message":"やあ"}})"});
    EXPECT_EQ(status, 0);
    // A plain start brings the running game to the front instead of opening a second window.
    EXPECT_EQ(handedOver(run, "--documents " + (run / "docs").string(), status),
              std::vector<std::string>{R"({"front":true})"});
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(run / "docs")) << "the second start touched no save";
}

TEST(SecondStartE2E, AStoppedGameIsGivenUpOnWithAMessage) {
    testsupport::TempDir run("run");
    std::filesystem::permissions(run.path(), std::filesystem::perms(0700));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) { // the running game, listening, then stopped before it ever takes a peer
        std::string error;
        auto socket = platform::InstanceListener::open(run / platform::kSocketName, error);
        const char ok = socket ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    ASSERT_EQ(::kill(game, SIGSTOP), 0);
    for (const std::string args : {"", "'mikedama://open?x=1'"}) {
        SCOPED_TRACE(args);
        const auto started = std::chrono::steady_clock::now();
        auto second = std::async(std::launch::async, [&] { return runSecond(run, args); });
        // Only a guard against hanging for ever; the second start gives up on its own deadline.
        ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(second.get(), 1);
        const std::string err = run.read("err.txt");
        EXPECT_NE(err.find("the running game did not answer within"), std::string::npos) << err;
        RecordProperty("gave up after ms " + std::to_string(args.empty()),
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count()));
    }
    ::kill(game, SIGKILL);
    ::waitpid(game, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SecondStartE2E, APushWithNoGameRunningOrNoMessageFails) {
    testsupport::TempDir run("run");
    std::filesystem::permissions(run.path(), std::filesystem::perms(0700));
    EXPECT_EQ(runSecond(run, R"(--push '{"message":"x"}')"), 1);
    EXPECT_EQ(runSecond(run, R"(--push '{"msg":"x"}')"), 2);
    EXPECT_EQ(runSecond(run, R"(--push '{"message":"x"}' --headless)"), 2);
}
