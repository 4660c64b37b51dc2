// The per-user socket between a running game and a second start: a URL arrives as
// "applicationOpen", a push as its alert; one game listens at a time, a socket left behind is
// replaced, and a message beyond the bound is dropped unheard. The second start runs on a thread
// of the test, the game on the test's own thread, frame by frame.
#include "Plugin/notification/notification.h"
#include "SecondStart.h"
#include "engine/Engine.h"
#include "platform/InstanceSocket.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <tuple>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::InstanceListener;
using platform::SendResult;

namespace {

testsupport::TestAppOptions offline() {
    testsupport::TestAppOptions o;
    o.server = false;
    return o;
}

// Frames of the game until the second start is done; its result.
SendResult handOver(testsupport::TestApp& t, const std::filesystem::path& socket, const std::string& message) {
    auto sent = std::async(std::launch::async, [&] {
        std::string error;
        return platform::sendToRunningGame(socket, message, error);
    });
    for (int i = 0; i < 6000 && sent.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i)
        t.frame();
    return sent.get();
}

} // namespace

TEST(SecondStart, AUrlOpensInTheRunningGameAndAPushShowsItsAlert) {
    testsupport::TestApp t(offline());
    testsupport::TempDir run("run");
    const auto path = run / platform::kSocketName;
    std::string error;
    auto socket = InstanceListener::open(path, error);
    ASSERT_TRUE(socket) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u); // only the user's own starts reach it
    t.app().require<Plugin::notification>().init({{"one_signal_application_key", "k"}, {"google_product_number", "1"}});
    SecondStart::listener second(t.app(), std::move(socket));

    std::vector<std::string> opened;
    auto system = std::make_shared<std::function<void(const engine::SystemEvent&)>>([&](const engine::SystemEvent& e) {
        if (e.type == "applicationOpen") opened.push_back(e.url);
    });
    t.engine().runtime.addSystem(system);
    EXPECT_EQ(handOver(t, path, SecondStart::openMessage("mikedama://open?stage=2")), SendResult::Delivered);
    t.frames(2);
    EXPECT_EQ(opened, std::vector<std::string>{"mikedama://open?stage=2"});

    auto push = SecondStart::pushMessage(R"({"message":"セール中","additionalData":{"discount":1}})");
    ASSERT_TRUE(push);
    EXPECT_EQ(handOver(t, path, *push), SendResult::Delivered);
    t.frames(2);
    ASSERT_FALSE(t.engine().alerts().empty());
    EXPECT_EQ(t.engine().alerts().back().title, "Discount!");
    EXPECT_EQ(t.engine().alerts().back().message, "セール中");

    // A plain second start only brings the window forward; an opened URL does too.
    EXPECT_EQ(t.engine().raises(), 1u);
    EXPECT_EQ(handOver(t, path, SecondStart::frontMessage()), SendResult::Delivered);
    t.frames(2);
    EXPECT_EQ(t.engine().raises(), 2u);
    // A minimised (suspended) game still hears it: that is when it is wanted most.
    t.engine().suspend();
    EXPECT_EQ(handOver(t, path, SecondStart::frontMessage()), SendResult::Delivered);
    EXPECT_EQ(t.engine().raises(), 3u);
    t.engine().resume();

    // Messages of no known kind change nothing.
    const auto alerts = t.engine().alerts().size();
    for (const char* odd : {"not json", R"({"open":1})", R"({"push":{"message":2}})", R"({"open":"x","push":{}})",
                            R"({"front":false})", R"({"front":true,"open":"x"})"})
        EXPECT_EQ(handOver(t, path, odd), SendResult::Delivered) << odd;
    t.frames(20);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(t.engine().alerts().size(), alerts);
    EXPECT_EQ(t.engine().raises(), 3u);
    EXPECT_FALSE(SecondStart::pushMessage(R"({"additionalData":{}})"));
    t.engine().runtime.removeSystem(system);
}

TEST(SecondStart, OneGameListensAtATimeAndASocketLeftBehindIsReplaced) {
    testsupport::TempDir run("run");
    const auto path = run / platform::kSocketName;
    std::string error;
    EXPECT_EQ(platform::sendToRunningGame(path, "{}", error), SendResult::NoGame);
    {
        auto first = InstanceListener::open(path, error);
        ASSERT_TRUE(first) << error;
        EXPECT_FALSE(InstanceListener::open(path, error));
        EXPECT_EQ(error, "another game is running");
    }
    EXPECT_FALSE(std::filesystem::exists(path)); // the game that ended took its socket away

    // A game that died left its socket: nobody answers there, the next game takes its place.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(stale);
    EXPECT_EQ(platform::sendToRunningGame(path, "{}", error), SendResult::NoGame);
    EXPECT_TRUE(InstanceListener::open(path, error)) << error;

    // Something else in the socket's place is left alone.
    const auto other = run / "in-the-way";
    std::filesystem::create_directory(other);
    EXPECT_FALSE(InstanceListener::open(other, error));
    EXPECT_TRUE(std::filesystem::is_directory(other));
}

