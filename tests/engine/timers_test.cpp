#include "engine/Clock.h"
#include "engine/Timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TimerFixture : ::testing::Test {
    engine::Clock clock;
    engine::Timers timers{clock};
    void advance(double ms, double step = 1000.0 / 60) {
        for (double t = 0; t < ms; t += step) {
            clock.advance(std::min(step, ms - t));
            timers.update();
        }
    }
};

TEST_F(TimerFixture, FiresAfterItsDelayAndRepeatsOnItsGrid) {
    std::vector<double> at;
    timers.after(
        333, [&](engine::TimerEvent&) { at.push_back(clock.nowMs()); }, 0);
    advance(1000);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_GE(at[0], 333);
    EXPECT_LT(at[0], 333 + 17);
    // Fires keep the 333 ms grid instead of drifting by frame lateness.
    advance(333 * 300 + 5 - 1000);
    EXPECT_EQ(at.size(), 300u);
}

TEST_F(TimerFixture, CancelIsSafeOnAnyHandleAndFromInsideTheCallback) {
    int count = 0;
    engine::TimerId id = timers.after(
        10,
        [&](engine::TimerEvent& e) {
            if (++count == 2) timers.cancel(e.id);
        },
        0);
    advance(200);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(timers.active(id));
    timers.cancel(id);
    timers.cancel(0);
    timers.cancel(12345);
}

TEST_F(TimerFixture, IterationsAndOrderOfDueTimers) {
    std::vector<int> order;
    timers.after(50, [&](engine::TimerEvent&) { order.push_back(2); });
    timers.after(20, [&](engine::TimerEvent&) { order.push_back(1); });
    timers.after(
        10, [&](engine::TimerEvent& e) { order.push_back(100 + e.count); }, 3);
    clock.advance(100);
    timers.update(); // one late update fires all due timers in time order
    EXPECT_EQ(order, (std::vector<int>{101, 1, 102, 103, 2}));
    EXPECT_EQ(timers.size(), 0u);
}

TEST_F(TimerFixture, ATimerSetFromACallbackFiresWhenDue) {
    int fired = 0;
    timers.after(10, [&](engine::TimerEvent&) { timers.after(0, [&](engine::TimerEvent&) { ++fired; }); });
    advance(20);
    EXPECT_EQ(fired, 1);
}

} // namespace
