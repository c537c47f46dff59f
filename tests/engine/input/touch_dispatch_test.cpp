// Touch dispatch through the display tree: stacking order, groups, visibility,
// focus, and changes to the tree made by handlers while a touch is dispatched.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/container.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// The one point is used for both positions of the event, so the touch has no travel; the id is 0
// unless a test needs a second finger.
TouchEvent touch(TouchPhase phase, Vec2 at, int id = 0) { return {phase, at, at, id, 0}; }

class TouchDispatch : public ::testing::Test {
protected:
    /// A 100 × 100 square centred on `centre` that logs its name for every touch
    /// offered to it and answers `consumes`.
    RectShape& square(Group& parent, const std::string& name, Vec2 centre, bool consumes) {
        auto& r = parent.add<RectShape>(100, 100);
        r.name = name;
        r.setPosition(centre);
        // The name and the answer are captured by value, as the handler runs long after this call
        // has returned. Tests that need other behaviour replace the handler.
        r.setTouchHandler([this, name, consumes](const TouchEvent&) {
            // Logged before answering, so a square that turns the touch down appears in the list
            // as well.
            offered.push_back(name);
            return consumes;
        });
        return r;
    }

    // Declared before the stage, which is constructed with it.
    UnhandledErrors errors;
    Stage stage{480, 320, 480, 320, errors};
    std::vector<std::string> offered;
};

TEST_F(TouchDispatch, TopmostHitObjectFirstThenThoseBeneathUntilOneConsumes) {
    // Later children lie on top. At (115, 115) all three overlapping squares are hit: bottom spans
    // 50 to 150, middle 60 to 160 and top 70 to 170.
    square(stage.root(), "bottom", {100, 100}, true);
    square(stage.root(), "middle", {110, 110}, true);
    square(stage.root(), "top", {120, 120}, false);
    square(stage.root(), "elsewhere", {400, 250}, true);

    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Began, {115, 115})));
    // "top" lets the touch through and "middle" consumes it, so "bottom" is not asked.
    EXPECT_EQ(offered, (std::vector<std::string>{"top", "middle"}));

    offered.clear();
    // A point over none of the squares: "elsewhere" spans 350 to 450 across and 200 to 300 down.
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {300, 20})));
    EXPECT_TRUE(offered.empty());
}

TEST_F(TouchDispatch, GroupHandlerComesAfterItsHitChildrenAndBeforeObjectsBeneath) {
    square(stage.root(), "beneath", {100, 100}, false);
    auto& group = stage.root().add<Group>();
    group.setTouchHandler([this](const TouchEvent&) {
        offered.push_back("group");
        return false;
    });
    square(group, "lower child", {100, 100}, false);
    square(group, "upper child", {120, 100}, false);

    // The point lies in both children and in the square beneath. None of the handlers consumes, so
    // the list shows the full order.
    stage.dispatchTouch(touch(TouchPhase::Began, {110, 100}));
    EXPECT_EQ(offered, (std::vector<std::string>{"upper child", "lower child", "group", "beneath"}));

    // Only where a child is hit does the group count as hit.
    offered.clear();
    stage.dispatchTouch(touch(TouchPhase::Began, {400, 300}));
    EXPECT_TRUE(offered.empty());
}

TEST_F(TouchDispatch, HitsFollowTheObjectAsShownOnScreen) {
    auto& group = stage.root().add<Group>();
    group.setPosition({200, 150});
    group.setScale(2);
    group.rotation = 90;
    // The centre (20, 0) is scaled to (40, 0), turned by 90 degrees to (0, 40) and moved by the
    // group's position to (200, 190).
    auto& r = square(group, "turned", {20, 0}, true);
    r.setSize(10, 40);  // after the turn and the scale: 80 wide, 20 high, centred on (200, 190)

    // On screen the shape spans 160 to 240 across and 180 to 200 down. The first point is inside,
    // the second 5 below and the third 5 to the right; without the turn or the scale the answers
    // would differ.
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Began, {235, 195})));
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {200, 205})));
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {245, 190})));
}

TEST_F(TouchDispatch, ChildrenOfAContainerAreTouchableOnlyInsideItsBox) {
    auto& box = stage.root().add<Container>(100, 100);
    box.setPosition({100, 100});  // the box spans 50..150
    // The square reaches from -50 to 250 across, far past the box, so at 180 only the container's
    // edge can be what stops the touch.
    square(box, "wide", {0, 0}, true).setSize(300, 20);

    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Began, {140, 100})));
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {180, 100})));
}

