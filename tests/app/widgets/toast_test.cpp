/*
 * Checks how a toast message moves, how large it is and when it goes away, by running a headless
 * app frame by frame on virtual time. The fixture starts the app first and then builds the toast
 * service on its engine, so a test calls start() before it uses toasts. The size test builds its
 * own apps instead, since the screen must be chosen before the app starts.
 */
#include "app/widgets/toast.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/scene/scene.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

class ToastTest : public ::testing::Test {
protected:
    void start() {
        headless.start();
        toasts = std::make_unique<ToastMessagingService>(headless.engine());
    }
    /// Runs frames until `ms` of virtual time have passed.
    void run(double ms) {
        // Whole frames only, rounded up: a wait of 40 ms would take three frames of 16.67 ms.
        for (double t = 0; t < ms; t += 1000.0 / 60) headless.engine().frame();
    }
    /// The bottom edge of the toast's group on screen, content units.
    float bottom(const Toast& toast) { return toast.group()->y; }

    test::HeadlessApp headless;
    std::unique_ptr<ToastMessagingService> toasts;
};

TEST_F(ToastTest, StartsAboveTheScreenSlidesInAndIsGone2500MsLater) {
    start();
    // A weak pointer sees whether the toast still exists without keeping it alive.
    std::weak_ptr<Toast> watch;
    {
        auto toast = toasts->createMessage("Press back again to leave the app");
        watch = toast;
        ASSERT_NE(toast->group(), nullptr);
        EXPECT_FLOAT_EQ(bottom(*toast), 0) << "not yet in view";
        EXPECT_LE(toast->group()->contentBounds().y1, 0.5f);
        toast->showDialogue();
    }  // the caller lets go; the toast keeps itself alive while it runs
    run(1000);
    auto toast = watch.lock();
    ASSERT_TRUE(toast);
    EXPECT_FLOAT_EQ(bottom(*toast), toast->backgroundHeight());
    EXPECT_NEAR(toast->group()->contentBounds().y0, 0, 0.5f) << "fully in view";
    // The locked pointer must go, or it would keep the toast alive and expired() below would fail.
    toast.reset();
    // 1000 + 1600 = 2600 ms, just past the 2500 ms.
    run(1600);
    EXPECT_EQ(headless.engine().appLayer().numChildren(), 0u) << "removed after sliding out";
    EXPECT_TRUE(watch.expired());
}

TEST_F(ToastTest, IsAsWideAsTheContentAndAShareOfItsHeight) {
    struct Case {
        engine::PixelSize screen;
        bool reduceSize;
        float share;
    };
    for (Case c : {Case{{1136, 640}, false, 0.15f}, Case{{1136, 640}, true, 0.1f}, Case{{640, 1136}, false, 0.15f}}) {
        test::HeadlessApp local;
        local.options.screen = c.screen;
        local.start();
        ToastMessagingService service(local.engine());
        auto toast = service.createMessage("Hello", c.reduceSize);
        const auto content = local.engine().content();
        EXPECT_FLOAT_EQ(toast->backgroundHeight(), content.height * c.share) << c.screen.width << "x" << c.screen.height;
        EXPECT_NEAR(toast->group()->contentBounds().width(), content.width, 0.5f) << c.screen.width << "x" << c.screen.height;
    }
}

TEST_F(ToastTest, CleanedUpWhileSlidingInIsRemovedAtOnceAndNeverSlidesOut) {
    start();
    auto toast = toasts->createMessage("Hello");
    toast->showDialogue();
    run(200);
    // The engine may have timers of its own, so only the difference of one counts.
    const auto pendingBefore = headless.engine().timers().count();
    toast->cleanUp();
    EXPECT_EQ(toast->group(), nullptr);
    EXPECT_EQ(headless.engine().timers().count(), pendingBefore - 1) << "its hide timer is cancelled";
    // Long enough for a hide timer that was left behind to fire.
    run(3000);
    EXPECT_EQ(headless.engine().appLayer().numChildren(), 0u);
    toast->cleanUp();  // a second clean-up finds nothing to remove
}

TEST_F(ToastTest, OutlivesTheSceneThatShowedIt) {
    start();
    headless.engine().raiseSystemEvent(engine::SystemEvent::Start);
    run(100);
    auto toast = toasts->createMessage("Hello");
    toast->showDialogue();
    headless.engine().scenes().removeScene(headless.engine().scenes().currentName());
    run(1000);
    EXPECT_NE(toast->group(), nullptr);
    // 3000 ms after being shown, the toast has also slid out by itself.
    run(2000);
    EXPECT_EQ(toast->group(), nullptr);
}

}  // namespace
}  // namespace app
