/*
 * Checks when the rating popup is due, how it looks and where it leads. The rules are tested as
 * plain functions on a RatingFacts value, with no app running. The popup itself runs in a headless
 * app: a test brings the app to its Start scene, shows the popup, runs frames until the bubble is
 * in, and only then taps a button. Results are read from the app's GlobalState and from the list
 * of recorded native calls. Time is moved by running frames or by advancing the engine's clock.
 */
#include "app/rating/rating_popup.h"

#include <gtest/gtest.h>

#include "app/shell/app.h"
#include "engine/core/clock.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/sys/native.h"
#include "app/gate/parent_lock.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"
#include "tests/test_names.h"

namespace app {
namespace {

struct RuleCase {
    const char* name;
    RatingFacts facts;
    bool show;
};

// The rating time stamp of the rule cases. The cases set now as an offset from it, such as T +
// 121, so the expected results depend on the distance between the two.
constexpr std::int64_t T = 1766000000;

/// Due on the level scene: 121 s into the run, 300 unrated seconds.
RatingFacts due() {
    return {.now = T + 121, .ratingTimeStamp = T, .noRatingSecondsPlayed = 179, .market = engine::Market::Google,
            .popupScene = "levelScene"};
}
// Applies one change to a fresh copy of the due facts. Each row thus differs from a showing case
// only in what its lambda sets, and rows cannot affect each other.
template <class Change>
RatingFacts dueBut(Change change) {
    RatingFacts f = due();
    change(f);
    return f;
}

class RatingRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RatingRule, LevelSceneShowsAtTheBoundaries) {
    EXPECT_EQ(levelSceneRatingDue(GetParam().facts).show, GetParam().show);
}

// Unrated seconds are the stored ones plus those since the time stamp, and they must reach 300:
// 179 + 121 is enough, 178 + 121 = 299 is not. The elapsed time must exceed 120, so exactly 120
// fails even with 500 stored. After No the stored value is -300, which makes 599 elapsed seconds
// count as 299 and 600 as 300.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RatingRule,
    ::testing::Values(
        RuleCase{"AllMet", due(), true},
        RuleCase{"Exactly120ElapsedDoesNotShow", dueBut([](RatingFacts& f) { f.now = T + 120; f.noRatingSecondsPlayed = 500; }), false},
        RuleCase{"121ElapsedAloneDoesNotShow", dueBut([](RatingFacts& f) { f.noRatingSecondsPlayed = 0; }), false},
        RuleCase{"299UnratedDoesNotShow", dueBut([](RatingFacts& f) { f.noRatingSecondsPlayed = 178; }), false},
        RuleCase{"PlaySpreadOverLaunches", dueBut([](RatingFacts& f) { f.now = T + 130; f.noRatingSecondsPlayed = 170; f.market = engine::Market::Amazon; }), true},
        RuleCase{"AfterNoNeeds600More", dueBut([](RatingFacts& f) { f.now = T + 599; f.noRatingSecondsPlayed = -300; }), false},
        RuleCase{"AfterNo600Later", dueBut([](RatingFacts& f) { f.now = T + 600; f.noRatingSecondsPlayed = -300; }), true},
        RuleCase{"RatedNever", dueBut([](RatingFacts& f) { f.rateApp = true; }), false},
        RuleCase{"AppleNever", dueBut([](RatingFacts& f) { f.market = engine::Market::Apple; }), false},
        RuleCase{"OfflineNever", dueBut([](RatingFacts& f) { f.offlineMode = true; }), false},
        RuleCase{"PopupOnTheMenu", dueBut([](RatingFacts& f) { f.popupScene = "menuScene"; }), false}),
    [](const auto& c) { return std::string(c.param.name); });

// The first figure is the sum, 179 stored plus 121 elapsed, while the session line shows the
// elapsed seconds alone. This plain test can share the suite name because the parameterised cases
// run under Boundaries/RatingRule.
TEST(RatingRule, TheLevelSceneConditionsReadAsSevenLines) {
    EXPECT_EQ(levelSceneRatingDue(due()).conditions,
              "Conditions:\nSeconds: 300/300\nSession length: 121/120\nRate App: false\nMarket: google\n"
              "Offline Mode: false\nPopup Scene: levelScene");
}

