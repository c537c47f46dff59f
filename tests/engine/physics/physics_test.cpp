// The physics world as the colouring board uses it: static region bodies that
// follow their display objects, and a dragged sensor probe whose first contact
// decides what a stroke touches.

#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// Runs the physics world against a virtual clock and checks which bodies report contact, where
// bodies and their display objects end up, and which shapes are refused. In the fixture, frame()
// drives the clock, transitions, physics and stage together. Bodies made by region() append their
// name to `met` when their collision listener fires, and most contact tests compare that list
// exactly, so order and repeats both count. pressProbe() has to come before dragProbe() or
// liftProbe(), which dereference the optional ids it sets. Shapes are flat x, y lists around the
// body's centre: box(60, 60) runs from -30 to 30 on both axes.
std::vector<float> box(float w, float h) { return {-w / 2, -h / 2, w / 2, -h / 2, w / 2, h / 2, -w / 2, h / 2}; }

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        // The world must be running before a body is added, otherwise addBody throws. With gravity
        // at zero, only a touch joint pulls on the dynamic bodies here.
        physics.start();
        physics.setGravity({0, 0});
    }

    /// A static 60 × 60 box whose collisions are logged under `name`.
    RectShape& region(Group& parent, const std::string& name, Vec2 centre) {
        auto& r = parent.add<RectShape>(60, 60);
        r.name = name;
        r.setPosition(centre);
        BodyId body = physics.addBody(r, {.fixtures = {{.shape = box(60, 60)}}}).value();
        // The name is captured by value because the listener outlives this call and its reference
        // parameter.
        physics.setCollisionListener(body, [this, name](const Collision&) { met.push_back(name); });
        return r;
    }

    /// A finger: an invisible dynamic sensor circle held by a touch joint.
    void pressProbe(Vec2 at) {
        auto& dot = stage.root().add<Circle>(1);
        dot.setPosition(at);
        // Kept as a reference that can be tested, so later code can tell whether the circle still
        // exists before touching it.
        probeView = dot.ref();
        probe = physics.addBody(dot, {.type = BodyType::Dynamic,
                                      .fixtures = {{.radius = 1.0f, .sensor = true}},
                                      .gravityScale = 0})
                    .value();
        // The joint starts with its target at the probe's own centre, so a pressed probe stays put
        // until setJointTarget moves the target.
        joint = physics.addTouchJoint(*probe, at);
    }
    void liftProbe() {
        // Removing the body also ends its joint, so the joint's id only needs forgetting. Doing it
        // explicitly drops the body at once instead of at a step after the circle is destroyed.
        physics.removeBody(*probe);
        if (auto* dot = probeView.get()) dot->removeSelf();
        probe.reset();
        joint.reset();
    }
    /// Moves the finger from `from` to `to` over `frames` frames, then holds it a while.
    void dragProbe(Vec2 from, Vec2 to, int frames) {
        // Counting from 1 makes the first frame move already and the last land exactly on `to`:
        // from x 100 to 330 in 40 frames the target advances 5.75 a frame, 105.75 first and 330
        // last.
        for (int i = 1; i <= frames; ++i) {
            physics.setJointTarget(*joint, from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            frame();
        }
        // The body trails the joint's target, so these frames let it catch up before a test checks
        // its position.
        for (int i = 0; i < 30; ++i) frame();
    }
    void frame() {
        // The order matters: transitions move the objects first so that the step sees this frame's
        // positions, and the flush comes last, so an object removed during the frame is destroyed
        // only after the step.
        clock.advanceFrame();
        transitions.update();
        physics.step(Clock::kFrameMs);
        stage.flush();
    }

    // Members are built in declaration order, so the clock and the error sink must stay above the
    // members constructed from them.
    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    Stage stage{480, 320, 480, 320, errors};
    Transitions transitions{clock, errors};
    Physics physics{errors};
    std::vector<std::string> met;
    std::optional<BodyId> probe;
    std::optional<JointId> joint;
    ObjectRef probeView;
};

struct DragCase {
    const char* label;
    Vec2 from;
    Vec2 to;
    std::vector<std::string> met;
};

class ProbeDrag : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ProbeDrag, FirstBodyTheProbeMeetsIsReportedFirst) {
    // A spans x 170..230, B 232..292, both y 70..130.
    region(stage.root(), "A", {200, 100});
    region(stage.root(), "B", {262, 100});
    const DragCase& c = GetParam();

    // The gap between the boxes is 2 units, exactly the width of the probe.
    pressProbe(c.from);
    dragProbe(c.from, c.to, 40);
    EXPECT_EQ(met, c.met);

    // The probe itself is moved by its body and sits under the finger now.
    ASSERT_TRUE(probeView);
    EXPECT_NEAR(probeView.get()->x, c.to.x, 1);
    EXPECT_NEAR(probeView.get()->y, c.to.y, 1);
}

