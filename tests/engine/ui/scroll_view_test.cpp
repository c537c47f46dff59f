// Scroll views: dragging within the limits, locking, animated scrolling on the
// virtual clock, momentum, drag phases and a touch handed over by an item.

#include "engine/ui/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// Drives a scroll view by hand on a virtual clock, so that timing is the same on each run. Tests
// send touches, step frames and read contentOffset(), which turns negative as the content moves
// left or up; drags collects the begin and end calls.
class ScrollViewTest : public ::testing::Test {
protected:
    /// A 200 × 100 view at (40, 60) over a strip of six 100 × 100 tiles (600 wide).
    ScrollView& makeView(ScrollViewDef def = {}) {
        // Size and onDrag are overwritten here, so a case sets only the scrolling options in its
        // definition.
        def.width = 200;
        def.height = 100;
        def.onDrag = [this](DragPhase phase) { drags.push_back(phase == DragPhase::Began ? "began" : "ended"); };
        view = &stage.root().add<ScrollView>(transitions, def);
        view->setPosition({40, 60});
        for (int i = 0; i < 6; ++i) {
            auto& tile = view->content().add<RectShape>(100, 100);
            tile.setAnchor(0, 0);
            // Tile i starts at 100 × i, so the last one covers 500..600 and the content is 600
            // wide.
            tile.x = 100.0f * static_cast<float>(i);
        }
        return *view;
    }

    // The start point is set to the current position in each event, so a handler that measures the
    // distance from the start sees none. Tests that need a true start call dispatchTouch
    // themselves.
    bool send(TouchPhase phase, Vec2 at, int finger = 0) {
        return stage.dispatchTouch({phase, at, at, finger, clock.nowMs()});
    }
    // The clock moves first, so the transitions and the stage's animation both work with the new
    // time of this frame.
    void frame() {
        clock.advanceFrame();
        transitions.update();
        stage.root().advanceAnimation(clock.nowMs());
        stage.flush();
    }
    /// A slow drag: a move a frame, and a rest before lifting, so no momentum.
    void drag(Vec2 from, Vec2 to) {
        send(TouchPhase::Began, from);
        for (int i = 1; i <= 10; ++i) {
            frame();
            // Moves in ten equal steps; from x = 140 to 40 the third step is at 110.
            send(TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / 10));
        }
        for (int i = 0; i < 10; ++i) frame();
        send(TouchPhase::Ended, to);
    }

    // The clock and errors come first because the members below are constructed from them.
    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    Stage stage{480, 320, 480, 320, errors};
    Transitions transitions{clock, errors};
    ScrollView* view = nullptr;
    std::vector<std::string> drags;
};

// The finger's movement and the offset it should leave; the two differ where a limit or a
// switched-off direction cuts the movement short.
struct DragCase {
    const char* label;
    ScrollViewDef def;
    Vec2 by;
    Vec2 offset;
};

class ScrollDrag : public ScrollViewTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ScrollDrag, ContentFollowsTheFingerWithinItsLimits) {
    const DragCase& c = GetParam();
    makeView(c.def);
    // The middle of the view, which covers 40..240 × 60..160 on the stage. The drag may end far
    // outside, since the view keeps the finger it took.
    Vec2 start{140, 110};
    drag(start, start + c.by);
    EXPECT_FLOAT_EQ(view->contentOffset().x, c.offset.x);
    EXPECT_FLOAT_EQ(view->contentOffset().y, c.offset.y);
    // Ten moves make one drag, so each phase is reported once.
    EXPECT_EQ(drags, (std::vector<std::string>{"began", "ended"}));
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FLOAT_EQ(view->contentOffset().x, c.offset.x) << "a finger that rested leaves no momentum";
}

// The far limit is the view's size minus the content's: 200 − 600 = −400, with 20 of padding 200 −
// 620 = −420, with the width hint 200 − 900 = −700, and down 100 − 300 = −200. The near limit is
// 0, and a direction that is switched off stays at 0, as the 30 down in Left shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollDrag,
    ::testing::Values(DragCase{"Left", {.vertical = false}, {-50, 30}, {-50, 0}},
                      DragCase{"PastTheEnd", {.vertical = false}, {-1000, 0}, {-400, 0}},
                      DragCase{"PastTheStart", {.vertical = false}, {300, 0}, {0, 0}},
                      DragCase{"RightPadding", {.vertical = false, .rightPadding = 20}, {-1000, 0}, {-420, 0}},
                      DragCase{"WidthHint", {.vertical = false, .scrollWidth = 900}, {-1000, 0}, {-700, 0}},
                      DragCase{"BothWays", {.scrollHeight = 300}, {-10, -500}, {-10, -200}},
                      DragCase{"VerticalOnly", {.horizontal = false, .scrollHeight = 300}, {-80, -50}, {0, -50}}),
    [](const ::testing::TestParamInfo<DragCase>& c) { return std::string(c.param.label); });