// A game that takes no peer (stopped, hung) is given up on by the deadline, whether it never
// answers or its queue is full; peers that connect and write nothing can't keep an honest second
// start out for long.
TEST(SecondStart, AHandOverEndsInBoundedTimeAndSlowPeersDontKeepItOut) {
    testsupport::TempDir run("run");
    const auto path = run / platform::kSocketName;
    std::string error;
    auto silent = InstanceListener::open(path, error);
    ASSERT_TRUE(silent) << error;
    std::vector<int> idle;
    auto connectIdle = [&](int n) {
        for (int i = 0; i < n; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                (void)!::send(fd, "{", 1, MSG_NOSIGNAL); // a start of a message, never finished
                idle.push_back(fd);
            } else {
                ::close(fd);
            }
        }
    };
    // Never polled: the message sits unanswered. Then with its queue full: no connection at all.
    auto unanswered = std::async(std::launch::async, [&] {
        std::string why;
        const auto r = platform::sendToRunningGame(path, SecondStart::frontMessage(), why);
        return std::make_pair(r, why);
    });
    ASSERT_EQ(unanswered.wait_for(std::chrono::seconds(60)), std::future_status::ready); // a hang guard only
    auto [result, why] = unanswered.get();
    EXPECT_EQ(result, SendResult::Failed);
    EXPECT_EQ(why, "the running game did not answer within 4 seconds");
    connectIdle(64);
    ASSERT_FALSE(idle.empty());
    auto queueFull = std::async(std::launch::async, [&] {
        std::string e;
        const auto r = platform::sendToRunningGame(path, SecondStart::frontMessage(), e);
        return std::make_pair(r, e);
    });
    ASSERT_EQ(queueFull.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::tie(result, why) = queueFull.get();
    EXPECT_EQ(result, SendResult::Failed);
    EXPECT_EQ(why, "the running game did not answer within 4 seconds");
    for (int fd : idle) ::close(fd);
    idle.clear();
    silent.reset();

    // A game that polls: 32 idle peers hold on, and the honest start still gets through.
    testsupport::TestApp t(offline());
    auto socket = InstanceListener::open(path, error);
    ASSERT_TRUE(socket) << error;
    SecondStart::listener second(t.app(), std::move(socket));
    connectIdle(32);
    EXPECT_EQ(handOver(t, path, SecondStart::frontMessage()), SendResult::Delivered);
    t.frames(2);
    EXPECT_EQ(t.engine().raises(), 1u);
    for (int fd : idle) ::close(fd);
}

TEST(SecondStart, AMessageBeyondTheBoundIsDroppedUnheard) {
    testsupport::TempDir run("run");
    const auto path = run / platform::kSocketName;
    std::string error;
    auto socket = InstanceListener::open(path, error);
    ASSERT_TRUE(socket);
    const std::string big(65537, 'x');                                            // one byte over 64 KiB
    EXPECT_EQ(platform::sendToRunningGame(path, big, error), SendResult::Failed); // refused before sending

    // A peer that sends more anyway is cut off without an answer.
    auto sent = std::async(std::launch::async, [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::string("no connect");
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        size_t off = 0;
        while (off < big.size()) {
            ssize_t n = ::send(fd, big.data() + off, big.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += size_t(n);
        }
        ::shutdown(fd, SHUT_WR);
        char answer[2] = {};
        ssize_t got = ::recv(fd, answer, 2, 0);
        ::close(fd);
        return got == 2 ? std::string(answer, 2) : std::string("nothing");
    });
    std::vector<std::string> heard;
    while (sent.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        for (auto& m : socket->poll()) heard.push_back(m);
    EXPECT_EQ(sent.get(), "nothing");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(socket->connections(), 0u);
}

TEST(SecondStart, TheRuntimeFolderIsPrivate) {
    testsupport::TempDir open("open");
    std::filesystem::permissions(open.path(), std::filesystem::perms(0755));
    ::setenv("XDG_RUNTIME_DIR", open.path().c_str(), 1);
    std::string error;
    auto dir = platform::runtimeFolder(error);
    ASSERT_TRUE(dir) << error;
    EXPECT_NE(*dir, open.path()); // a folder others can enter is not used
    struct stat st {};
    ASSERT_EQ(::lstat(dir->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    std::filesystem::permissions(open.path(), std::filesystem::perms(0700));
    dir = platform::runtimeFolder(error);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, open.path());
}
