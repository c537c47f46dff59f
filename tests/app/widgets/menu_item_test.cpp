// Grid items under a finger (a tap chooses, a wander hands the touch to the strip)
// and the thumbnail an item shows: the saved one, the blank one, or none.

#include "app/widgets/menu_item.h"

#include <gtest/gtest.h>

#include "app/widgets/custom_menu_item.h"
#include "engine/display/texture.h"
#include "tests/app/widgets/grid_run.h"

namespace app {
namespace {

struct FingerCase {
    std::string name;
    engine::Vec2 travel;  ///< from the item's middle, then lifted there
    bool chooses;
};

class FingerOnAnItem : public ::testing::TestWithParam<FingerCase> {};

TEST_P(FingerOnAnItem, OnlyAFingerThatStaysNearItsStartChoosesAndAWanderingOneDragsTheStrip) {
    test::GridRun grid;
    grid.start();
    const FingerCase& c = GetParam();
    engine::Vec2 from = grid.centreOf(2);
    // Taken before the drag, because the bounds follow the strip: a scroll shows as a change in
    // the item's x.
    float stripBefore = grid.itemX(2);
    grid.drag(from, from + c.travel);
    EXPECT_EQ(grid.state().levelId.has_value(), c.chooses);
    if (c.chooses) {
        EXPECT_EQ(grid.state().levelId, 2);
        // The choice is already in the state after the drag's last frame; the scene is checked one
        // frame later.
        grid.frame();
        EXPECT_EQ(grid.scene(), kGameSceneName) << "the chosen picture opens for colouring";
        // Home again: a run should not end with the board open (its teardown then
        // outlives the engine's listeners).
        grid.goToLevelScene();
        return;
    }
    EXPECT_EQ(grid.scene(), kLevelSceneName);
    // A purely vertical wander also ends the choice but gives a sideways strip nothing to follow,
    // so the position is compared only where the finger moved in x.
    if (c.travel.x != 0) {
        EXPECT_LT(grid.itemX(2), stripBefore) << "the strip followed the finger once it took over";
    }
    ASSERT_NE(grid.item(2), nullptr);
    EXPECT_FLOAT_EQ(grid.item(2)->xScale, 1) << "the item is back to full size";
}

// The cases pin a limit for each axis. Sideways, 5 units still choose and 6 do not; up or down, 50
// still choose and 51 do not.
INSTANTIATE_TEST_SUITE_P(Travels, FingerOnAnItem,
                         ::testing::Values(FingerCase{"stays", {0, 0}, true},
                                           FingerCase{"fiveSideways", {-5, 0}, true},
                                           FingerCase{"sixSideways", {-6, 0}, false},
                                           FingerCase{"farSideways", {-120, 0}, false},
                                           FingerCase{"fortyDown", {0, 40}, true},
                                           FingerCase{"fiftyUp", {0, -50}, true},
                                           FingerCase{"fiftyOneDown", {0, 51}, false}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(PictureItemTouch, APressShrinksTheItemAndATouchThatBeganElsewhereChoosesNothing) {
    test::GridRun grid;
    grid.start();
    engine::Vec2 at = grid.centreOf(4);
    grid.engine().injectTouch(engine::TouchPhase::Began, at);
    grid.frame();
    EXPECT_FLOAT_EQ(grid.item(4)->xScale, 0.98f);
    grid.engine().injectTouch(engine::TouchPhase::Cancelled, at);
    grid.frame();
    EXPECT_FLOAT_EQ(grid.item(4)->xScale, 1);
    EXPECT_FALSE(grid.state().levelId.has_value()) << "a cancelled touch chooses nothing";
    // A lift over an item whose touch went down on the bare strip.
    grid.engine().injectTouch(engine::TouchPhase::Began, {20, 160});
    grid.frame();
    // Item 4 gets the end of a touch whose beginning it never saw, so there is no press of its own
    // to complete.
    grid.engine().injectTouch(engine::TouchPhase::Ended, at);
    grid.frame();
    EXPECT_FALSE(grid.state().levelId.has_value());
}

// Tests that need a file in the documents folder start without the level scene, write the file and
// only then enter, because the items pick their thumbnails while the scene builds them.
class Thumbnails : public ::testing::Test {
protected:
    /// The thumbnail's size on screen, unrotated.
    engine::Vec2 thumbnailSize(int id) {
        // Local bounds times the scale leave out the tilt, which would widen bounds measured on
        // screen. {0, 0} means no item or no overlay, so a size check fails without touching a
        // null pointer.
        PictureItem* item = grid.item(id);
        if (!item || !item->overlay) return {0, 0};
        engine::Rect b = item->overlay->localBounds();
        return {b.width() * item->overlay->xScale, b.height() * item->overlay->yScale};
    }
    test::GridRun grid;
};

TEST_F(Thumbnails, ASavedThumbnailReplacesTheBlankOneFittedIntoItsBox) {
    grid.start({}, false);
    grid.saveThumbnail(7, 200, 40);
    // Capture begins just before the scene is entered, so the log holds what building the items
    // printed and nothing from the app's start.
    testing::internal::CaptureStdout();
    grid.goToLevelScene();
    std::string log = testing::internal::GetCapturedStdout();
    engine::Vec2 saved = thumbnailSize(7);
    // The longer side sets the scale for both: 50 / 200 = 0.25, which shows the 200 × 40 picture
    // as 50 × 10.
    EXPECT_FLOAT_EQ(saved.x, 50);
    EXPECT_FLOAT_EQ(saved.y, 10);
    // The blank one of picture 8 fits by its longer side and keeps its shape.
    engine::Vec2 blank = thumbnailSize(8);
    const engine::Texture& texture = *grid.item(8)->overlay->texture();
    EXPECT_FLOAT_EQ(std::max(blank.x, blank.y), 50);
    EXPECT_NEAR(blank.x / blank.y, texture.contentWidth() / texture.contentHeight(), 1e-4);
    EXPECT_EQ(log.find("/WARN:"), std::string::npos) << log;
    EXPECT_EQ(grid.item(7)->overlay->name, "savedThumbnail") << "state dumps tell the two apart";
    EXPECT_EQ(grid.item(8)->overlay->name, "thumbnail");

    PictureItem* item = grid.item(7);
    ASSERT_NE(item->frame, nullptr);
    // Later children are drawn over earlier ones, so the order must be white background, picture,
    // frame.
    EXPECT_LT(item->indexOf(*item->whitebg), item->indexOf(*item->overlay));
    EXPECT_LT(item->indexOf(*item->overlay), item->indexOf(*item->frame)) << "the frame lies over the picture";
}

TEST_F(Thumbnails, ASavedThumbnailThatIsNoPictureFallsBackToTheBlankOneWithOneWarning) {
    grid.start({}, false);
    // The text starts with a PNG signature but has no image behind it. The file exists, so the
    // fallback has to come from the failed load and not from a missing file.
    grid.writeDocument("level_5.png", "\x89PNG\r\n\x1a\n this is not the rest of a PNG");
    testing::internal::CaptureStdout();
    grid.goToLevelScene();
    std::string log = testing::internal::GetCapturedStdout();
    const engine::Texture& blank = *grid.item(5)->overlay->texture();
    EXPECT_EQ(blank.pixelWidth(), 225) << "the blank thumbnail of picture 5";
    std::size_t warnings = 0;
    // Each search goes on one character past the last hit and stops at npos. Only warnings with
    // the [Game] tag are counted.
    for (std::size_t at = log.find("/WARN:  [Game]"); at != std::string::npos;
         at = log.find("/WARN:  [Game]", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 1u) << log;
    EXPECT_NE(log.find("level_5.png"), std::string::npos);
}

TEST_F(Thumbnails, EveryItemIsTiltedByAWholeNumberOfDegreesWithinFive) {
    grid.start();
    // A set keeps each tilt once, so its size is the number of different tilts. Whole degrees from
    // -5 to 5 give eleven values; if they are equally likely, 18 items hardly ever share one.
    std::set<int> tilts;
    for (int id = 1; id <= 18; ++id) {
        PictureItem* item = grid.item(id);
        ASSERT_NE(item, nullptr);
        EXPECT_GE(item->tilt, -5);
        EXPECT_LE(item->tilt, 5);
        EXPECT_FLOAT_EQ(item->rotation, static_cast<float>(item->tilt));
        tilts.insert(item->tilt);
    }
    EXPECT_GT(tilts.size(), 1u) << "tilts are drawn, not fixed";
}

struct ExistCase {
    std::string name;
    std::string file;
    bool exists;
};

class DoesFileExist : public ::testing::TestWithParam<ExistCase> {};

TEST_P(DoesFileExist, OnlyAReadableFileInsideTheFolderCounts) {
    test::GridRun grid;
    grid.start({}, false);
    grid.writeDocument("level_3.png", "x");
    std::filesystem::create_directories(grid.run.dir() / "docs" / "folder.png");
    EXPECT_EQ(CustomMenuItem::doesFileExist(grid.engine().files(), GetParam().file, engine::Folder::Documents),
              GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(Names, DoesFileExist,
                         ::testing::Values(ExistCase{"present", "level_3.png", true},
                                           ExistCase{"missing", "level_4.png", false},
                                           ExistCase{"empty", "", false},
                                           ExistCase{"aFolder", "folder.png", false},
                                           ExistCase{"outsideTheFolder", "../docs/level_3.png", false}),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace app
