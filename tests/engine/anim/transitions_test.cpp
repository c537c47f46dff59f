// Transitions on the virtual clock: timing, completion, cancellation and objects
// that go away while they are animated.

#include "engine/anim/transitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"

namespace engine {
namespace {

// Tests drive time by hand: the clock moves first, then update() applies the new time to the
// objects. The object is declared last and so is destroyed before the transitions and the clock.
class TransitionsTest : public ::testing::Test {
protected:
    void frame() {
        clock.advanceFrame();
        transitions.update();
    }

    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    Transitions transitions{clock, errors};
    RectShape object{10, 10};
};

struct Timing {
    double timeMs;
    double delayMs;
};

// Builds names such as time250delay100. Fractions of a millisecond are cut off, so cases must
// differ in whole milliseconds to keep their names unique.
std::string timingName(const ::testing::TestParamInfo<Timing>& c) {
    return "time" + std::to_string(static_cast<int>(c.param.timeMs)) + "delay" +
           std::to_string(static_cast<int>(c.param.delayMs));
}

class TransitionTiming : public TransitionsTest, public ::testing::WithParamInterface<Timing> {};

TEST_P(TransitionTiming, ReachesTheEndValueExactlyAtTimePlusDelayAndCompletesOnce) {
    const Timing timing = GetParam();
    // With a start time other than zero, code that mixed up absolute time and time since the start
    // would fail.
    for (int i = 0; i < 3; ++i) frame();  // start somewhere inside the run
    // Values whose difference does not add back exactly in float arithmetic:
    // start + (end - start) × 1 is not end.
    constexpr float kFrom = -761.924377f, kTo = 431.755737f;
    object.x = kFrom;
    object.alpha = 0.9f;
    int completions = 0;
    double start = clock.nowMs();
    transitions.to(object, {.to = {{"x", kTo}, {"alpha", 0.3f}},
                            .timeMs = timing.timeMs,
                            .delayMs = timing.delayMs,
                            .easing = easing::inOutQuad,
                            .onComplete = [&] { ++completions; }});
    // The delay comes first and the run follows, so Timing{250, 100} ends 350 ms after the start.
    double due = start + timing.delayMs + timing.timeMs;

    while (true) {
        frame();
        // The first frame at or after the due time must finish the transition, so the checks below
        // see earlier frames only. With Timing{0, 0} the very first frame leaves the loop.
        if (clock.nowMs() >= due) break;
        if (clock.nowMs() <= start + timing.delayMs) {
            EXPECT_EQ(object.x, kFrom) << "moved during the delay";
        }
        // Strictly below the end, since inOutQuad reaches 1 only when the time is up.
        EXPECT_LT(object.x, kTo) << "at " << clock.nowMs() << " ms";
        ASSERT_EQ(completions, 0) << "completed early, at " << clock.nowMs() << " ms of " << due;
    }
    // Exact on purpose: the end value has to be assigned as given, because interpolating to it
    // would miss by a rounding error.
    EXPECT_EQ(object.x, kTo);
    EXPECT_EQ(object.alpha, 0.3f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(transitions.count(), 0u);

    // Further frames must neither complete again nor move the object.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(object.x, kTo);
}

// Covers runs with and without a delay, a delay longer than the run, and a time of zero, which
// jumps to the end once any delay is over.
INSTANTIATE_TEST_SUITE_P(Timings, TransitionTiming,
                         ::testing::Values(Timing{500, 0}, Timing{250, 100}, Timing{275, 0}, Timing{90, 333},
                                           Timing{0, 0}, Timing{0, 50}),
                         timingName);

TEST_F(TransitionsTest, EasingShapesTheWayAndDeltaAddsToTheStart) {
    object.x = 20;
    object.y = 10;
    transitions.to(object, {.to = {{"x", 100}}, .timeMs = 400, .easing = easing::outQuad});
    // With delta the 30 is added to the start value: y runs from 10 to 40 and, with the default
    // linear easing, stands at 25 halfway.
    transitions.to(object, {.to = {{"y", 30}}, .timeMs = 400, .delta = true});
    clock.advanceBy(200);
    transitions.update();
    // outQuad gives 0.75 at half time, so x is 20 + 60 = 80.
    EXPECT_FLOAT_EQ(object.x, 20 + 80 * 0.75f);
    EXPECT_FLOAT_EQ(object.y, 25);
    clock.advanceBy(200);
    transitions.update();
    EXPECT_EQ(object.x, 100);
    EXPECT_EQ(object.y, 40);
}

TEST_F(TransitionsTest, StartValuesAreReadWhenTheDelayIsOver) {
    object.x = 0;
    transitions.to(object, {.to = {{"x", 100}}, .timeMs = 100, .delayMs = 200});
    clock.advanceBy(150);
    transitions.update();
    object.x = 50;  // e.g. an earlier transition moved it meanwhile
    clock.advanceBy(100);  // 50 ms into the run
    transitions.update();
    // Halfway from 50 to 100. Had the start been read when to() was called, x would be 50 here.
    EXPECT_FLOAT_EQ(object.x, 75);
}

TEST_F(TransitionsTest, FromJumpsToTheGivenValuesAndRunsBackToTheCurrentOnes) {
    object.alpha = 1;
    object.x = 40;
    // The field is still called to, but from() takes its values as the starting point. They are
    // set inside the call, before any update.
    transitions.from(object, {.to = {{"alpha", 0}, {"x", -40}}, .timeMs = 100});
    EXPECT_EQ(object.alpha, 0);
    EXPECT_EQ(object.x, -40);
    clock.advanceBy(100);
    transitions.update();
    EXPECT_EQ(object.alpha, 1);
    EXPECT_EQ(object.x, 40);
}

TEST_F(TransitionsTest, CancelStopsWhereItIsWithoutCompletion) {
    int completions = 0;
    auto id = transitions.to(object, {.to = {{"x", 100}}, .timeMs = 100, .onComplete = [&] { ++completions; }});
    clock.advanceBy(50);
    transitions.update();
    EXPECT_TRUE(transitions.running(id));
    // The first cancel finds the transition running, the second finds nothing left.
    EXPECT_TRUE(transitions.cancel(id));
    EXPECT_FALSE(transitions.cancel(id));
    float stoppedAt = object.x;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(object.x, stoppedAt);
    EXPECT_EQ(completions, 0);
}

TEST_F(TransitionsTest, CancelAllOfAnObjectLeavesOtherObjectsAlone) {
    RectShape other{10, 10};
    int completions = 0;
    transitions.to(object, {.to = {{"x", 100}}, .timeMs = 100, .onComplete = [&] { ++completions; }});
    // Still waiting in its delay when cancelAll() runs, so waiting transitions must be dropped as
    // well.
    transitions.to(object, {.to = {{"y", 100}}, .timeMs = 100, .delayMs = 50, .onComplete = [&] { ++completions; }});
    transitions.to(other, {.to = {{"x", 100}}, .timeMs = 100, .onComplete = [&] { ++completions; }});
    transitions.cancelAll(object);
    clock.advanceBy(200);
    transitions.update();
    EXPECT_EQ(object.x, 0);
    EXPECT_EQ(object.y, 0);
    EXPECT_EQ(other.x, 100);
    EXPECT_EQ(completions, 1);
}

TEST_F(TransitionsTest, TransitionOfADestroyedObjectEndsQuietly) {
    auto doomed = std::make_unique<RectShape>(10, 10);
    bool completed = false;
    transitions.to(*doomed, {.to = {{"x", 100}}, .timeMs = 100, .onComplete = [&] { completed = true; }});
    // One frame puts the transition under way before its object is destroyed.
    frame();
    doomed.reset();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(completed);
    EXPECT_EQ(transitions.count(), 0u);
    EXPECT_EQ(errors.reportedCount(), 0u);
}

TEST_F(TransitionsTest, UnknownPropertyIsAProgrammingErrorAndChangesNothing) {
    // The valid x comes before the unknown name, so all names have to be checked before anything
    // is applied.
    EXPECT_THROW(transitions.to(object, {.to = {{"x", 5}, {"colour", 1}}}), ProgrammingError);
    object.x = 3;
    try {
        // from() sets its values at once, so a late check would leave x at 50.
        transitions.from(object, {.to = {{"x", 50}, {"nope", 1}}});
        FAIL() << "from() took an unknown property";
    } catch (const ProgrammingError& e) {
        // The message has to begin with a source file and line number and to quote the unknown
        // name.
        EXPECT_TRUE(std::regex_search(e.what(), std::regex(R"(^[^:]+\.cpp:[0-9]+: .*"nope")"))) << e.what();
    }
    EXPECT_EQ(object.x, 3) << "a refused transition must not leave the object half set";
    EXPECT_EQ(transitions.count(), 0u);
}

TEST_F(TransitionsTest, CompletionMayChainTheNextTransitionAndAThrowingOneIsReported) {
    std::string reported;
    errors.addListener([&](const UnhandledError& e) {
        reported = e.where + ": " + e.message;
        return true;
    });
    RectShape other{10, 10};
    bool otherCompleted = false;
    transitions.to(object, {.to = {{"x", 10}}, .timeMs = 100, .onComplete = [&] {
                                // Started before the throw, so the chained transition must survive
                                // the exception that follows it.
                                transitions.to(object, {.to = {{"x", 0}}, .timeMs = 100});
                                throw std::runtime_error("completion failed");
                            }});
    transitions.to(other, {.to = {{"x", 10}}, .timeMs = 100, .onComplete = [&] { otherCompleted = true; }});
    clock.advanceBy(100);
    transitions.update();
    EXPECT_EQ(reported, "transition: completion failed");
    EXPECT_TRUE(otherCompleted);
    // The chained transition starts at 100 ms and makes no progress within the update that created
    // it.
    EXPECT_EQ(object.x, 10);
    clock.advanceBy(100);
    transitions.update();
    EXPECT_EQ(object.x, 0);
}

}  // namespace
}  // namespace engine
