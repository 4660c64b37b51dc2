/*
 * Moves an engine::Clock by hand and checks which engine::Timers callbacks fire, when, in what
 * order, and what is still waiting afterwards. The timers read that clock, so a test first
 * advances it and then calls update(), which runs the callbacks that have come due. Some tests go
 * frame by frame through the fixture, others make one big jump so that a single update must sort
 * out many due times.
 */
#include "engine/Clock.h"
#include "engine/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct TimerFixture : ::testing::Test {
    engine::Clock clock;
    engine::Timers timers{clock};
    // Updates after each step of about 16.67 ms and shortens the last one, so the total is ms:
    // advance(20) steps 16.67, then 3.33.
    void advance(double ms, double step = 1000.0 / 60) {
        for (double t = 0; t < ms; t += step) {
            clock.advance(std::min(step, ms - t));
            timers.update();
        }
    }
};

TEST_F(TimerFixture, FiresAfterItsDelayAndRepeatsOnItsGrid) {
    std::vector<double> at;
    // A last argument of 0 repeats without end. The first frame at or past 333 ms is the 20th, at
    // about 333.33.
    timers.after(
        333, [&](engine::TimerEvent&) { at.push_back(clock.nowMs()); }, 0);
    advance(1000);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_GE(at[0], 333);
    EXPECT_LT(at[0], 333 + 17);
    // Fires keep the 333 ms grid instead of drifting by frame lateness.
    advance(333 * 300 + 5 - 1000);
    // The clock stands at 99905 and the 300th due time is 99900. Rearmed from the frame that fired
    // it, the timer would take about 333.33 ms a round and reach only 299.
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
    // An ended handle, zero and a number not taken from after() must all be ignored.
    timers.cancel(id);
    timers.cancel(0);
    timers.cancel(12345);
}

TEST_F(TimerFixture, IterationsAndOrderOfDueTimers) {
    std::vector<int> order;
    timers.after(50, [&](engine::TimerEvent&) { order.push_back(2); });
    timers.after(20, [&](engine::TimerEvent&) { order.push_back(1); });
    // Due at 10, 20 and 30, with e.count running from 1 to 3. At 20 it ties with the timer set
    // before it, which goes first, hence 1 before 102.
    timers.after(
        10, [&](engine::TimerEvent& e) { order.push_back(100 + e.count); }, 3);
    clock.advance(100);
    timers.update(); // one late update fires all due timers in time order
    EXPECT_EQ(order, (std::vector<int>{101, 1, 102, 103, 2}));
    EXPECT_EQ(timers.size(), 0u);
}

TEST_F(TimerFixture, ATimerSetFromACallbackFiresWhenDue) {
    int fired = 0;
    // The inner delay of 0 may come due in the same update or in the next; either way it has fired
    // once by 20 ms.
    timers.after(10, [&](engine::TimerEvent&) { timers.after(0, [&](engine::TimerEvent&) { ++fired; }); });
    advance(20);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerFixture, AnOldHandleNeverReachesTheTimerThatTookItsPlace) {
    int first = 0, second = 0;
    const engine::TimerId old = timers.after(10, [&](engine::TimerEvent&) { ++first; });
    advance(20);
    ASSERT_EQ(first, 1);
    const engine::TimerId next = timers.after(10, [&](engine::TimerEvent&) { ++second; });
    // The ids must differ even if the storage is reused, or cancelling the old one would stop the
    // new timer.
    EXPECT_NE(next, old);
    EXPECT_FALSE(timers.active(old));
    timers.cancel(old); // finished: touches nothing, whatever now stands where it stood
    EXPECT_TRUE(timers.active(next));
    EXPECT_EQ(timers.size(), 1u);
    advance(20);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 1);
}

TEST_F(TimerFixture, OrderAndCancelHoldWhileTimersComeAndGoDuringFiring) {
    // Each case sets timers, then runs one late update; what fired, in order, and what is left.
    struct Case {
        const char* what;
        std::function<void(std::vector<int>&)> set;
        std::vector<int> fired;
        size_t left;
    };
    const Case cases[] = {
        {"equal due times fire in creation order, whichever freed places the later ones took",
         [&](std::vector<int>& out) {
             // Cancelling out of creation order frees places in a mixed order, so firing by place
             // instead of by creation would show. The 20 ms timer is set last and still fires
             // first.
             std::vector<engine::TimerId> gone;
             for (int i = 0; i < 4; ++i) gone.push_back(timers.after(5, [](engine::TimerEvent&) {}));
             for (int i : {2, 0, 3}) timers.cancel(gone[static_cast<size_t>(i)]);
             for (int i = 1; i <= 5; ++i) timers.after(30, [&out, i](engine::TimerEvent&) { out.push_back(i); });
             timers.cancel(gone[1]);
             timers.after(20, [&out](engine::TimerEvent&) { out.push_back(0); });
         },
         {0, 1, 2, 3, 4, 5},
         0},
        {"a timer that cancels itself and sets another in its place: the new one fires, the old never again",
         [&](std::vector<int>& out) {
             timers.after(
                 10,
                 [&](engine::TimerEvent& e) {
                     out.push_back(e.count);
                     timers.cancel(e.id);
                     // Due at once, so the same late update fires it too and nothing is left.
                     timers.after(0, [&out](engine::TimerEvent&) { out.push_back(100); });
                 },
                 0);
         },
         {1, 100},
         0},
        {"a repeating timer that sets many timers while it fires keeps its count and grid",
         [&](std::vector<int>& out) {
             timers.after(
                 10,
                 [&](engine::TimerEvent& e) {
                     out.push_back(e.count);
                     // Three fires set 40 timers each, and their 1000 ms delay keeps all 120
                     // waiting past the 100 ms jump.
                     for (int i = 0; i < 40; ++i) timers.after(1000, [](engine::TimerEvent&) {});
                 },
                 3);
         },
         {1, 2, 3},
         120},
        {"a timer cancelled by an earlier one in the same update does not fire",
         [&](std::vector<int>& out) {
             // The first callback needs an id that exists only after the second after() call. The
             // shared pointer lets it read the id later and outlives this lambda.
             auto later = std::make_shared<engine::TimerId>(0);
             timers.after(10, [&, later](engine::TimerEvent&) {
                 out.push_back(1);
                 timers.cancel(*later);
             });
             *later = timers.after(20, [&out](engine::TimerEvent&) { out.push_back(2); });
             timers.after(30, [&out](engine::TimerEvent&) { out.push_back(3); });
         },
         {1, 3},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Callbacks keep a reference to this vector, so the case's timers must be gone before it
        // is.
        std::vector<int> fired;
        c.set(fired);
        clock.advance(100);
        timers.update();
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(timers.size(), c.left);
        // Leave nothing for the next case.
        while (timers.nextDueMs() >= 0) {
            clock.advance(2000);
            timers.update();
        }
        EXPECT_EQ(timers.size(), 0u);
    }
}

} // namespace