// `offered` is the expected answer, whether the object gets the touch. `hitTestable` comes last
// with a default, so the cases that don't need it can leave it out.
struct VisibilityCase {
    const char* label;
    bool visible;
    float alpha;
    bool parentVisible;
    float parentAlpha;
    bool offered;
    bool hitTestable = false;
};

// WithParamInterface and not TestWithParam, because the fixture already derives from Test and must
// not do so twice.
class TouchVisibility : public TouchDispatch, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(TouchVisibility, HiddenAndFullyTransparentObjectsTakeNoTouches) {
    const VisibilityCase& c = GetParam();
    square(stage.root(), "beneath", {100, 100}, true);
    auto& parent = stage.root().add<Group>();
    parent.visible = c.parentVisible;
    parent.alpha = c.parentAlpha;
    auto& r = square(parent, "object", {100, 100}, true);
    r.visible = c.visible;
    r.alpha = c.alpha;
    r.hitTestable = c.hitTestable;

    // Both squares consume, so this holds whichever of them is asked, and the list has a first
    // entry to look at below.
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Began, {100, 100})));
    EXPECT_EQ(offered.front(), c.offered ? "object" : "beneath");
}

// An alpha of 0.01 still counts as shown; only 0 hides. hitTestable lifts the object's own
// invisibility or zero alpha, but not that of a hidden parent.
INSTANTIATE_TEST_SUITE_P(Cases, TouchVisibility,
                         ::testing::Values(VisibilityCase{"shown", true, 1, true, 1, true},
                                           VisibilityCase{"hidden", false, 1, true, 1, false},
                                           VisibilityCase{"alpha0", true, 0, true, 1, false},
                                           VisibilityCase{"alpha001", true, 0.01f, true, 1, true},
                                           VisibilityCase{"parentHidden", true, 1, false, 1, false},
                                           VisibilityCase{"parentAlpha0", true, 1, true, 0, false},
                                           VisibilityCase{"parentAlpha001", true, 1, true, 0.01f, true},
                                           VisibilityCase{"hiddenHitTestable", false, 1, true, 1, true, true},
                                           VisibilityCase{"alpha0HitTestable", true, 0, true, 1, true, true},
                                           VisibilityCase{"hitTestableUnderHiddenParent", false, 1, false, 1, false, true}),
                         [](const ::testing::TestParamInfo<VisibilityCase>& c) { return std::string(c.param.label); });

TEST_F(TouchDispatch, FocusedObjectGetsTheLaterPhasesWhereverTheFingerIs) {
    auto& left = square(stage.root(), "left", {100, 100}, true);
    square(stage.root(), "right", {300, 100}, true);
    std::vector<TouchPhase> leftPhases;
    // Replaces the handler that square() installed, so from here on `offered` records the right
    // square only.
    left.setTouchHandler([&](const TouchEvent& e) {
        leftPhases.push_back(e.phase);
        // The focus is set for the finger of the event, and only at Began; the later phases depend
        // on it lasting.
        if (e.phase == TouchPhase::Began) stage.setFocus(left, e.id);
        return false;  // focus, not consumption, keeps the touch here
    });

    // The handler answers false, so Began counts as not consumed. The focused phases below report
    // true even though the same handler answers false to them.
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {100, 100})));
    EXPECT_EQ(stage.focus(), &left);
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Moved, {300, 100})));
    // No square lies at this point, so only the focus can bring the phase to the left one.
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Moved, {470, 310})));
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Ended, {300, 100})));
    EXPECT_EQ(leftPhases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Moved,
                                                   TouchPhase::Ended}));
    EXPECT_TRUE(offered.empty()) << "the right square saw " << offered.size() << " phases";
    // Ended is still delivered to the focused object, and the focus is dropped with it.
    EXPECT_EQ(stage.focus(), nullptr);

    // After the end the next touch is dispatched by position again.
    stage.dispatchTouch(touch(TouchPhase::Began, {300, 100}));
    EXPECT_EQ(offered, (std::vector<std::string>{"right"}));
}

