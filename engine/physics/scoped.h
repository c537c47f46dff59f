#pragma once
// Bodies and joints held by their owner: the handle removes its body or joint from the
// world when it goes, is reset or is reassigned, so a board that is torn down leaves
// no sensor behind in the world. Unlike timers, the world may go first (it dies with
// the engine), so the handle watches the world's lifetime and then does nothing.
//
//     ScopedBody probe_;
//     ScopedJoint joint_;
//     probe_ = ScopedBody(physics, physics.addBody(circle, def).value());
//     joint_ = ScopedJoint(physics, physics.addTouchJoint(probe_.id(), at));
//     joint_.reset();  // the finger lifted: the joint is gone, the body stays

#include <memory>
#include <utility>

#include "engine/physics/physics.h"

namespace engine {

template <class IdType, void (Physics::*Remove)(IdType)>
class PhysicsHandle {
public:
    PhysicsHandle() = default;
    /// Takes over `id`, which `physics` handed out.
    PhysicsHandle(Physics& physics, IdType id) : physics_(&physics), world_(physics.lifetime()), id_(id) {}
    PhysicsHandle(PhysicsHandle&& other) noexcept { swap(other); }
    /// Removes what this handle held, then takes over what `other` holds.
    PhysicsHandle& operator=(PhysicsHandle&& other) noexcept {
        PhysicsHandle(std::move(other)).swap(*this);
        return *this;
    }
    PhysicsHandle(const PhysicsHandle&) = delete;
    PhysicsHandle& operator=(const PhysicsHandle&) = delete;
    ~PhysicsHandle() { reset(); }

    /// Removes the body or joint now (a no-op when it or its world is gone already).
    void reset() {
        if (physics_ != nullptr && !world_.expired()) (physics_->*Remove)(id_);
        physics_ = nullptr;
        world_.reset();
        id_ = IdType{};
    }
    IdType id() const { return id_; }
    /// True while the handle holds an id (whose body may have been removed meanwhile).
    explicit operator bool() const { return physics_ != nullptr; }

    void swap(PhysicsHandle& other) noexcept {
        std::swap(physics_, other.physics_);
        world_.swap(other.world_);
        std::swap(id_, other.id_);
    }

private:
    Physics* physics_ = nullptr;
    std::weak_ptr<const void> world_;
    IdType id_{};
};

using ScopedBody = PhysicsHandle<BodyId, &Physics::removeBody>;
using ScopedJoint = PhysicsHandle<JointId, &Physics::removeJoint>;

}  // namespace engine
