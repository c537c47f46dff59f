// Touch ids of a touch screen's fingers: small, reused once free, and never given to a
// repeat or a stray lift.

#include "engine/input/fingers.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Key = FingerIds::Key;

TEST(FingerIds, FingersTakeTheLowestFreeIdFromOneAndGiveItBackWhenLifted) {
    FingerIds ids;
    // a and d share the second number but not the first, so a lookup by finger number alone would
    // mix them up.
    const Key a{7, 100000}, b{7, 100001}, c{7, 100002}, d{9, 100000};
    EXPECT_EQ(ids.down(a), 1);
    EXPECT_EQ(ids.down(b), 2);
    EXPECT_EQ(ids.down(d), 3) << "the same finger number on another device is another finger";
    EXPECT_EQ(ids.up(a), 1);
    // c takes 1, which a gave back, and not 4, although 2 and 3 are still held.
    EXPECT_EQ(ids.down(c), 1) << "the freed id is reused, so ids stay small";
    EXPECT_EQ(ids.find(b), 2);
    EXPECT_EQ(ids.find(a), std::nullopt);
    EXPECT_EQ(ids.size(), 3u);
}

TEST(FingerIds, ARepeatedDownOrAStrayLiftGivesNoId) {
    FingerIds ids;
    const Key a{1, 5}, stray{1, 6};
    ASSERT_EQ(ids.down(a), 1);
    // The finger is still down, so a repeat must not use up a second id; the lift below still
    // gives back 1.
    EXPECT_EQ(ids.down(a), std::nullopt);
    EXPECT_EQ(ids.up(stray), std::nullopt);
    EXPECT_EQ(ids.find(stray), std::nullopt);
    EXPECT_EQ(ids.up(a), 1);
    EXPECT_EQ(ids.up(a), std::nullopt) << "lifted once only";
}

TEST(FingerIds, ReleasingAllForgetsEveryFingerAndNamesTheirIds) {
    FingerIds ids;
    ids.down({1, 30});
    ids.down({1, 10});
    ids.down({1, 20});
    ids.up({1, 10});
    // The keys got 1, 2 and 3 in the order they came down, whatever their numbers. Lifting {1, 10}
    // freed 2, so 1 and 3 are left to release.
    EXPECT_EQ(ids.releaseAll(), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids.size(), 0u);
    EXPECT_EQ(ids.down({1, 30}), 1) << "a finger released is new when it comes down again";
}

}  // namespace
}  // namespace engine
