// Timers on the virtual clock: one-shot, repeating, for ever, cancellation from
// callbacks, the order of timers due together, and failing callbacks.

#include "engine/anim/timers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/errors.h"

namespace engine {
namespace {

// Time moves only through frame() and jump(), which advance the clock first and then update the
// timers. A test therefore decides exactly which due times one update sees.
class TimersTest : public ::testing::Test {
protected:
    void frame() {
        clock.advanceFrame();
        timers.update();
    }
    /// Lets `ms` pass in one step, as a long frame would.
    void jump(double ms) {
        clock.advanceBy(ms);
        timers.update();
    }

    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    // Declared after clock and errors because it is built from both.
    Timers timers{clock, errors};
    std::vector<std::string> fired;
};

TEST_F(TimersTest, OneShotFiresOnceInTheFirstFrameAtOrAfterItsDelay) {
    std::vector<double> firedAt;
    TimerId id = timers.after(100, [&] { firedAt.push_back(clock.nowMs()); });
    EXPECT_TRUE(timers.pending(id));
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_GE(firedAt[0], 100);
    EXPECT_LT(firedAt[0], 100 + Clock::kFrameMs);
    EXPECT_FALSE(timers.pending(id));
    // A timer that has fired is gone, so cancelling it reports that there was nothing to cancel.
    EXPECT_FALSE(timers.cancel(id));
}

TEST_F(TimersTest, RepeatingTimerFiresItsIterationsThenStops) {
    std::vector<int> counts;
    std::vector<double> firedAt;
    TimerId id = timers.start(50, [&](int count) {
        counts.push_back(count);
        firedAt.push_back(clock.nowMs());
    }, 3);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    for (std::size_t k = 0; k < firedAt.size(); ++k) {
        // Due times count from the start, at 50, 100 and 150 ms, not from the previous firing, so
        // the delay to the next frame does not add up.
        double due = 50.0 * static_cast<double>(k + 1);
        EXPECT_GE(firedAt[k], due);
        EXPECT_LT(firedAt[k], due + Clock::kFrameMs);
    }
    EXPECT_FALSE(timers.pending(id));
}

TEST_F(TimersTest, ForeverTimerFiresAsOftenAsItWasDueEvenWithinOneFrame) {
    int count = 0;
    // Zero iterations means no limit; n is the running count of firings.
    TimerId id = timers.start(100, [&](int n) { count = n; }, 0);
    jump(1000);
    EXPECT_EQ(count, 10);
    // 6000 ms in all make 60 firings, 50 of them caught up within this one update.
    jump(5000);
    EXPECT_EQ(count, 60);
    EXPECT_TRUE(timers.cancel(id));
    jump(1000);
    EXPECT_EQ(count, 60);
}

TEST_F(TimersTest, ZeroDelayRepeatingTimerFiresOncePerFrame) {
    int count = 0;
    // With no delay the timer is due again at once, so catching up as above would never end; one
    // firing per update is the limit.
    timers.start(0, [&](int n) { count = n; }, 0);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(count, 5);
}

TEST_F(TimersTest, CallbackMayCancelItsOwnTimer) {
    int calls = 0;
    bool cancelled = false;
    TimerId id;
    // The lambda holds id by reference, and the id is assigned before the first update can call
    // it.
    id = timers.start(10, [&](int n) {
        ++calls;
        if (n == 2) cancelled = timers.cancel(id);
    }, 0);
    // A hundred firings fall due in this step, but the cancel in the second one drops the rest.
    jump(1000);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(timers.count(), 0u);
}

TEST_F(TimersTest, TimersDueTogetherFireInOrderOfTheirDueTime) {
    timers.after(300, [&] { fired.push_back("c300"); });
    timers.after(100, [&] { fired.push_back("a100"); });
    timers.start(150, [&](int n) { fired.push_back("r" + std::to_string(150 * n)); }, 3);
    timers.after(200, [&] { fired.push_back("b200"); });
    timers.after(100, [&] { fired.push_back("a100 later"); });
    jump(500);
    // Timers due at the same time keep the order they were started in: c300 comes before the
    // repeating timer's firing at 300 ms.
    EXPECT_EQ(fired, (std::vector<std::string>{"a100", "a100 later", "r150", "b200", "c300", "r300", "r450"}));
}

TEST_F(TimersTest, CallbackMayCancelAnotherTimerThatIsDueInTheSameFrame) {
    TimerId second;
    timers.after(10, [&] {
        fired.push_back("first");
        timers.cancel(second);
    });
    // Assigned after the first lambda captured it by reference, but before jump() runs that
    // lambda.
    second = timers.after(20, [&] { fired.push_back("second"); });
    jump(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
}

TEST_F(TimersTest, ThrowingCallbackIsReportedAndTheOthersStillFire) {
    std::vector<UnhandledError> reports;
    errors.addListener([&](const UnhandledError& e) {
        reports.push_back(e);
        return true;
    });
    int repeats = 0;
    timers.after(10, [&] { fired.push_back("before"); });
    timers.start(20, [&](int n) {
        // Noted before the throw, so a count of 2 proves that the second firing took place.
        repeats = n;
        throw std::runtime_error("timer " + std::to_string(n) + " failed");
    }, 2);
    // Due between the two failures at 20 and 40 ms, so it must survive the first one.
    timers.after(30, [&] { fired.push_back("after"); });
    jump(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(repeats, 2) << "a failure does not stop the timer's later firings";
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].where, "timer");
    EXPECT_EQ(reports[0].message, "timer 1 failed");
    EXPECT_FALSE(reports[0].stackTrace.empty());
}

}  // namespace
}  // namespace engine
