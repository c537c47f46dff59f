#pragma once
// Small typed ids for things the engine keeps on behalf of the app (timers,
// transitions, bodies, joints, requests, listeners). Each kind is its own type, so
// a timer id does not fit where a body id is wanted; the zero id is never handed
// out, so a default-constructed one stands for "none".

#include <compare>
#include <cstdint>
#include <functional>
#include <ostream>

namespace engine {

template <class Tag>
class Id {
public:
    constexpr Id() = default;
    constexpr explicit Id(std::uint64_t value) : value_(value) {}

    /// False for the default "none" id. An id once handed out stays valid as a value;
    /// whether its object still exists is the owner's question (Timers::pending, ...).
    constexpr bool isValid() const { return value_ != 0; }
    constexpr std::uint64_t value() const { return value_; }

    friend constexpr bool operator==(Id, Id) = default;
    friend constexpr auto operator<=>(Id, Id) = default;
    friend std::ostream& operator<<(std::ostream& out, Id id) { return out << id.value_; }

private:
    std::uint64_t value_ = 0;
};

/// Hands out the ids of one kind: 1, 2, 3, ...
template <class IdType>
class IdCounter {
public:
    IdType next() { return IdType{value_++}; }

private:
    std::uint64_t value_ = 1;
};

using TimerId = Id<struct TimerTag>;
using TransitionId = Id<struct TransitionTag>;
using BodyId = Id<struct BodyTag>;
using JointId = Id<struct JointTag>;
using RequestId = Id<struct RequestTag>;
using ListenerId = Id<struct ListenerTag>;

}  // namespace engine

template <class Tag>
struct std::hash<engine::Id<Tag>> {
    std::size_t operator()(engine::Id<Tag> id) const noexcept { return std::hash<std::uint64_t>{}(id.value()); }
};

// Why one template with a tag per kind: Box2D's b2BodyId shows that a small value
// type with a validity check is as cheap as an integer and catches mixed-up ids at
// compile time. Call sites keep `auto`:
//
//     auto timer = timers.after(500, [] { ... });
//     if (timers.pending(timer)) timers.cancel(timer);
//     BodyId none;  // !none.isValid()