TEST(RatingMenuRule, OnlyTheFourthLaunchOutsideAppleWhenThePopupBelongsToTheMenu) {
    // Facts the menu rule does not need keep their defaults. The launch count must be exactly 4:
    // at 5 the chance has passed.
    auto menu = [](std::int64_t launches, bool rated, engine::Market market, const char* scene = "menuScene") {
        return menuRatingDue({.numberOfLaunches = launches, .rateApp = rated, .market = market, .popupScene = scene});
    };
    EXPECT_TRUE(menu(4, false, engine::Market::Google));
    EXPECT_FALSE(menu(3, false, engine::Market::Google));
    EXPECT_FALSE(menu(5, false, engine::Market::Google));
    EXPECT_FALSE(menu(4, true, engine::Market::Google));
    EXPECT_FALSE(menu(4, false, engine::Market::Apple));
    EXPECT_FALSE(menu(4, false, engine::Market::Google, "levelScene"));
}

struct SeasonCase {
    int month, day;
    const char* sheet;
    const char* sound;
};

class RatingSeason : public ::testing::TestWithParam<SeasonCase> {};

TEST_P(RatingSeason, CharacterByLocalDate) {
    RatingCharacter c = ratingCharacter(GetParam().month, GetParam().day);
    EXPECT_EQ(c.sheet, std::string("Resource/Images/Buttons/") + GetParam().sheet);
    EXPECT_EQ(c.sound, std::string("Resource/Sounds/") + GetParam().sound);
}

// The rows sit on both sides of each change of season. The cat runs from 10 October to 3 November
// across the month's end, with the unicorn on 9 October and 4 November. Santa covers December from
// its first to its last day and is gone on 1 January.
INSTANTIATE_TEST_SUITE_P(
    Dates, RatingSeason,
    ::testing::Values(SeasonCase{12, 1, "winter_santa_256.png", "santa.mp3"},
                      SeasonCase{12, 31, "winter_santa_256.png", "santa.mp3"},
                      SeasonCase{1, 1, "fairytale_unicorn_256.png", "rate.mp3"},
                      SeasonCase{10, 9, "fairytale_unicorn_256.png", "rate.mp3"},
                      SeasonCase{10, 10, "halloween_cat_256.png", "lion1.mp3"},
                      SeasonCase{10, 31, "halloween_cat_256.png", "lion1.mp3"},
                      SeasonCase{11, 3, "halloween_cat_256.png", "lion1.mp3"},
                      SeasonCase{11, 4, "fairytale_unicorn_256.png", "rate.mp3"},
                      SeasonCase{11, 30, "fairytale_unicorn_256.png", "rate.mp3"}),
    [](const auto& c) { return "month" + std::to_string(c.param.month) + "_day" + std::to_string(c.param.day); });

// The Amazon link is the prefix held in the state followed by the package name. The Apple link
// takes only the id from the state.
TEST(RatingStore, LinkPerMarket) {
    GlobalState state;
    state.packageName = "com.example.dino";
    state.appleID = "123456";
    state.urlAppAmazon = "https://www.amazon.com/gp/mas/dl/android?p=";
    state.Market = engine::Market::Amazon;
    EXPECT_EQ(ratingStoreUrl(state), "https://www.amazon.com/gp/mas/dl/android?p=com.example.dino");
    state.Market = engine::Market::Apple;
    EXPECT_EQ(ratingStoreUrl(state), "https://apps.apple.com/app/id123456?action=write-review&mt=8");
    state.Market = engine::Market::Samsung;
    EXPECT_EQ(ratingStoreUrl(state), "");
}

