// The level scene: the rating popup on a return, the arrival from the menu, choosing
// a picture and coming back to the same place, the back key, the buttons, and the
// panel ad's attempts around the promo tile.

#include "app/screens/level_scene.h"

#include <gtest/gtest.h>

#include <numeric>

#include "app/rating/bubble_popup.h"
#include "engine/anim/timers.h"
#include "engine/core/clock.h"
#include "engine/ui/button.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/widgets/grid_run.h"

namespace app {
namespace {

// Searches the direct children of the scene's view and not deeper. The result is null when no
// child has the name, and also when the first child with that name is not an image button. The
// level scene must already exist, since its pointer is used unchecked.
engine::ImageButton* button(test::GridRun& grid, const std::string& name) {
    engine::Group& view = grid.engine().scenes().scene(kLevelSceneName)->view();
    for (std::size_t i = 0; i < view.numChildren(); ++i) {
        if (view.child(i).name == name) return dynamic_cast<engine::ImageButton*>(&view.child(i));
    }
    return nullptr;
}

TEST(LevelScene, ARatingPopupOnTheWayBackKeepsTheButtonsOffUntilItHasGone) {
    test::GridRun grid;
    grid.start({}, false);
    grid.registerEmptyScene("MenuScene");
    grid.state().noRatingSecondsPlayed = 400;
    grid.engine().clock().advanceBy(121'000);
    grid.goToLevelScene();
    grid.waitMs(1200);
    engine::Group& view = grid.engine().scenes().scene(kLevelSceneName)->view();
    BubblePopup* popup = nullptr;
    for (std::size_t i = 0; i < view.numChildren(); ++i) {
        if (auto* p = dynamic_cast<BubblePopup*>(&view.child(i))) popup = p;
    }
    ASSERT_NE(popup, nullptr) << "due: 521 unrated seconds, 121 s into the run";
    ASSERT_EQ(popup->phase(), BubblePopup::Phase::In);
    EXPECT_FALSE(button(grid, "backArrow")->enabled);
    EXPECT_FALSE(button(grid, "settingsButton")->enabled);

    grid.tap(popup->leftButton()->contentBounds().centre());
    grid.waitMs(1200);
    EXPECT_TRUE(button(grid, "backArrow")->enabled) << "No took the popup away";
    EXPECT_TRUE(button(grid, "settingsButton")->enabled);
}

// Passing false to start leaves the entry into the scene to the test, which has to hand over
// fromMenu itself. The same tap, key and buttons are tried inside the preview, and buttons and key
// again after it, so both the lock and its release are covered.
TEST(LevelScene, FromTheMenuTheStripGlidesInWhileButtonsAndTapsWait) {
    test::GridRun grid;
    grid.start({}, false);
    grid.registerEmptyScene("MenuScene");
    grid.goToLevelScene({{"fromMenu", true}});
    engine::ImageButton* back = button(grid, "backArrow");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->enabled);
    EXPECT_FALSE(button(grid, "settingsButton")->enabled);
    // 400 ms falls inside the preview. The 700 ms waited further down bring the total to a little
    // over 1100 ms, by which time the buttons must be enabled.
    grid.waitMs(400);
    grid.tap(grid.centreOf(2));
    EXPECT_FALSE(grid.state().levelId.has_value()) << "taps during the preview select nothing";
    grid.engine().injectKey("back", engine::KeyPhase::Down);
    grid.frame();
    EXPECT_EQ(grid.scene(), kLevelSceneName) << "the back key is the system's during the preview";

    grid.waitMs(700);
    EXPECT_TRUE(back->enabled);
    EXPECT_TRUE(button(grid, "settingsButton")->enabled);
    // The same key that was ignored above now has to lead to the menu.
    grid.engine().injectKey("back", engine::KeyPhase::Down);
    grid.frame();
    EXPECT_EQ(grid.scene(), "MenuScene");
}

// Compares the strip's position before leaving with the one after coming back. The offset has to
// be read before the tap, because the items are destroyed together with the scene.
TEST(LevelScene, AChosenPictureOpensTheGameSceneAndTheWayHomeEndsWhereTheStripStood) {
    test::GridRun grid;
    grid.start();
    grid.registerEmptyScene("GameScene");
    grid.drag({520, 30}, {0, 30});  // far enough to bring picture 9, beyond the promo tile, on screen
    // The item's parent is the strip, so its origin in content coordinates is how far the strip
    // has been scrolled; a negative value means to the left.
    float offset = grid.item(9)->parent()->localToContent({0, 0}).x;
    ASSERT_LT(offset, -250) << "the drag moved the strip";
    grid.tap(grid.centreOf(9));
    grid.frame(2);
    EXPECT_EQ(grid.scene(), "GameScene");
    EXPECT_EQ(grid.state().levelId, 9);
    EXPECT_FLOAT_EQ(static_cast<float>(grid.state().scrollPositionX), offset);
    EXPECT_TRUE(grid.state().items.empty()) << "the grid went with the scene";

    grid.goToLevelScene();
    EXPECT_EQ(grid.scene(), kLevelSceneName);
    // The item is looked up again here, as the one used before the tap belonged to the grid that
    // is gone.
    EXPECT_FLOAT_EQ(grid.item(9)->parent()->localToContent({0, 0}).x, offset);
}

TEST(LevelScene, TheBackKeyClosesAnOpenParentalGateAndStays) {
    test::GridRun grid;
    grid.start();
    grid.registerEmptyScene("MenuScene");
    grid.run.app().widgetKit().createWindow("WIN_PARENT_LOCK", {.caption = "Parents only"});
    grid.engine().injectKey("back", engine::KeyPhase::Down);
    grid.frame();
    EXPECT_EQ(grid.run.app().widgetKit().window("WIN_PARENT_LOCK"), nullptr);
    EXPECT_EQ(grid.scene(), kLevelSceneName);
    grid.engine().injectKey("deleteBack", engine::KeyPhase::Down);
    grid.frame();
    EXPECT_EQ(grid.scene(), "MenuScene");
}

// The tap may do two things only: ask for the gate and leave the way onward in parentLockCallback.
// The gate here is a counter that never calls the callback, so the test plays the part of a passed
// gate by calling it.
TEST(LevelScene, TheCogwheelGoesThroughTheParentalGateOnly) {
    test::GridRun grid;
    int gateOpened = 0;
    grid.start({.openParentLock = [&] { ++gateOpened; }});
    grid.registerEmptyScene("settingScene");
    engine::ImageButton* cogwheel = button(grid, "settingsButton");
    ASSERT_NE(cogwheel, nullptr);
    engine::Rect b = cogwheel->contentBounds();
    // The margin is 27 / 5 = 5.4 units, which puts the right edge at 568 - 5.4 = 562.6 and the top
    // edge at 5.4.
    EXPECT_FLOAT_EQ(b.x1, 568 - 27.0f / 5);
    EXPECT_FLOAT_EQ(b.y0, 27.0f / 5);
    grid.tap({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2});
    EXPECT_EQ(gateOpened, 1);
    EXPECT_EQ(grid.scene(), kLevelSceneName) << "nothing opens before the gate is passed";
    ASSERT_TRUE(static_cast<bool>(grid.state().parentLockCallback));
    grid.state().parentLockCallback();
    grid.waitMs(200);
    EXPECT_EQ(grid.scene(), "settingScene");
}

TEST(LevelScene, WithoutTheSettingsButtonOnlyTheBackArrowIsThere) {
    test::GridRun grid;
    grid.start({}, false);
    // Has to be set between the start and the entry, because the scene decides on its buttons
    // while it is being built.
    grid.state().showSettingsButton = false;
    grid.goToLevelScene();
    EXPECT_EQ(button(grid, "settingsButton"), nullptr);
    ASSERT_NE(button(grid, "backArrow"), nullptr);
    EXPECT_TRUE(button(grid, "backArrow")->enabled);
}

/// The ad manager's panel calls, recorded with the virtual time they came at.
class FakeAds : public LevelSceneAds {
public:
    explicit FakeAds(test::GridRun& grid) : grid_(grid) {}
    std::optional<nlohmann::json> getConfigForAdType(AdType adType) override {
        if (adType == AdType::PanelView && panelConfigured) return nlohmann::json{{"enabled", panelEnabled}};
        return std::nullopt;
    }
    std::optional<nlohmann::json> getPromotionConfig(AdPromotion promotion) override {
        if (promotion == AdPromotion::LevelScene) return nlohmann::json{{"enabled", true}, {"appId", "other"}};
        return std::nullopt;
    }
    bool areAdsEnabled() override { return adsEnabled; }
    bool showLevelScenePanel(bool show) override {
        (show ? shows : hides).push_back(grid_.engine().clock().nowMs());
        return show && panelLoads;
    }

