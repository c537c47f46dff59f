// Bodies and joints held by handles: what the handle holds leaves the world with it,
// a moved-from handle removes nothing, and a world that went first is left alone.

#include "engine/physics/scoped.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

class ScopedPhysics : public ::testing::Test {
protected:
    ScopedPhysics() { physics.emplace(errors).start(); }

    ScopedBody probe() {
        auto& dot = stage.root().add<Circle>(1);
        BodyId id = physics->addBody(dot, {.type = BodyType::Dynamic, .fixtures = {{.radius = 1.0f, .sensor = true}}})
                        .value();
        return ScopedBody(*physics, id);
    }

    UnhandledErrors errors;
    Stage stage{480, 320, 480, 320, errors};
    std::optional<Physics> physics;
};

TEST_F(ScopedPhysics, WhatAHandleHoldsLeavesTheWorldWithIt) {
    BodyId body;
    JointId joint;
    {
        ScopedBody held = probe();
        body = held.id();
        ScopedJoint pull(*physics, physics->addTouchJoint(body, {10, 10}));
        joint = pull.id();
        ASSERT_TRUE(physics->hasBody(body));
        ASSERT_TRUE(physics->hasJoint(joint));
    }
    EXPECT_FALSE(physics->hasJoint(joint));
    EXPECT_FALSE(physics->hasBody(body));
    EXPECT_EQ(physics->bodyCount(), 0u);
}

TEST_F(ScopedPhysics, ResetAndReassignRemoveTheOldOneAtOnce) {
    ScopedBody held = probe();
    const BodyId first = held.id();
    held = probe();
    EXPECT_FALSE(physics->hasBody(first));
    EXPECT_TRUE(physics->hasBody(held.id()));

    ScopedJoint pull(*physics, physics->addTouchJoint(held.id(), {0, 0}));
    const JointId joint = pull.id();
    pull.reset();
    EXPECT_FALSE(pull);
    EXPECT_FALSE(physics->hasJoint(joint));
    EXPECT_TRUE(physics->hasBody(held.id())) << "the body outlives its joint";
}

TEST_F(ScopedPhysics, AMovedFromHandleRemovesNothing) {
    ScopedBody moved;
    BodyId body;
    {
        ScopedBody held = probe();
        body = held.id();
        moved = std::move(held);
        EXPECT_FALSE(held);
    }
    EXPECT_TRUE(physics->hasBody(body));
    ScopedBody again(std::move(moved));
    moved.reset();
    EXPECT_TRUE(physics->hasBody(body));
    again.reset();
    EXPECT_FALSE(physics->hasBody(body));
}

// A world made afterwards in the same place hands out the same ids again: the old
// handle must not take the new world's body with it.
TEST_F(ScopedPhysics, AWorldThatWentFirstIsLeftAlone) {
    ScopedBody held = probe();
    ScopedJoint pull(*physics, physics->addTouchJoint(held.id(), {0, 0}));
    physics.reset();
    physics.emplace(errors).start();
    ScopedBody fresh = probe();
    ASSERT_EQ(fresh.id(), held.id()) << "the case needs the id handed out again";
    pull.reset();
    held.reset();
    EXPECT_TRUE(physics->hasBody(fresh.id()));
}

TEST_F(ScopedPhysics, AnEmptyHandleHoldsNothing) {
    ScopedBody none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.id().isValid());
    none.reset();
}

}  // namespace
}  // namespace engine
