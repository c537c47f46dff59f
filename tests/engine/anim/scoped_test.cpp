// Timers and transitions held by handles: going, resetting or reassigning the handle
// cancels what it holds; moving it hands the ownership on; release lets it run.

#include "engine/anim/scoped.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"

namespace engine {
namespace {

class ScopedTest : public ::testing::Test {
protected:
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advanceFrame();
            timers.update();
            transitions.update();
        }
    }
    ScopedTimer timerCounting(double delayMs) { return scopedAfter(timers, delayMs, [this] { ++fired; }); }

    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    Timers timers{clock, errors};
    Transitions transitions{clock, errors};
    RectShape object{10, 10};
    int fired = 0;
};

enum class Ending { Destroyed, Reset, Reassigned, Released, Kept };

struct EndingCase {
    const char* name;
    Ending ending;
    int firedAfter;
};

class ScopedTimerEnding : public ScopedTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ScopedTimerEnding, DecidesWhetherTheTimerStillFires) {
    std::optional<ScopedTimer> handle = timerCounting(100);
    TimerId id = handle->id();
    switch (GetParam().ending) {
        case Ending::Destroyed: handle.reset(); break;
        case Ending::Reset: handle->reset(); break;
        case Ending::Reassigned: *handle = timerCounting(1000000); break;
        case Ending::Released: (void)handle->release(); break;
        case Ending::Kept: break;
    }
    run(10);
    EXPECT_EQ(fired, GetParam().firedAfter);
    EXPECT_EQ(timers.pending(id), false);
}

INSTANTIATE_TEST_SUITE_P(Endings, ScopedTimerEnding,
                         ::testing::Values(EndingCase{"Destroyed", Ending::Destroyed, 0},
                                           EndingCase{"Reset", Ending::Reset, 0},
                                           EndingCase{"Reassigned", Ending::Reassigned, 0},
                                           EndingCase{"Released", Ending::Released, 1},
                                           EndingCase{"Kept", Ending::Kept, 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ScopedTest, AMovedHandleCancelsOnlyOnceAndOnlyFromItsNewOwner) {
    std::optional<ScopedTimer> first = timerCounting(100);
    ScopedTimer second = std::move(*first);
    EXPECT_FALSE(static_cast<bool>(*first));
    first.reset();  // the moved-from handle cancels nothing as it goes
    run(10);
    EXPECT_EQ(fired, 1);
    ScopedTimer third = timerCounting(100);
    { ScopedTimer gone = std::move(third); }
    run(10);
    EXPECT_EQ(fired, 1);
}

TEST_F(ScopedTest, AHandleThatOutlivesItsFiredTimerCancelsNothingElse) {
    ScopedTimer early = timerCounting(10);
    run(5);
    EXPECT_EQ(fired, 1);
    ScopedTimer later = timerCounting(100);
    early.reset();  // its id is spent; the later timer must survive
    run(10);
    EXPECT_EQ(fired, 2);
}

TEST_F(ScopedTest, ATransitionEndsWhereItStoodWhenItsHandleGoes) {
    {
        ScopedTransition move(transitions, transitions.to(object, {.to = {{"x", 100.0f}}, .timeMs = 1000}));
        run(30);
    }
    double stopped = object.x;
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 100);
    run(60);
    EXPECT_EQ(object.x, stopped);
}

}  // namespace
}  // namespace engine
