// The ad manager as start-up brings it up, on a device run where the networks start.
#include <gtest/gtest.h>

#include <string>

#include "app/ads/ad_manager.h"
#include "app/shell/app.h"
#include "engine/display/stage.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

// Unlike the ad fixture, this goes through the whole headless app, so the ad manager under test is
// the one the app itself created.
class AdsStartupTest : public ::testing::Test {
protected:
    // The options have to be set before headless.start() reads them. The two seconds after the
    // Start event give the networks time to start and load.
    void start() {
        headless.options.platform = engine::Platform::Android;
        headless.options.runAs = engine::RunAs::Device;
        headless.options.locale = "en_US";
        headless.start();
        engine().raiseSystemEvent(engine::SystemEvent::Start);
        wait(2000);
    }
    engine::Engine& engine() { return headless.engine(); }
    void wait(double ms) {
        // Time is counted in frames of a sixtieth of a second, so wait(2000) runs about 120 of
        // them.
        for (double t = 0; t < ms; t += 1000.0 / 60) engine().frame();
    }
    engine::DisplayObject* placeholder() {
        engine::Group& layer = engine().appLayer();
        // Looks at direct children of the app layer only; null means no cover is up, which the
        // test uses as proof of closing.
        for (std::size_t i = 0; i < layer.numChildren(); ++i) {
            if (layer.child(i).name == "adPlaceholder") return &layer.child(i);
        }
        return nullptr;
    }
    test::HeadlessApp headless;
};

TEST_F(AdsStartupTest, AnInterstitialCoversTheScreenUntilTappedAndTheNextOneLoads) {
    start();
    AdManagerNew& ads = headless.app().adManager();
    ASSERT_EQ(ads.getNetwork(AdType::Interstitial), "admob");
    bool closed = false;
    // An empty optional does not equal false, so closed becomes true only when the callback
    // explicitly reports an ad that was not skipped.
    ads.setCallback("admob", [&](std::optional<bool> skipped) { closed = skipped == false; });
    ads.show(AdType::Interstitial);
    engine::DisplayObject* cover = placeholder();
    ASSERT_NE(cover, nullptr);
    const engine::Rect bounds = cover->contentBounds();
    EXPECT_EQ(bounds.width(), engine().content().width);
    EXPECT_EQ(bounds.height(), engine().content().height);
    // Each touch phase gets its own frame, and one more passes before the closing is checked.
    engine().injectTouch(engine::TouchPhase::Began, {100, 100});
    engine().frame();
    engine().injectTouch(engine::TouchPhase::Ended, {100, 100});
    engine().frame();
    engine().frame();
    EXPECT_TRUE(closed);
    EXPECT_EQ(placeholder(), nullptr);
    wait(1000);
    EXPECT_EQ(ads.getNetwork(AdType::Interstitial), "admob");  // reloaded after the close
}

TEST_F(AdsStartupTest, TheSimulatorStartsNoNetwork) {
    // Platform and runAs keep their defaults here, in contrast to start(). Only "house" may then
    // be listed as started, and the level scene panel is refused.
    headless.options.locale = "en_US";
    headless.start();
    engine().raiseSystemEvent(engine::SystemEvent::Start);
    wait(2000);
    EXPECT_EQ(headless.app().adManager().startedNetworks(), std::vector<std::string>{"house"});
    EXPECT_FALSE(headless.app().adManager().showLevelScenePanel(true));
}

}  // namespace
}  // namespace app
