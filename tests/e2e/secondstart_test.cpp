// A second start of the binary: with a game listening it hands over its URL or push and exits 0;
// with none, a push has nowhere to go (exit 1) and a bad push is refused before anything starts.
#include "platform/InstanceSocket.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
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
    EXPECT_EQ(handedOver(run, "'mikedama://open?x=1'", status), std::vector<std::string>{R"({"open":"mikedama://open?x=1"})"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handedOver(run, R"(--push '{"message":"やあ","additionalData":{"discount":5}}')", status),
              std::vector<std::string>{R"({"push":{"additionalData":{"discount":5},"message":"やあ"}})"});
    EXPECT_EQ(status, 0);
}

TEST(SecondStartE2E, APushWithNoGameRunningOrNoMessageFails) {
    testsupport::TempDir run("run");
    std::filesystem::permissions(run.path(), std::filesystem::perms(0700));
    EXPECT_EQ(runSecond(run, R"(--push '{"message":"x"}')"), 1);
    EXPECT_EQ(runSecond(run, R"(--push '{"msg":"x"}')"), 2);
    EXPECT_EQ(runSecond(run, R"(--push '{"message":"x"}' --headless)"), 2);
}