TEST_F(TouchDispatch, CancelledTouchClearsTheFocusAndFocusIsPerFinger) {
    auto& a = square(stage.root(), "a", {100, 100}, true);
    stage.setFocus(a, 0);
    square(stage.root(), "b", {300, 100}, true);

    // Finger 1 has no focus of its own and is dispatched by position, though finger 0 is held by
    // `a`.
    stage.dispatchTouch(touch(TouchPhase::Began, {300, 100}, 1));
    EXPECT_EQ(offered, (std::vector<std::string>{"b"})) << "another finger is not held by touch 0's focus";

    offered.clear();
    // Sent at the place of `b` but with id 0: it must go to `a`, which holds that finger, and then
    // end the focus.
    stage.dispatchTouch(touch(TouchPhase::Cancelled, {300, 100}, 0));
    EXPECT_EQ(offered, (std::vector<std::string>{"a"}));
    EXPECT_EQ(stage.focus(0), nullptr);
}

TEST_F(TouchDispatch, FocusOnARemovedObjectIsDroppedAndTheTouchGoesByPosition) {
    auto& a = square(stage.root(), "a", {100, 100}, true);
    square(stage.root(), "b", {300, 100}, true);
    stage.setFocus(a);
    // Nothing is flushed before the touch, so the focus must be dropped because the object left
    // the tree, not because it was destroyed.
    a.removeSelf();

    stage.dispatchTouch(touch(TouchPhase::Moved, {300, 100}));
    EXPECT_EQ(offered, (std::vector<std::string>{"b"}));
    EXPECT_EQ(stage.focus(), nullptr);
}

TEST_F(TouchDispatch, HandlerThatRemovesItselfIsSafeAndThoseBeneathStillGetTheTouch) {
    square(stage.root(), "beneath", {100, 100}, true);
    auto& top = stage.root().add<RectShape>(100, 100);
    top.setPosition({100, 100});
    // Taken before the touch: a reference tells whether the object still lives, which a plain C++
    // reference cannot.
    ObjectRef topRef = top.ref();
    bool aliveInsideHandler = false;
    top.setTouchHandler([&](const TouchEvent&) {
        // Removes the object whose handler is running. Were it destroyed at once, the two lines
        // below would touch freed memory, as would the rest of the call.
        top.removeSelf();
        top.alpha = 0.5f;  // still a live object until the end of the dispatch
        aliveInsideHandler = topRef.get() == &top;
        return false;
    });

    stage.dispatchTouch(touch(TouchPhase::Began, {100, 100}));
    EXPECT_TRUE(aliveInsideHandler);
    EXPECT_EQ(offered, (std::vector<std::string>{"beneath"}));
    // Removal from the tree takes effect at once and only destruction is put off, so the object is
    // no longer a child although its reference still holds.
    EXPECT_EQ(stage.root().numChildren(), 1u);
    EXPECT_TRUE(topRef) << "destruction waits for flush()";

    stage.flush();
    EXPECT_FALSE(topRef);
    EXPECT_EQ(topRef.get(), nullptr);
}

TEST_F(TouchDispatch, CandidateRemovedByAnEarlierHandlerIsNotOffered) {
    square(stage.root(), "bottom", {100, 100}, true);
    auto& groupBeneath = stage.root().add<Group>();
    auto& inGroup = square(groupBeneath, "in removed group", {100, 100}, false);
    auto& middle = square(stage.root(), "middle", {100, 100}, false);
    auto& top = stage.root().add<RectShape>(100, 100);
    top.setPosition({100, 100});
    // All four squares are hit at (100, 100). This handler runs first and takes out two of those
    // still waiting for their turn, one directly and one by way of its group.
    top.setTouchHandler([&](const TouchEvent&) {
        offered.push_back("top");
        middle.removeSelf();
        groupBeneath.removeSelf();  // takes "in removed group" with it
        return false;
    });
    ObjectRef middleRef = middle.ref(), inGroupRef = inGroup.ref();

    stage.dispatchTouch(touch(TouchPhase::Began, {100, 100}));
    // "bottom" comes last and is still offered the touch, so skipping the removed objects does not
    // end the dispatch.
    EXPECT_EQ(offered, (std::vector<std::string>{"top", "bottom"}));

    // Destroying the group destroys the square in it, so both references empty although only the
    // group was removed by name.
    stage.flush();
    EXPECT_FALSE(middleRef);
    EXPECT_FALSE(inGroupRef);
}

TEST_F(TouchDispatch, ObjectRefOfAnObjectOffTheStageEmptiesAtOnce) {
    // Owned by the test and never attached to a stage, so no dispatch can be running that still
    // needs its children.
    auto group = std::make_unique<Group>();
    ObjectRef ref = group->add<RectShape>(10, 10).ref();
    EXPECT_TRUE(ref.as<RectShape>());
    group->removeAll();  // no stage: nothing to wait for
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace engine