    bool adsEnabled = true;
    bool panelConfigured = true;
    bool panelEnabled = true;
    bool panelLoads = false;
    std::vector<double> shows, hides;

private:
    test::GridRun& grid_;
};

// The first attempt comes one second after entry and the others follow six seconds apart: 1000,
// 7000, 13000, 19000. A fifth would be due at 25000, well inside the 30 seconds waited, so a count
// of four proves that the scene has given up.
TEST(LevelScenePanel, APanelThatDoesNotLoadIsTriedFourTimesThenLeft) {
    test::GridRun grid;
    FakeAds ads(grid);
    grid.start({.adManager = &ads, .promoTile = test::boxTile()}, false);
    grid.goToLevelScene();
    double entered = grid.engine().clock().nowMs();
    grid.waitMs(30'000);
    ASSERT_EQ(ads.shows.size(), 4u);
    const double expected[] = {1000, 7000, 13000, 19000};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(ads.shows[i] - entered, expected[i], 40) << "attempt " << i + 1;
}

TEST(LevelScenePanel, ScrollingTheTileIntoViewHidesThePanelAndOutAgainSchedulesIt) {
    test::GridRun grid;
    FakeAds ads(grid);
    ads.panelLoads = true;
    grid.start({.adManager = &ads, .promoTile = test::boxTile()}, false);
    grid.goToLevelScene();
    grid.waitMs(1100);
    ASSERT_EQ(ads.shows.size(), 1u) << "shown at the first attempt";

    // Drags that start on an item reach the strip within six units of their start.
    grid.drag({500, 30}, {300, 30});  // the tile (610..790) now shows at about 410..590
    // A few frames let the strip come to rest, which is when the tile's visibility is checked.
    grid.frame(3);
    EXPECT_EQ(ads.hides.size(), 1u);
    grid.drag({500, 30}, {100, 30});  // about 10..190, still on screen
    grid.frame(3);
    // Each rest with the tile on screen sends a hide request, even though the panel is already
    // hidden.
    EXPECT_EQ(ads.hides.size(), 2u);
    grid.drag({500, 30}, {250, 30});  // about -240..-60: wholly off screen
    grid.frame(3);
    EXPECT_EQ(ads.shows.size(), 1u) << "not before a second";
    grid.waitMs(1000);
    EXPECT_EQ(ads.shows.size(), 2u);
}

// Rest after the small drag runs a second check while the attempt from entry is still waiting. A
// second timer would add another show within the 1500 ms, and a restarted one would move the first
// past 1000 ms; the count and the time rule out both.
TEST(LevelScenePanel, ACheckThatFindsAnAttemptPendingSchedulesNoOther) {
    test::GridRun grid;
    FakeAds ads(grid);
    grid.start({.adManager = &ads, .promoTile = test::boxTile()}, false);
    grid.goToLevelScene();
    double entered = grid.engine().clock().nowMs();
    grid.drag({300, 30}, {290, 30}, 3);  // a small drag: the tile stays off screen, rest checks again
    grid.waitMs(1500);
    ASSERT_EQ(ads.shows.size(), 1u) << "one attempt, from the first check";
    EXPECT_NEAR(ads.shows[0] - entered, 1000, 40);
}

// Each variant switches off exactly one of the three conditions: 0 the ads as a whole, 1 the
// panel's configuration, 2 its enabled flag. Three seconds is long enough for the attempt that
// would come after one.
TEST(LevelScenePanel, NoPanelIsAskedForWhenAdsOrItsConfigurationAreOff) {
    for (int variant = 0; variant < 3; ++variant) {
        test::GridRun grid;
        FakeAds ads(grid);
        ads.adsEnabled = variant != 0;
        ads.panelConfigured = variant != 1;
        ads.panelEnabled = variant != 2;
        grid.start({.adManager = &ads, .promoTile = test::boxTile()}, false);
        grid.goToLevelScene();
        grid.waitMs(3000);
        EXPECT_TRUE(ads.shows.empty()) << "variant " << variant;
    }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

struct SavedListCase {
    std::string name;
    nlohmann::json levels;  ///< the `levels` of data.json
    std::vector<int> shown;
};

class SavedPictureList : public ::testing::TestWithParam<SavedListCase> {};

// The document is written before start(), so the scene is built from it. The tap then checks that
// the picture can still be chosen by its id, which in the first row is one that was listed twice.
TEST_P(SavedPictureList, TheGridShowsEachValidPictureOnce) {
    test::GridRun grid;
    grid.writeDocument("data.json", nlohmann::json{{"levels", GetParam().levels}}.dump());
    grid.start();
    std::vector<int> shown;
    for (const engine::ObjectRef& ref : grid.state().items) shown.push_back(ref.as<PictureItem>()->id);
    // Sorted because the test is about which pictures appear and not about their order in the
    // strip; the expected lists are ascending.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, GetParam().shown);
    grid.tap(grid.centreOf(shown.front()));
    EXPECT_EQ(grid.state().levelId, shown.front());
    grid.goToLevelScene();
}

std::vector<int> allEighteen() {
    // Round brackets make eighteen elements for iota to fill with 1 to 18; braces would make a
    // single element with the value 18.
    std::vector<int> ids(18);
    std::iota(ids.begin(), ids.end(), 1);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, SavedPictureList,
    ::testing::Values(
        SavedListCase{"repeatedIds",
                      nlohmann::json::parse(R"([{"id": 1, "nocolor": "1_08"}, {"id": 2, "nocolor": "2_14"},
                                                {"id": 2, "nocolor": "2_14"}, {"id": 3, "nocolor": "3_04"},
                                                {"id": 1, "nocolor": "1_08"}])"),
                      {1, 2, 3}},
        // One entry without an id makes the saved list unusable: the catalogue stands.
        SavedListCase{"anEntryWithoutId",
                      nlohmann::json::parse(R"([{"id": 1, "nocolor": "1_08"}, {"nocolor": "2_14"}])"), allEighteen()}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace app