TEST_F(ScrollViewTest, DragOnAnEmptyPartOfTheViewScrollsToo) {
    // The only item is 20 wide, so the content width must be given for there to be anything to
    // scroll: 200 − 600 allows −400.
    ScrollViewDef def{.vertical = false, .scrollWidth = 600};
    def.width = 200;
    def.height = 100;
    auto& bare = stage.root().add<ScrollView>(transitions, def);
    bare.setPosition({40, 60});
    bare.content().add<RectShape>(20, 20).setPosition({10, 10});  // one small item in a corner

    // The item covers 40..60 × 60..80 on the stage, so this drag touches nothing but the view
    // itself.
    drag({200, 140}, {100, 140});
    EXPECT_FLOAT_EQ(bare.contentOffset().x, -100);
}

TEST_F(ScrollViewTest, ADragFollowsTheFingerThatBeganItWhileASecondOneComesAndGoes) {
    makeView();
    send(TouchPhase::Began, {200, 100}, 0);
    frame();
    send(TouchPhase::Moved, {180, 100}, 0);
    frame();
    EXPECT_TRUE(send(TouchPhase::Began, {60, 100}, 1)) << "the second finger is taken, not passed beneath";
    send(TouchPhase::Moved, {70, 100}, 1);
    frame();
    // The first finger went from 200 to 180, which gives −20; the second one's 10 to the right
    // must not be added.
    EXPECT_FLOAT_EQ(view->contentOffset().x, -20) << "the second finger moves nothing";
    send(TouchPhase::Ended, {70, 100}, 1);
    send(TouchPhase::Moved, {150, 100}, 0);
    frame();
    // Still measured from where the first finger began: 150 − 200 = −50.
    EXPECT_FLOAT_EQ(view->contentOffset().x, -50) << "the drag goes on after it lifts";
    send(TouchPhase::Ended, {150, 100}, 0);
    // The second finger's coming and going starts and ends no drag of its own.
    EXPECT_EQ(drags, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ScrollViewTest, LockedViewDoesNotFollowTheFinger) {
    makeView({.vertical = false});
    view->setLocked(true);
    drag({140, 110}, {40, 110});
    EXPECT_EQ(view->contentOffset().x, 0);

    // The same drag now moves the content by −100, so it was the lock that held it before.
    view->setLocked(false);
    drag({140, 110}, {40, 110});
    EXPECT_FLOAT_EQ(view->contentOffset().x, -100);
}

TEST_F(ScrollViewTest, ScrollToRunsOverTimeAndCompletesOnce) {
    makeView({.vertical = false});
    int completions = 0;
    double start = clock.nowMs();
    view->scrollTo({-300, 0}, 400, [&] { ++completions; });
    while (clock.nowMs() - start < 200) frame();
    // Half way through, the offset only has to lie between these bounds, so the test does not
    // depend on the exact easing curve.
    EXPECT_LT(view->contentOffset().x, -100);
    EXPECT_GT(view->contentOffset().x, -300);
    while (clock.nowMs() - start < 400) {
        // Checked before each frame, so a completion that comes before the 400 ms are over fails
        // here.
        EXPECT_EQ(completions, 0);
        frame();
    }
    EXPECT_EQ(view->contentOffset().x, -300);
    EXPECT_EQ(completions, 1);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(completions, 1);

    // With a duration of 0 the offset and the callback are both done before scrollTo returns; no
    // frame is needed.
    view->scrollTo({-50, 0}, 0, [&] { ++completions; });
    EXPECT_EQ(view->contentOffset().x, -50);
    EXPECT_EQ(completions, 2);
}

TEST_F(ScrollViewTest, TouchOnALockedViewDoesNotStopItsScrollTo) {
    // A preview glides the locked strip back to its start; taps meanwhile must not
    // strand it half way without its completion.
    makeView({.vertical = false});
    view->scrollTo({-120, 0});
    // The lock stops fingers but not scrollTo, which is called after it and still has to run.
    view->setLocked(true);
    bool done = false;
    view->scrollTo({0, 0}, 1000, [&] { done = true; });
    for (int i = 0; i < 20; ++i) frame();
    send(TouchPhase::Began, {140, 110});
    frame();
    send(TouchPhase::Moved, {100, 110});
    frame();
    send(TouchPhase::Ended, {100, 110});
    // Together with the frames above this makes 82, which must outlast the 1000 ms of the scroll.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(done);
    EXPECT_EQ(view->contentOffset().x, 0);
}

TEST_F(ScrollViewTest, TouchOnAnUnlockedViewCatchesItsScrollTo) {
    makeView({.vertical = false});
    view->scrollTo({-300, 0}, 1000);
    for (int i = 0; i < 20; ++i) frame();
    send(TouchPhase::Began, {140, 110});
    // The finger stays down from here on, and the offset must not change at all during the next 60
    // frames.
    float caught = view->contentOffset().x;
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(view->contentOffset().x, caught);
}

TEST_F(ScrollViewTest, FlickCarriesOnWithMomentumAndComesToRestWithinTheLimits) {
    makeView({.vertical = false});
    send(TouchPhase::Began, {230, 110});
    for (int i = 1; i <= 5; ++i) {
        frame();
        send(TouchPhase::Moved, {230.0f - 20.0f * static_cast<float>(i), 110});
    }
    // Lifted at the time of the last move, without the rest that drag() takes, so the view still
    // has speed to carry on with.
    send(TouchPhase::Ended, {130, 110});
    float released = view->contentOffset().x;
    EXPECT_FLOAT_EQ(released, -100);

    for (int i = 0; i < 10; ++i) frame();
    EXPECT_LT(view->contentOffset().x, released) << "no momentum";
    for (int i = 0; i < 600; ++i) frame();
    float rest = view->contentOffset().x;
    // Momentum is held to the same limit as a drag: 200 − 600 = −400.
    EXPECT_GE(rest, -400);
    for (int i = 0; i < 60; ++i) frame();
    // An exact comparison on purpose: the motion has to end, not just become very slow.
    EXPECT_EQ(view->contentOffset().x, rest) << "still moving after ten seconds";
}

TEST_F(ScrollViewTest, ItemHandsItsTouchToTheViewWhichThenScrolls) {
    makeView({.vertical = false});
    auto& item = view->content().add<RectShape>(60, 60);
    item.setPosition({50, 50});  // over the first tile, around (90, 110) on screen
    std::vector<TouchPhase> itemPhases;
    // The item takes the finger on the press and follows it until it is more than 5 away from its
    // start. It then gives up its own focus before the view takes over, so the finger is handed on
    // and not shared.
    item.setTouchHandler([&](const TouchEvent& e) {
        itemPhases.push_back(e.phase);
        if (e.phase == TouchPhase::Began) stage.setFocus(item, e.id);
        if (e.phase == TouchPhase::Moved && std::abs(e.position.x - e.start.x) > 5) {
            stage.clearFocus(e.id);
            view->takeFocus(e);
        }
        return true;
    });

    // Sent directly because the handler needs the true start point, (90, 110), which send() would
    // overwrite with the current position.
    stage.dispatchTouch({TouchPhase::Began, {90, 110}, {90, 110}, 0, clock.nowMs()});
    frame();
    stage.dispatchTouch({TouchPhase::Moved, {88, 110}, {90, 110}, 0, clock.nowMs()});
    // A move of 2 is below the threshold of 5, so the item still has the finger.
    EXPECT_EQ(view->contentOffset().x, 0);
    frame();
    stage.dispatchTouch({TouchPhase::Moved, {80, 110}, {90, 110}, 0, clock.nowMs()});
    EXPECT_EQ(stage.focus(), view);
    EXPECT_EQ(view->contentOffset().x, 0) << "the view starts from where it took over";
    frame();
    stage.dispatchTouch({TouchPhase::Moved, {30, 110}, {90, 110}, 0, clock.nowMs()});
    // Measured from the handover at x = 80: 30 − 80 = −50. Counting from the original press at 90
    // would give −60 and a visible jump.
    EXPECT_FLOAT_EQ(view->contentOffset().x, -50);
    // The finger rests before it lifts, so no momentum shifts the final offset.
    for (int i = 0; i < 10; ++i) frame();
    stage.dispatchTouch({TouchPhase::Ended, {30, 110}, {90, 110}, 0, clock.nowMs()});

    // The second move is the one that hands over; the later move and the lift go to the view
    // alone.
    EXPECT_EQ(itemPhases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Moved}));
    EXPECT_EQ(drags, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(stage.focus(), nullptr);
    EXPECT_FLOAT_EQ(view->contentOffset().x, -50);
}

TEST_F(ScrollViewTest, ContentOutsideTheViewTakesNoTouches) {
    makeView({.vertical = false});
    bool touched = false;
    // The assignment also returns true, so the tile would accept the touch if it were ever
    // reached. Children count from 0, which makes child 3 the fourth tile.
    view->content().child(3).setTouchHandler([&](const TouchEvent&) { return touched = true; });
    // Tile 4 lies at 340..440 on screen, beyond the view's right edge at 240.
    EXPECT_FALSE(send(TouchPhase::Began, {350, 110}));
    EXPECT_FALSE(touched);
}

}  // namespace
}  // namespace engine
