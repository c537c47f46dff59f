/*
 * Plays the consent prompt through the headless app with injected touches. A touchable rectangle
 * under the prompt counts the taps that get through, and a second counter tells how often the menu
 * went on to its promo. Together they show that the prompt blocks the scene until the user agrees,
 * then lets both go on. Each test calls start() first, because the view is null until then.
 */
#include "app/ads/consent_popup.h"

#include <gtest/gtest.h>

#include "app/ads/ad_manager.h"
#include "app/ads/gdpr_manager.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "engine/display/shapes.h"
#include "engine/sys/native.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

/// A region user on a fresh install, the start scene standing in for the menu.
class ConsentPopupTest : public ::testing::Test {
protected:
    // The locale must be in place before the app starts, because the consent level is settled from
    // it during start-up.
    void start(const std::string& locale = "de_DE") {
        headless.options.locale = locale;
        headless.start();
        engine().raiseSystemEvent(engine::SystemEvent::Start);
        engine().frame();
        view = &engine().scenes().scene("Start")->view();
        auto& underneath = view->add<engine::RectShape>(568, 320);
        underneath.setAnchor(0, 0);
        // Counting only the Ended phase makes a tap count once, though it sends two touches.
        underneath.setTouchHandler([this](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Ended) ++sceneTaps;
            return true;
        });
    }
    /// The menu's enter step: the prompt when due, else the promo at once.
    void enterMenu() {
        // False means that no prompt opened and the callback will not come, so the count is raised
        // here; otherwise it rises when the prompt is finished. Either way one entry counts once.
        if (!showConsentPromptIfDue(engine(), app(), *view, [this] { ++promoSlidIn; })) ++promoSlidIn;
    }
    engine::Engine& engine() { return headless.engine(); }
    App& app() { return headless.app(); }
    BubblePopup* prompt() { return app().state().adPrompt.as<BubblePopup>(); }
    void wait(double ms) {
        for (double t = 0; t < ms; t += 1000.0 / 60) engine().frame();
    }
    void tapAt(engine::Vec2 at) {
        engine().injectTouch(engine::TouchPhase::Began, at);
        engine().frame();
        engine().injectTouch(engine::TouchPhase::Ended, at);
        engine().frame();
    }
    void tap(engine::DisplayObject* object) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // next line.
        ASSERT_NE(object, nullptr);
        tapAt(object->contentBounds().centre());
    }
    test::HeadlessApp headless;
    engine::Group* view = nullptr;
    int sceneTaps = 0;
    int promoSlidIn = 0;
};

TEST_F(ConsentPopupTest, RegionUserMustAgreeBeforeAnythingElseAndIsNotAskedAgain) {
    start();
    EXPECT_EQ(app().gdpr().consent().consentLevel, -1);
    enterMenu();
    wait(1000);
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->phase(), BubblePopup::Phase::In);
    // The point lies on the rectangle, away from the buttons, so a count still at zero means the
    // prompt held the tap back.
    tapAt({30, 30});
    EXPECT_EQ(sceneTaps, 0);
    EXPECT_EQ(promoSlidIn, 0);

    // Learn more opens the data-policy page and leaves the prompt.
    tap(prompt()->leftButton());
    wait(300);
    EXPECT_EQ(prompt()->phase(), BubblePopup::Phase::In);
    EXPECT_EQ(engine().native().recorded().back().call, engine::NativeCall::OpenUrl);
    EXPECT_EQ(engine().native().recorded().back().arguments.at(0), app().translation().getString(TextId::DataPolicyUrl));

    // Agreeing is the right-hand button, yet its label is recorded as consentBtn0: the record's
    // numbering does not follow the sides. The level goes from -1 to 1.
    tap(prompt()->rightButton());
    wait(1000);
    EXPECT_EQ(app().gdpr().consent().consentLevel, 1);
    EXPECT_TRUE(app().gdpr().consent().consentDate.has_value());
    EXPECT_EQ(app().gdpr().consent().consentText, app().translation().getString(TextId::ConsentBody));
    EXPECT_EQ(app().gdpr().consent().consentBtn0, app().translation().getString(TextId::ConsentAgree));
    EXPECT_EQ(promoSlidIn, 1);
    EXPECT_FALSE(app().adManager().getConfigForAdType(AdType::Interstitial).empty());  // init(false) went past the gate
    // The same point as before now reaches the scene, so the finished prompt no longer takes
    // touches.
    tapAt({30, 30});
    EXPECT_EQ(sceneTaps, 1);

    // No frame runs in between: the count goes from 1 to 2 within the call, and the old popup is
    // still in its Out phase, so none was opened.
    enterMenu();
    EXPECT_EQ(promoSlidIn, 2);
    EXPECT_EQ(prompt()->phase(), BubblePopup::Phase::Out);
}

// Outside the region the level becomes 2 without a question, and so nothing is due.
TEST_F(ConsentPopupTest, NeverShownOutsideTheRegionOrOffline) {
    start("en_US");
    EXPECT_EQ(app().gdpr().consent().consentLevel, 2);
    EXPECT_FALSE(consentPromptDue(app()));
    // Back to undecided, so that the second refusal cannot come from the level 2 set at start-up.
    app().gdpr().set_consent(-1);
    app().state().offlineMode = true;
    EXPECT_FALSE(consentPromptDue(app()));
}

}  // namespace
}  // namespace app