// The second case slopes from y 110 to 90, which stays inside both boxes' 70..130, while PastBoth
// runs 70 units beyond their edge. StartingOnA expects a contact from a probe that is pressed down
// already overlapping. The labels become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeDrag,
    ::testing::Values(DragCase{"FromEmptySpaceThroughAIntoB", {100, 100}, {330, 100}, {"A", "B"}},
                      DragCase{"FromEmptySpaceThroughBIntoA", {400, 110}, {120, 90}, {"B", "A"}},
                      DragCase{"StartingOnA", {200, 100}, {262, 100}, {"A", "B"}},
                      DragCase{"AlongAOnly", {180, 90}, {220, 120}, {"A"}},
                      DragCase{"PastBoth", {100, 200}, {400, 200}, {}}),
    [](const ::testing::TestParamInfo<DragCase>& c) { return std::string(c.param.label); });

TEST_F(PhysicsTest, StaticBodyFollowsItsAnimatedObject) {
    auto& a = region(stage.root(), "A", {100, 100});
    transitions.to(a, {.to = {{"x", 300}, {"rotation", 45}}, .timeMs = 300});
    // Thirty frames have to cover the 300 ms transition; the exact comparison below stops the test
    // if it has not finished.
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_EQ(a.x, 300);

    // A corner of the turned box reaches 42 units out along the axes.
    pressProbe({300 + 38, 100});
    // An unturned box would end at x 330, short of the probe at 338, so this contact proves that
    // the body took over the rotation as well as the position.
    frame();
    EXPECT_EQ(met, (std::vector<std::string>{"A"})) << "the body did not follow its object";
    liftProbe();

    met.clear();
    pressProbe({100, 100});
    frame();
    EXPECT_TRUE(met.empty()) << "the body is still at the object's old place";
}

TEST_F(PhysicsTest, StaticBodyFollowsItsObjectThroughItsParents) {
    auto& board = stage.root().add<Group>();
    region(board, "A", {100, 100});
    // The body was added while A stood at (100, 100), and only the parent moves afterwards, so the
    // body has to follow a change its own object never saw.
    board.setPosition({200, 50});  // A now shows at (300, 150)
    frame();

    pressProbe({300, 150});
    frame();
    EXPECT_EQ(met, (std::vector<std::string>{"A"}));
}

TEST_F(PhysicsTest, DynamicBodyPlacesItsObjectInItsParentsCoordinates) {
    auto& layer = stage.root().add<Group>();
    layer.setPosition({50, 20});
    auto& dot = layer.add<Circle>(2);
    dot.setPosition({10, 10});  // (60, 30) on screen
    BodyId body = physics.addBody(dot, {.type = BodyType::Dynamic, .fixtures = {{.radius = 2.0f}}, .gravityScale = 0}).value();
    JointId pull = physics.addTouchJoint(body, {60, 30});
    for (int i = 0; i < 60; ++i) {
        physics.setJointTarget(pull, {200, 100});
        frame();
    }
    // Joint targets are in screen coordinates but the object's position is relative to its layer:
    // 200 - 50 = 150 and 100 - 20 = 80.
    EXPECT_NEAR(dot.x, 150, 1);
    EXPECT_NEAR(dot.y, 80, 1);
}

TEST_F(PhysicsTest, RemovedBodyTakesPartInNothingAndStaleIdsAreHarmless) {
    region(stage.root(), "A", {100, 100});
    auto& b = stage.root().add<RectShape>(60, 60);
    b.setPosition({300, 100});
    BodyId bBody = physics.addBody(b, {.fixtures = {{.shape = box(60, 60)}}}).value();
    physics.setCollisionListener(bBody, [&](const Collision&) { met.push_back("B"); });
    EXPECT_EQ(physics.bodyCount(), 2u);

    physics.removeBody(bBody);
    EXPECT_FALSE(physics.hasBody(bBody));
    EXPECT_EQ(physics.bodyCount(), 1u);
    pressProbe({300, 100});
    frame();
    // A ends at x 130, far from the probe at 300, so only the removed body could have reported
    // here.
    EXPECT_TRUE(met.empty());

    // The probe goes with its joint; the joint's id and the body's id are then dead.
    JointId staleJoint = *joint;
    // Copied out first, because liftProbe() clears both optionals.
    BodyId staleProbe = *probe;
    liftProbe();
    physics.setJointTarget(staleJoint, {10, 10});
    physics.removeJoint(staleJoint);
    physics.removeBody(staleProbe);
    physics.removeBody(bBody);
    physics.setCollisionListener(bBody, [](const Collision&) {});
    frame();
    // What remains is A; the calls on dead ids changed nothing. Adding a joint to a dead body, in
    // contrast, throws.
    EXPECT_EQ(physics.bodyCount(), 1u);
    EXPECT_THROW(physics.addTouchJoint(staleProbe, {0, 0}), ProgrammingError);
}

