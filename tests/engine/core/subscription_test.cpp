// Subscriptions to listener lists: a listener is called while its subscription lives,
// and not after it goes, is reset or is replaced, even when that happens during the
// list's own dispatch.

#include "engine/core/subscription.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace engine {
namespace {

struct Ping {
    int value = 0;
};

bool passOn(const std::function<bool()>& f) { return f(); }

TEST(Subscription, CallsItsListenerOnlyWhileItLives) {
    Listeners<Ping> list;
    std::vector<int> seen;
    {
        Subscription hook(list, [&](const Ping& p) {
            seen.push_back(p.value);
            return false;
        });
        list.dispatch(Ping{1}, passOn);
        EXPECT_EQ(list.size(), 1u);
    }
    list.dispatch(Ping{2}, passOn);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(list.size(), 0u);
}

TEST(Subscription, AReplacedSubscriptionUnhooksTheOldListener) {
    Listeners<Ping> list;
    std::vector<int> seen;
    Subscription hook = observe(list, [&](const Ping&) { seen.push_back(1); });
    hook = observe(list, [&](const Ping&) { seen.push_back(2); });
    list.dispatch(Ping{}, passOn);
    EXPECT_EQ(seen, std::vector<int>{2});
    Subscription moved = std::move(hook);
    EXPECT_FALSE(static_cast<bool>(hook));
    hook.reset();  // holds nothing: the moved listener stays
    list.dispatch(Ping{}, passOn);
    EXPECT_EQ(seen, (std::vector<int>{2, 2}));
}

TEST(Subscription, UnhookingItselfDuringDispatchStopsLaterCallsOnly) {
    Listeners<Ping> list;
    int calls = 0;
    std::optional<Subscription> hook;
    hook.emplace(list, [&](const Ping&) {
        ++calls;
        hook.reset();
        return false;
    });
    list.dispatch(Ping{}, passOn);
    list.dispatch(Ping{}, passOn);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