/// The popup in a headless app, in the start scene's view.
class RatingPopupTest : public ::testing::Test {
protected:
    // The Start event and one frame come first, because the scene is then looked up by name and
    // its view used at once. Only the dark box is shown here; each test calls show itself. The
    // close callback counts closings and takes the dark box away again.
    void start() {
        headless.start();
        engine().raiseSystemEvent(engine::SystemEvent::Start);
        engine().frame();
        view = &engine().scenes().scene("Start")->view();
        popup = &view->insert(createRatingPopup(engine(), headless.app()));
        popup->setOnCloseCallback([this] {
            ++closed;
            popup->hideDarkBox({});
        });
        popup->showDarkBox(*view);
    }
    engine::Engine& engine() { return headless.engine(); }
    GlobalState& state() { return headless.app().state(); }
    // Runs frames instead of sleeping: 1200 ms comes to about 72 frames.
    void wait(double ms) {
        for (double t = 0; t < ms; t += 1000.0 / 60) engine().frame();
    }
    // The centre is taken once, so the release lands where the press did even if the object moves
    // in between. Each phase gets its own frame. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void tap(engine::DisplayObject* object) {
        ASSERT_NE(object, nullptr);
        engine::Vec2 at = object->contentBounds().centre();
        engine().injectTouch(engine::TouchPhase::Began, at);
        engine().frame();
        engine().injectTouch(engine::TouchPhase::Ended, at);
        engine().frame();
    }
    test::HeadlessApp headless;
    engine::Group* view = nullptr;
    BubblePopup* popup = nullptr;
    int closed = 0;
};

TEST_F(RatingPopupTest, NoPostponesAndCountsTheBubbleClosing) {
    start();
    // Any start value other than 1 would do: it makes the reset to 1 visible at the end.
    state().numberOfLaunches = 7;
    popup->show(true);
    popup->show(true);  // ignored while it comes in
    wait(1200);
    ASSERT_EQ(popup->phase(), BubblePopup::Phase::In);
    const std::int64_t pressedAfter = engine().clock().epochWholeSeconds();
    // Time must have moved on since the old stamp, or the later check could pass without a new
    // stamp being written.
    ASSERT_GT(pressedAfter, state().ratingTimeStamp);
    tap(popup->leftButton());
    wait(800);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(popup->phase(), BubblePopup::Phase::Out);
    EXPECT_EQ(state().noRatingSecondsPlayed, -300);
    // With whole seconds, greater than pressedAfter - 1 means at least pressedAfter, so a stamp
    // set in the very second of the press is accepted.
    EXPECT_GT(state().ratingTimeStamp, pressedAfter - 1);
    EXPECT_EQ(state().numberOfLaunches, 1);
    EXPECT_FALSE(state().rateApp);
}

// The store lies outside the app: Yes opens it only through the parents' gate.
class RatingYesTest : public RatingPopupTest {
protected:
    /// Brings the popup in and presses Yes; the gate is open then.
    void pressYes() {
        start();
        popup->show(true);
        wait(1200);
        // Counted just before the press, so calls made while the app started are left out of the
        // later comparisons.
        callsBefore = engine().native().recorded().size();
        tap(popup->rightButton());
        wait(800);
        ASSERT_NE(kit().window(std::string(WIN_PARENT_LOCK)), nullptr) << "the gate stands in front of the store";
    }
    engine::WidgetKit& kit() { return headless.app().widgetKit(); }
    std::size_t callsBefore = 0;
};

TEST_F(RatingYesTest, RatesInTheStoreThroughTheGateAndEndsAsking) {
    pressYes();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(state().rateApp) << "nothing is decided before a grown-up answers";
    EXPECT_EQ(engine().native().recorded().size(), callsBefore) << "the store is not opened yet";
    engine::WidgetKit& kit = this->kit();
    auto* window = kit.window(std::string(WIN_PARENT_LOCK));
    // Asked again because a failed ASSERT inside pressYes does not end this test, and the next
    // line uses the window.
    ASSERT_NE(window, nullptr);
    // The gate's first widget is a label with two single digits at positions 0 and 4. For a text
    // like "3 + 4" that gives 7, and the button to press is BUT_7.
    const std::string sum = dynamic_cast<engine::Label*>(window->widgets().front())->text();
    const int answer = (sum[0] - '0') + (sum[4] - '0');
    tap(kit.widget("BUT_" + std::to_string(answer)));
    wait(100);
    EXPECT_TRUE(state().rateApp);
    const auto& calls = engine().native().recorded();
    ASSERT_GT(calls.size(), callsBefore);
    EXPECT_EQ(calls.back().call, engine::NativeCall::StorePage);
}

TEST_F(RatingYesTest, AWrongAnswerAtTheGateOpensNothing) {
    pressYes();
    tap(kit().widget("BUT_9"));  // sums lie between 2 and 8
    wait(100);
    EXPECT_FALSE(state().rateApp);
    EXPECT_EQ(engine().native().recorded().size(), callsBefore);
}

