#pragma once
// The 2D physics world (Box2D), in content units: 30 units make one metre, as
// Box2D's tolerances expect objects of roughly a metre. Bodies belong to display
// objects: static and kinematic bodies follow their object's position and rotation
// every step (so an animation moves them), dynamic bodies move their object.
// Collision-began events are gathered during a step and delivered after it, on the
// event thread, in the order Box2D reported them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/id.h"
#include "engine/core/result.h"
#include "engine/core/types.h"
#include "engine/display/object.h"

namespace engine {

class UnhandledErrors;

enum class BodyType { Static, Kinematic, Dynamic };

/// One fixture: a convex polygon (3 to 8 corners, flat x, y list in the object's
/// local content units) or, with `radius`, a circle around the object's origin.
struct FixtureDef {
    std::vector<float> shape;
    std::optional<float> radius;
    float density = 1;
    float friction = 0.3f;
    float bounce = 0;
    bool sensor = false;
    std::uint16_t categoryBits = 1;
    std::uint16_t maskBits = 0xFFFF;
    std::int16_t groupIndex = 0;
};

struct BodyDef {
    BodyType type = BodyType::Static;
    std::vector<FixtureDef> fixtures;
    float gravityScale = 1;
    bool bullet = false;  ///< continuous collision against static bodies
};


struct Collision {
    BodyId body;       ///< the body whose listener is called
    BodyId other;
    ObjectRef object;  ///< their display objects (may be gone by delivery)
    ObjectRef otherObject;
};

class Physics {
public:
    static constexpr float kUnitsPerMetre = 30;

    explicit Physics(UnhandledErrors& errors);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    /// Creates the world; bodies can be added only once it runs. Idempotent.
    void start();
    bool started() const;
    /// Content units per second squared; default (0, 9.8 × 30) as on Earth.
    void setGravity(Vec2 gravity);

    /// A body for `object`, placed where the object is on screen; a failure naming
    /// the fixture for a polygon Box2D cannot take (the world keeps no part of the
    /// body). Throws ProgrammingError before start().
    Result<BodyId> addBody(DisplayObject& object, const BodyDef& def);
    void removeBody(BodyId id);
    bool hasBody(BodyId id) const;
    std::size_t bodyCount() const;

    /// Called when `id` begins to touch another body (once per pair of fixtures).
    void setCollisionListener(BodyId id, std::function<void(const Collision&)> listener);

    /// A joint that pulls body `id` towards `target` (content units), like a finger.
    JointId addTouchJoint(BodyId id, Vec2 target);
    void setJointTarget(JointId joint, Vec2 target);
    void removeJoint(JointId joint);
    bool hasJoint(JointId joint) const;

    /// Advances the world by `ms`, then delivers the collisions of the step.
    void step(double ms);

    /// Expires when the world goes: handles (engine/physics/scoped.h) ask it before
    /// they remove what they hold. Empty before start().
    std::weak_ptr<const void> lifetime() const { return world_; }

private:
    struct World;
    std::shared_ptr<World> world_;  // shared only so that lifetime() can watch it
    UnhandledErrors& errors_;
    Vec2 gravity_{0, 9.8f * kUnitsPerMetre};
};

}  // namespace engine
