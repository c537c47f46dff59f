// Typed ids: kinds do not mix, "none" is not valid, and ids work as map keys.

#include "engine/core/id.h"

#include <gtest/gtest.h>

#include <map>
#include <type_traits>
#include <unordered_set>

namespace engine {
namespace {

// The point of the types: a timer id does not fit where a body id is wanted, and a
// bare integer fits nowhere without saying which kind it is.
static_assert(!std::is_convertible_v<TimerId, BodyId>);
static_assert(!std::is_constructible_v<BodyId, TimerId>);
static_assert(!std::is_convertible_v<JointId, BodyId>);
static_assert(!std::is_convertible_v<RequestId, ListenerId>);
static_assert(!std::is_convertible_v<TransitionId, TimerId>);
static_assert(!std::is_convertible_v<int, TimerId>);
static_assert(!std::is_convertible_v<TimerId, std::uint64_t>);
static_assert(sizeof(BodyId) == sizeof(std::uint64_t));

TEST(Id, TheDefaultIsNoneAndCountersNeverHandItOut) {
    EXPECT_FALSE(BodyId{}.isValid());
    IdCounter<BodyId> counter;
    BodyId first = counter.next();
    BodyId second = counter.next();
    EXPECT_TRUE(first.isValid());
    EXPECT_NE(first, second);
    EXPECT_LT(first, second) << "ids are handed out in order";
}

TEST(Id, WorksAsAKeyOfOrderedAndHashedContainers) {
    IdCounter<TimerId> counter;
    TimerId a = counter.next(), b = counter.next();
    std::map<TimerId, int> ordered{{b, 2}, {a, 1}};
    EXPECT_EQ(ordered.begin()->first, a);
    std::unordered_set<TimerId> hashed{a, b, a};
    EXPECT_EQ(hashed.size(), 2u);
}

}  // namespace
}  // namespace engine