TEST_F(RatingPopupTest, LeavingWhileTheBubbleShowsCountsAsClosed) {
    start();
    state().numberOfLaunches = 9;
    popup->show(true);
    wait(1200);
    // No button is pressed and no frame runs after the cancel, so the launch count must be reset
    // within the call itself.
    popup->cancel();
    EXPECT_EQ(state().numberOfLaunches, 1);
}

TEST_F(RatingPopupTest, TheDarkBoxSwallowsTouchesMeantForTheScene) {
    // The setup is spelled out instead of calling start(), because the shape must be in the view
    // before the popup to lie underneath it.
    headless.start();
    engine().raiseSystemEvent(engine::SystemEvent::Start);
    engine().frame();
    view = &engine().scenes().scene("Start")->view();
    int sceneTouches = 0;
    auto& underneath = view->add<engine::RectShape>(568, 320);
    // With the anchor at the top left corner the shape covers 568 by 320 from the origin, so the
    // touch at 20, 20 would hit it if nothing lay above.
    underneath.setAnchor(0, 0);
    underneath.setTouchHandler([&](const engine::TouchEvent&) { return ++sceneTouches, true; });
    popup = &view->insert(createRatingPopup(engine(), headless.app()));
    popup->showDarkBox(*view);
    popup->show(true);
    wait(1200);
    engine().injectTouch(engine::TouchPhase::Began, {20, 20});
    engine().frame();
    engine().injectTouch(engine::TouchPhase::Ended, {20, 20});
    engine().frame();
    EXPECT_EQ(sceneTouches, 0);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(RatingPopupTest, LevelSceneEntryShowsItOnlyOnceDueAndGoesOnWhenItHasGone) {
    headless.start();
    engine().raiseSystemEvent(engine::SystemEvent::Start);
    engine().frame();
    engine::Group& scene = engine().scenes().scene("Start")->view();
    int readyCalls = 0;
    // 400 stored seconds already meet the 300 limit, which leaves the elapsed time as the only
    // open condition. At 120 s nothing is shown, and one second later the popup comes.
    state().noRatingSecondsPlayed = 400;
    // 120 s into the run: not yet.
    engine().clock().advanceBy((state().ratingTimeStamp + 120 - engine().clock().epochWholeSeconds()) * 1000.0);
    EXPECT_EQ(showLevelSceneRatingIfDue(engine(), headless.app(), scene, [&] { ++readyCalls; }), nullptr);
    engine().clock().advanceBy(1000);
    BubblePopup* shown = showLevelSceneRatingIfDue(engine(), headless.app(), scene, [&] { ++readyCalls; });
    ASSERT_NE(shown, nullptr);
    wait(1200);
    tap(shown->leftButton());
    wait(1200);
    // Both calls above share this counter. A total of 1 shows that the refused call and the closed
    // popup do not both run the callback.
    EXPECT_EQ(readyCalls, 1);
    for (std::size_t i = 0; i < scene.numChildren(); ++i) EXPECT_NE(scene.child(i).name, "darkBox");
    // After No the same run needs ten more minutes.
    auto secondsSinceNo = [&] { return engine().clock().epochWholeSeconds() - state().ratingTimeStamp; };
    // Some seconds have already gone by since No, so only the remainder up to 599 is added. No
    // left -300 stored: 599 gives 299 and is refused, one more second gives 300.
    engine().clock().advanceBy((599 - secondsSinceNo()) * 1000.0);
    EXPECT_EQ(showLevelSceneRatingIfDue(engine(), headless.app(), scene, [] {}), nullptr);
    engine().clock().advanceBy(1000);
    EXPECT_NE(showLevelSceneRatingIfDue(engine(), headless.app(), scene, [] {}), nullptr);
}

TEST_F(RatingPopupTest, PlatformReviewIsAskedOncePerFlag) {
    headless.start();
    state().shouldPromptForIosReview = true;
    askPlatformReviewIfFlagged(engine(), state());
    // A flag that outlived the first call would bring a second prompt, and the count below would
    // be 2.
    askPlatformReviewIfFlagged(engine(), state());
    std::size_t asked = 0;
    for (const auto& r : engine().native().recorded()) asked += r.call == engine::NativeCall::ReviewPrompt;
    EXPECT_EQ(asked, 1u);
}

}  // namespace
}  // namespace app
