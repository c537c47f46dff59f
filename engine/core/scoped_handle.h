#pragma once
// A move-only owner of one id kept by a registry (a timer, a transition): when the
// handle goes, or is reset or reassigned, it asks the registry to cancel the id. An
// object that holds its timers and transitions as handles needs no tear-down list.

#include <utility>

namespace engine {

template <class Registry, class IdType, auto Cancel>
class ScopedHandle {
public:
    ScopedHandle() = default;
    /// Takes over `id`; `registry` must outlive the handle (the engine's registries
    /// outlive every scene and display object).
    ScopedHandle(Registry& registry, IdType id) : registry_(&registry), id_(id) {}
    ScopedHandle(ScopedHandle&& other) noexcept
        : registry_(std::exchange(other.registry_, nullptr)), id_(std::exchange(other.id_, IdType{})) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            reset();
            registry_ = std::exchange(other.registry_, nullptr);
            id_ = std::exchange(other.id_, IdType{});
        }
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { reset(); }

    /// Cancels the id now (a no-op when it already fired or finished).
    void reset() {
        if (registry_ != nullptr) (registry_->*Cancel)(id_);
        registry_ = nullptr;
        id_ = IdType{};
    }
    /// Lets go of the id without cancelling it.
    IdType release() {
        registry_ = nullptr;
        return std::exchange(id_, IdType{});
    }
    IdType id() const { return id_; }
    /// True while the handle holds an id (which may have fired meanwhile).
    explicit operator bool() const { return registry_ != nullptr; }

private:
    Registry* registry_ = nullptr;
    IdType id_{};
};

}  // namespace engine
