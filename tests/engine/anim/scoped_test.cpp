// Timers and transitions held by handles: going, resetting or reassigning the handle
// cancels what it holds; moving it hands the ownership on; release lets it run. An
// owner may go from inside a callback, or with the last callback that holds it.

#include "engine/anim/scoped.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"

namespace engine {
namespace {

// Clock and errors are declared before the timers and transitions because both are constructed
// from references to them. Handles are locals of the test bodies, so they go, and cancel, while
// these members still exist.
class ScopedTest : public ::testing::Test {
protected:
    // Each step moves the virtual clock first, then lets timers fire, then advances transitions.
    // The tests count on ten frames covering 100 ms and on thirty falling short of 1000 ms.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advanceFrame();
            timers.update();
            transitions.update();
        }
    }
    // The caller must keep the returned handle, since dropping it cancels the timer before it can
    // add to `fired`.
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
    // The optional lets the test destroy the handle at a chosen moment instead of at the end of
    // the scope.
    std::optional<ScopedTimer> handle = timerCounting(100);
    TimerId id = handle->id();
    switch (GetParam().ending) {
        // This destroys the ScopedTimer inside the optional; the next case, with the arrow, calls
        // the handle's own reset and leaves the emptied handle in place.
        case Ending::Destroyed: handle.reset(); break;
        case Ending::Reset: handle->reset(); break;
        // The replacement's delay is far beyond the ten frames below, so a count of 1 could come
        // only from the old timer.
        case Ending::Reassigned: *handle = timerCounting(1000000); break;
        case Ending::Released: (void)handle->release(); break;
        case Ending::Kept: break;
    }
    run(10);
    EXPECT_EQ(fired, GetParam().firedAfter);
    // The id is spent in all five cases, either cancelled or fired.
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
    // Moving out of the optional's content leaves the optional engaged, so the moved-from handle
    // can still be inspected and then destroyed.
    ScopedTimer second = std::move(*first);
    EXPECT_FALSE(static_cast<bool>(*first));
    first.reset();  // the moved-from handle cancels nothing as it goes
    run(10);
    EXPECT_EQ(fired, 1);
    // The ownership passes to `gone`, which dies at the end of its block, so this second timer
    // never adds to the count.
    ScopedTimer third = timerCounting(100);
    { ScopedTimer gone = std::move(third); }
    run(10);
    EXPECT_EQ(fired, 1);
}

TEST_F(ScopedTest, AHandleThatOutlivesItsFiredTimerCancelsNothingElse) {
    ScopedTimer early = timerCounting(10);
    run(5);
    EXPECT_EQ(fired, 1);
    // Started after the first timer has fired, so it would be the victim if a spent id could still
    // reach a live timer.
    ScopedTimer later = timerCounting(100);
    early.reset();  // its id is spent; the later timer must survive
    run(10);
    EXPECT_EQ(fired, 2);
}

TEST_F(ScopedTest, ATransitionEndsWhereItStoodWhenItsHandleGoes) {
    {
        // The handle dies with the block after 30 frames, part of the way through the 1000 ms.
        ScopedTransition move(transitions, transitions.to(object, {.to = {{"x", 100.0f}}, .timeMs = 1000}));
        run(30);
    }
    double stopped = object.x;
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 100);
    run(60);
    // Exact equality is meant: cancelling neither jumps to the target nor goes back to the start,
    // and later frames leave x alone.
    EXPECT_EQ(object.x, stopped);
}

// An owner whose handles hold its timers and slides, kept alive only by a callback of
// its own (a toast that shows itself and goes when done).
struct SelfHeld {
    ScopedTimer timer;
    ScopedTransition slide;
    ScopedTimer keep;  ///< its callback holds the owner
};

TEST_F(ScopedTest, AnOwnerHeldOnlyByItsOwnTimerCancelsTheRestWhenThatTimerIsCancelled) {
    auto owner = std::make_shared<SelfHeld>();
    owner->timer = timerCounting(100);
    // If this slide survived its owner it would show twice, in `fired` and in `object.x`.
    owner->slide =
        scopedTo(transitions, object, {.to = {{"x", 100.0f}}, .timeMs = 100, .onComplete = [this] { ++fired; }});
    // Capturing the shared pointer by value closes the circle: the owner holds the handle, and the
    // timer's callback holds the owner.
    owner->keep = scopedAfter(timers, 1000, [owner] {});
    ScopedTimer unrelated = timerCounting(100);
    // The id is copied out because `owner` is null after its reset, and the test then reaches the
    // timer only through this id.
    const TimerId keep = owner->keep.id();
    std::weak_ptr<SelfHeld> watch = owner;
    owner.reset();
    EXPECT_TRUE(timers.cancel(keep));  // drops the last reference: the owner goes, and its handles cancel
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(timers.count(), 1u);
    EXPECT_EQ(transitions.count(), 0u);
    run(10);
    EXPECT_EQ(fired, 1) << "only the unrelated timer fires";
    EXPECT_EQ(object.x, 0);
}

TEST_F(ScopedTest, AnOwnerHeldOnlyByItsOwnSlideCancelsTheRestWhenThatSlideIsCancelled) {
    RectShape other{10, 10};
    ScopedTransition unrelated = scopedTo(transitions, object, {.to = {{"x", 100.0f}}, .timeMs = 100});
    auto owner = std::make_shared<SelfHeld>();
    owner->timer = timerCounting(100);
    // Here the completion callback of the slide is what holds the owner; `keep` stays empty.
    owner->slide = scopedTo(transitions, other, {.to = {{"x", 100.0f}}, .timeMs = 1000, .onComplete = [owner] {}});
    const TransitionId slide = owner->slide.id();
    std::weak_ptr<SelfHeld> watch = owner;
    owner.reset();
    EXPECT_TRUE(transitions.cancel(slide));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(transitions.count(), 1u);
    EXPECT_EQ(timers.count(), 0u);
    run(10);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(object.x, 100) << "the unrelated slide runs on";
}

TEST_F(ScopedTest, AnOwnerGoneInOneCompletionMissesItsCompletionsDueInTheSameFrame) {
    struct Board {
        ScopedTransition first, second;
    };
    RectShape other{10, 10};
    auto board = std::make_unique<Board>();
    int secondCompleted = 0;
    // The callback destroys the board, and with it the handle of the very transition that is
    // completing, as well as the second one that is due in this frame.
    board->first =
        scopedTo(transitions, object, {.to = {{"x", 1.0f}}, .timeMs = 100, .onComplete = [&] { board.reset(); }});
    board->second =
        scopedTo(transitions, other, {.to = {{"x", 1.0f}}, .timeMs = 100, .onComplete = [&] { ++secondCompleted; }});
    run(10);
    EXPECT_EQ(board, nullptr);
    EXPECT_EQ(secondCompleted, 0) << "the completion of a cancelled transition ran";
    EXPECT_EQ(other.x, 1) << "it had reached its end before it was cancelled";
}

}  // namespace
}  // namespace engine
