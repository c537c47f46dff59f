// The listener list: listeners added or removed while it is being dispatched.

#include "engine/core/listeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

auto plainCall = [](auto&& call) { return call(); };

struct Walk {
    std::string name;
    bool newestFirst;  ///< dispatchUntilConsumed walks from the newest listener
};

class RemovalDuringDispatch : public ::testing::TestWithParam<Walk> {};

// Whichever listener is called first removes the middle one, which is still in the
// snapshot being walked: it must not be called.
TEST_P(RemovalDuringDispatch, SkipsTheRemovedListener) {
    Listeners<int> list;
    std::vector<std::string> called;
    ListenerId middle;
    auto listener = [&](std::string name) {
        return [&, name](int) {
            if (called.empty()) list.remove(middle);
            called.push_back(name);
            return false;
        };
    };
    list.add(listener("oldest"));
    middle = list.add(listener("middle"));
    list.add(listener("newest"));

    if (GetParam().newestFirst) {
        EXPECT_FALSE(list.dispatchUntilConsumed(0, plainCall));
        EXPECT_EQ(called, (std::vector<std::string>{"newest", "oldest"}));
    } else {
        list.dispatch(0, plainCall);
        EXPECT_EQ(called, (std::vector<std::string>{"oldest", "newest"}));
    }
    EXPECT_EQ(list.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Walks, RemovalDuringDispatch,
                         ::testing::Values(Walk{"dispatch", false}, Walk{"untilConsumed", true}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(Listeners, OneAddedDuringADispatchWaitsForTheNext) {
    Listeners<int> list;
    int late = 0;
    list.addObserver([&](int) { list.addObserver([&](int) { ++late; }); });
    list.dispatch(0, plainCall);
    EXPECT_EQ(late, 0);
    list.dispatch(0, plainCall);
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace engine