TEST_F(PhysicsTest, BodyOfADestroyedObjectGoesAtTheNextStep) {
    auto& a = region(stage.root(), "A", {100, 100});
    a.removeSelf();
    frame();  // the object is destroyed at the end of this frame
    frame();
    EXPECT_EQ(physics.bodyCount(), 0u);
}

TEST_F(PhysicsTest, ThrowingCollisionListenerIsReportedAndOthersStillHear) {
    std::vector<std::string> reported;
    errors.addListener([&](const UnhandledError& e) {
        reported.push_back(e.where + ": " + e.message);
        return true;
    });
    auto& a = stage.root().add<RectShape>(60, 60);
    a.setPosition({100, 100});
    BodyId aBody = physics.addBody(a, {.fixtures = {{.shape = box(60, 60)}}}).value();
    physics.setCollisionListener(aBody, [](const Collision&) { throw std::runtime_error("fill failed"); });
    // B lies exactly over the throwing body, so a single probe touches both and the exception must
    // not cost B its report.
    region(stage.root(), "B", {100, 100});
    pressProbe({100, 100});
    frame();
    EXPECT_EQ(reported, (std::vector<std::string>{"collision: fill failed"}));
    EXPECT_EQ(met, (std::vector<std::string>{"B"}));
}

TEST(PhysicsWorld, BodiesNeedARunningWorld) {
    UnhandledErrors errors;
    Physics physics{errors};
    RectShape r{10, 10};
    EXPECT_THROW(physics.addBody(r, {.fixtures = {{.shape = box(10, 10)}}}), ProgrammingError);
    physics.step(Clock::kFrameMs);  // no world yet: nothing to do
    physics.start();
    // Starting twice must leave a usable world, which the addBody below confirms.
    physics.start();
    EXPECT_TRUE(physics.addBody(r, {.fixtures = {{.shape = box(10, 10)}}}));
}

struct PolygonCase {
    const char* label;
    std::vector<float> shape;
};

class DegeneratePolygon : public PhysicsTest, public ::testing::WithParamInterface<PolygonCase> {};

TEST_P(DegeneratePolygon, IsRefusedWithAFailureThatNamesThePolygon) {
    RectShape r{10, 10};
    // A valid box precedes the bad polygon, so the refusal must also undo a body whose first
    // fixture was fine.
    Result<BodyId> body = physics.addBody(r, {.fixtures = {{.shape = box(20, 20)}, {.shape = GetParam().shape}}});
    EXPECT_FALSE(body);
    EXPECT_NE(body.error().find("polygon fixture"), std::string::npos) << body.error();
    EXPECT_EQ(physics.bodyCount(), 0u) << "a refused body must not stay in the world";
}

// Each shape breaks one rule: the nine corners are convex and fail only by exceeding eight,
// OddNumberCount leaves an x without its y, and Concave is dented at (10, 5).
INSTANTIATE_TEST_SUITE_P(
    Cases, DegeneratePolygon,
    ::testing::Values(PolygonCase{"Empty", {}}, PolygonCase{"TwoCorners", {0, 0, 10, 0}},
                      PolygonCase{"OddNumberCount", {0, 0, 10, 0, 10, 10, 0}},
                      PolygonCase{"NineCorners", {0, 0, 10, 0, 20, 5, 25, 10, 25, 20, 20, 25, 10, 30, 0, 25, -5, 10}},
                      PolygonCase{"Collinear", {0, 0, 10, 0, 20, 0}},
                      PolygonCase{"RepeatedCorner", {0, 0, 10, 0, 10, 0, 0, 10}},
                      PolygonCase{"CornersCloserThanTheWorldsTolerance", {0, 0, 10, 0, 10, 0.01f}},
                      PolygonCase{"Concave", {0, 0, 20, 0, 10, 5, 20, 20, 0, 20}},
                      PolygonCase{"CrossedOver", {0, 0, 10, 10, 10, 0, 0, 10}}),
    [](const ::testing::TestParamInfo<PolygonCase>& c) { return std::string(c.param.label); });

TEST_F(PhysicsTest, ConvexPolygonsInEitherWindingAreTaken) {
    RectShape r{10, 10};
    // This triangle and the next have the same corners listed in opposite directions; the third
    // shape has eight corners, the most allowed. All three bodies share one display object and
    // still count separately.
    EXPECT_TRUE(physics.addBody(r, {.fixtures = {{.shape = {0, 0, 10, 0, 0, 10}}}}));
    EXPECT_TRUE(physics.addBody(r, {.fixtures = {{.shape = {0, 0, 0, 10, 10, 0}}}}));
    EXPECT_TRUE(physics.addBody(
        r, {.fixtures = {{.shape = {0, 0, 10, 0, 20, 5, 25, 15, 20, 25, 10, 30, 0, 25, -5, 10}}}}));
    EXPECT_EQ(physics.bodyCount(), 3u);
}

}  // namespace
}  // namespace engine
