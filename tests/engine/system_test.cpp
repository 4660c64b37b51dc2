/*
 * Checks how the engine starts, suspends, resumes and exits, and how it divides time into frames.
 * Tests drive it by hand with advance(), which moves the clocks and runs the frames, and collect
 * what listeners, timers and physics steps report. Engine time and wall time are watched apart,
 * because suspending halts only the first. Many times are compared exactly, so rounding that
 * builds up over frames makes a test fail.
 */
#include "EngineTest.h"

using enginetest::EngineTest;
using namespace engine;

namespace {
struct SystemLog {
    std::vector<std::string> events;
    // The listener writes through this, so a SystemLog must stay where it was made: a copy's
    // listener would still fill the first one's events.
    SystemListener listener = std::make_shared<std::function<void(const SystemEvent&)>>(
        [this](const SystemEvent& e) { events.push_back(e.url.empty() ? e.type : e.type + " " + e.url); });
};
} // namespace

TEST(SystemEvents, StartThenTheLaunchUrl) {
    testsupport::TempDir dir("engine");
    EngineConfig c;
    c.openUrl = "mikedama://reward?session=1";
    Engine e(c);
    SystemLog log;
    // Added after the engine was built and still in time for applicationStart, which is sent on
    // the first advance. The second advance shows that neither event is repeated.
    e.runtime.addSystem(log.listener);
    e.advance(0);
    e.advance(100);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"applicationStart", "applicationOpen mikedama://reward?session=1"}));
}

TEST_F(EngineTest, SuspendStopsTheEngineButNotTheWorld) {
    SystemLog log;
    e.runtime.addSystem(log.listener);
    int fired = 0;
    e.timers.after(1000, [&](TimerEvent&) { ++fired; });
    e.advance(500);
    e.suspend();
    // The second call must not send another applicationSuspend.
    e.suspend();
    const double engineMs = e.clock.nowMs(), wall = e.clock.wallSeconds();
    // An hour of waiting moves the wall clock by 3600 s, but neither the engine's clock nor its
    // timers.
    e.advance(3600 * 1000.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(e.clock.nowMs(), engineMs);
    EXPECT_DOUBLE_EQ(e.clock.wallSeconds(), wall + 3600);
    e.resume();
    // The timer had run 500 of its 1000 ms before the suspension, so 600 more are enough to fire
    // it.
    e.advance(600);
    EXPECT_EQ(fired, 1);
    e.openWith("mikedama://x");
    e.exit();
    e.exit();
    e.advance(1000);
    EXPECT_TRUE(e.exited());
    EXPECT_EQ(log.events, (std::vector<std::string>{"applicationStart", "applicationSuspend", "applicationResume",
                                                    "applicationOpen mikedama://x", "applicationExit"}));
}

TEST_F(EngineTest, FramesRunInOrderAtSixtyPerSecond) {
    std::vector<std::string> order;
    e.timers.after(0, [&](TimerEvent&) { order.push_back("timer"); });
    auto frame = std::make_shared<std::function<void(const FrameEvent&)>>([&](const FrameEvent&) {
        // One frame should give three entries. The limit of 4 leaves room for a surplus call to
        // show up, yet keeps the list short in the seconds that follow.
        if (order.size() < 4) order.push_back("enterFrame");
    });
    e.runtime.addEnterFrame(frame);
    e.physicsSteps.push_back([&](double) {
        if (order.size() < 4) order.push_back("physics");
    });
    e.advance(1000.0 / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "enterFrame", "physics"}));
    const uint64_t before = e.frames();
    e.advance(1000);
    EXPECT_EQ(e.frames() - before, 60u);
    // A timer due exactly at the end of an advance fires in it.
    bool due = false;
    e.timers.after(1000, [&](TimerEvent&) { due = true; });
    e.advance(1000);
    EXPECT_TRUE(due);
}

TEST_F(EngineTest, WaitsOfWholeMillisecondsEndExactlyWhereTheySay) {
    e.clock.setWall(1700000000);
    std::vector<double> dts;
    auto frame =
        std::make_shared<std::function<void(const FrameEvent&)>>([&](const FrameEvent& f) { dts.push_back(f.dtMs); });
    e.runtime.addEnterFrame(frame);
    e.advance(1000);
    EXPECT_EQ(e.clock.nowMs(), 1000.0); // not 999.9999999999991
    ASSERT_EQ(dts.size(), 60u);
    // Each frame must report the plain sixtieth; a correction for rounding must not leak into the
    // times that listeners see.
    for (double dt : dts) EXPECT_EQ(dt, 1000.0 / 60);
    e.runtime.removeEnterFrame(frame);

    // A timer due at a whole millisecond fires on the frame that reaches it, not one later.
    double firedAt = -1;
    e.timers.after(1000, [&](TimerEvent&) { firedAt = e.clock.nowMs(); });
    e.advance(1000);
    EXPECT_EQ(firedAt, 2000.0);

    // Odd pieces, and ten minutes of one-second waits, add up to the millisecond and the second.
    e.advance(10);
    // The 10 ms are less than a frame and must be kept for the next call: 2000 + 10 + 990 = 3000.
    e.advance(990);
    EXPECT_EQ(e.clock.nowMs(), 3000.0);
    // Adds 600 s to the 3 already run, giving 603000 ms on the engine's clock and 603 s on the
    // wall.
    for (int i = 0; i < 600; ++i) e.advance(1000);
    EXPECT_EQ(e.clock.nowMs(), 603000.0);
    EXPECT_EQ(e.clock.wallEpoch(), 1700000000 + 603);
    EXPECT_EQ(e.clock.wallSeconds(), 1700000603.0);
}

TEST(WindowBackend, FailsClearlyWithoutADisplay) {
    // Tests run with SDL's dummy driver: the window backend refuses it rather than open a
    // window nobody sees.
    EngineConfig c;
    c.headless = false;
    try {
        // The constructor itself has to throw. If it succeeds, the machine has a real display and
        // the test is skipped, not failed.
        Engine e(c);
        GTEST_SKIP() << "a real display is available";
    } catch (const std::runtime_error& err) {
        EXPECT_NE(std::string(err.what()).find("no display"), std::string::npos) << err.what();
    }
}
