// The picture grid: row assignment, slot geometry with and without a promo tile,
// the tile's visibility, rest after a drag, the scroll preview, the jump to the
// current picture, frames across rebuilds and the picture list from a user's file.

#include "app/widgets/page_view.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/app/widgets/grid_run.h"

namespace app {
namespace {

struct RowsCase {
    std::string name;
    std::size_t count;
    int iconsPerPage;
    std::vector<std::size_t> top;  ///< picture numbers from 1
    std::vector<std::size_t> bottom;
};

class AssignRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(AssignRows, EachBlockOfSixReadsThreeOverThreeAndEveryPictureAppearsOnce) {
    const RowsCase& c = GetParam();
    GridRows rows = assignRows(c.count, c.iconsPerPage);
    // assignRows returns positions from 0, while the cases list picture numbers from 1.
    auto numbers = [](const std::vector<std::size_t>& positions) {
        std::vector<std::size_t> out;
        for (std::size_t p : positions) out.push_back(p + 1);
        return out;
    };
    EXPECT_EQ(numbers(rows.top), c.top);
    EXPECT_EQ(numbers(rows.bottom), c.bottom);
    // Both rows joined and sorted must give 0 to count - 1 exactly, which catches a picture that
    // was lost or placed twice.
    std::vector<std::size_t> all = rows.top;
    all.insert(all.end(), rows.bottom.begin(), rows.bottom.end());
    std::sort(all.begin(), all.end());
    std::vector<std::size_t> expected(c.count);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(all, expected);
}

// A block that is not full is split in half, with the odd picture on top: the last three of nine
// become 7, 8 over 9, and five become 1, 2, 3 over 4, 5. An icon count of 0 still gives a valid
// split.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, AssignRows,
    ::testing::Values(
        RowsCase{"theCatalogue", 18, 8, {1, 2, 3, 7, 8, 9, 13, 14, 15}, {4, 5, 6, 10, 11, 12, 16, 17, 18}},
        // Three blocks by the icon count would hold 18: the two over go into a fourth.
        RowsCase{"moreThanTheBlocksHold", 20, 8, {1, 2, 3, 7, 8, 9, 13, 14, 15, 19}, {4, 5, 6, 10, 11, 12, 16, 17, 18, 20}},
        RowsCase{"aShortLastBlock", 9, 8, {1, 2, 3, 7, 8}, {4, 5, 6, 9}},
        RowsCase{"oneShortBlock", 5, 8, {1, 2, 3}, {4, 5}},
        RowsCase{"onePicture", 1, 8, {1}, {}},
        RowsCase{"noIconCount", 4, 0, {1, 2}, {3, 4}},
        RowsCase{"nothing", 0, 8, {}, {}}),
    [](const auto& testCase) { return testCase.param.name; });

class PageViewTest : public ::testing::Test {
protected:
    test::GridRun grid;

    // Dereferences the pointer, so it may be used only after build() or after the test has made
    // the view itself.
    PageView& pageView() { return *pageView_; }
    /// A grid of its own on the level scene's group, as the scene builds it.
    void build(PageViewDef def) {
        // A view that already exists is kept. Tests use this to set the tile maker or the
        // scrollStopped hook before create() runs.
        if (!pageView_) pageView_ = std::make_unique<PageView>(grid.run.app());
        // Overwrites whatever the caller passed, so a grid without frames cannot be made through
        // build(); the plain icon test calls create() itself.
        def.levelFrameConfig = grid.run.app().gameConfig().levelFrameConfig;
        // An empty list means the whole catalogue of 18 pictures from the app state.
        if (def.levels.empty()) def.levels = grid.state().levels;
        host_ = &grid.engine().stage().root().add<engine::Group>();
        pageView_->create(*host_, std::move(def));
    }
    // The grid is taken down before the group that holds it, and a frame passes before the next
    // one is built. The view object stays the same, and the new grid always shows the full
    // catalogue.
    void rebuild() {
        pageView_->remove();
        host_->removeSelf();
        grid.frame();
        build({});
    }
    // This x is in the strip's content and does not change when the strip scrolls. The picture
    // must be in the grid, as the item is not checked for null.
    float slotX(int id) { return pageView_->item(id)->x; }

    engine::Group* host_ = nullptr;
    std::unique_ptr<PageView> pageView_;
};

TEST_F(PageViewTest, SlotsFollowEachOtherAtTheIconPitchWithBothRowsAroundTheMiddle) {
    grid.start({}, false);
    build({});
    const std::vector<int> top{1, 2, 3, 7, 8, 9, 13, 14, 15};
    const std::vector<int> bottom{4, 5, 6, 10, 11, 12, 16, 17, 18};
    for (std::size_t i = 0; i < top.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i + 1));
        // The pitch is 140 from a first slot at 50, so picture 7 in the fourth slot sits at 50 + 3
        // * 140 = 470. The same x holds for both rows; only y differs, 10 above and 10 below the
        // middle at 160.
        EXPECT_FLOAT_EQ(slotX(top[i]), 50 + 140.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(slotX(bottom[i]), 50 + 140.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(pageView().item(top[i])->y, 150);
        EXPECT_FLOAT_EQ(pageView().item(bottom[i])->y, 170);
    }
    EXPECT_EQ(grid.state().items.size(), 18u);
    EXPECT_TRUE(pageView().canShowPanelAd()) << "no tile, nothing to keep clear";
}

TEST_F(PageViewTest, APromoTileSitsBetweenTheFourthAndFifthSlotsOfBothRows) {
    grid.start({}, false);
    // Made here and not in build(), because the tile maker has to be in place before create() asks
    // for a tile.
    pageView_ = std::make_unique<PageView>(grid.run.app());
    pageView_->setPromoTileMaker(test::boxTile());
    build({.levelSceneAdConfig = {{"enabled", true}, {"appId", "x"}}});
    engine::DisplayObject* tile = pageView().promoTile();
    ASSERT_NE(tile, nullptr);
    engine::Rect box = tile->contentBounds();
    // Without a tile the fifth slot would start at 50 + 4 * 140 = 610. The tile takes that place,
    // ends 180 further on at 790, and the next slot follows after a gap of 20 at 810, so each
    // later slot moves by 200.
    EXPECT_FLOAT_EQ(box.x0, 610);
    EXPECT_FLOAT_EQ(box.x1, 790);
    EXPECT_FLOAT_EQ((box.y0 + box.y1) / 2, 160);
    EXPECT_FLOAT_EQ(slotX(7), 470) << "fourth top slot stays";
    EXPECT_FLOAT_EQ(slotX(8), 810) << "fifth top slot moves past the tile";
    EXPECT_FLOAT_EQ(slotX(11), 810) << "fifth bottom slot too";
    EXPECT_FLOAT_EQ(slotX(15), 810 + 4 * 140);
}

TEST_F(PageViewTest, ADisabledTileOrNoTileLeavesNoGap) {
    grid.start({}, false);
    pageView_ = std::make_unique<PageView>(grid.run.app());
    // The configuration asks for a tile but the maker returns none. The slots must follow what was
    // made, not what was enabled.
    pageView_->setPromoTileMaker([](const nlohmann::json&, engine::ScrollView&) { return nullptr; });
    build({.levelSceneAdConfig = {{"enabled", true}}});
    EXPECT_EQ(pageView().promoTile(), nullptr);
    EXPECT_FLOAT_EQ(slotX(8), 610);
    // This maker does deliver a tile, so now only the enabled flag can keep it away.
    pageView_->setPromoTileMaker(test::boxTile());
    pageView_->remove();
    build({.levelSceneAdConfig = {{"enabled", false}}});
    EXPECT_EQ(pageView().promoTile(), nullptr);
    EXPECT_FLOAT_EQ(slotX(8), 610);
}

struct TileCase {
    std::string name;
    float contentX;
    bool panelAllowed;
};

// PageViewTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class TileVisibility : public PageViewTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileVisibility, ThePanelWaitsWhileAnyPartOfTheTileShows) {
    grid.start({}, false);
    pageView_ = std::make_unique<PageView>(grid.run.app());
    pageView_->setPromoTileMaker(test::boxTile());
    build({.levelSceneAdConfig = {{"enabled", true}}});
    // An edge shows at its content x plus this offset. At -43 the tile's left edge is at 567, one
    // unit inside the screen; at -789 its right edge is at 1, and at -791 it is at -1 and gone.
    pageView().setContentPosition(GetParam().contentX, 0);
    EXPECT_EQ(pageView().canShowPanelAd(), GetParam().panelAllowed);
}

// The screen is 568 wide; the tile spans 610..790 of the content.
INSTANTIATE_TEST_SUITE_P(Offsets, TileVisibility,
                         ::testing::Values(TileCase{"rightOfTheScreen", 0, true},
                                           TileCase{"leftEdgeJustIn", -43, false},
                                           TileCase{"halfOnScreen", -132, false},
                                           TileCase{"rightEdgeJustIn", -789, false},
                                           TileCase{"leftOfTheScreen", -791, true}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST_F(PageViewTest, RestAfterADragIsReportedOnceAndOnlyWithATile) {
    grid.start({}, false);
    int stops = 0;
    pageView_ = std::make_unique<PageView>(grid.run.app());
    pageView().scrollStopped = [&] { ++stops; };
    build({});
    grid.drag({300, 30}, {200, 30});
    grid.frame(120);
    EXPECT_EQ(stops, 0) << "no tile: rest is never reported";

    // The hook outlives remove(), so the second grid reports to the same counter, which still
    // stands at 0.
    pageView().remove();
    pageView_->setPromoTileMaker(test::boxTile());
    build({.levelSceneAdConfig = {{"enabled", true}}});
    // A fling: fast moves and a lift without rest, so the strip glides on.
    grid.engine().injectTouch(engine::TouchPhase::Began, {400, 30});
    // The finger goes 30 units a frame from 400 to 250, and the lift follows the last move with no
    // frame between. GridRun::drag would rest for ten frames first and leave no momentum.
    for (int i = 1; i <= 5; ++i) {
        grid.frame();
        grid.engine().injectTouch(engine::TouchPhase::Moved, {400.0f - 30 * i, 30});
    }
    grid.engine().injectTouch(engine::TouchPhase::Ended, {250, 30});
    grid.frame(2);
    EXPECT_EQ(stops, 0) << "still gliding";
    // Long enough for the glide to run out; the 60 frames after the check would show a second
    // report for the same rest.
    grid.frame(600);
    EXPECT_EQ(stops, 1);
    float restX = pageView().getContentPosition().x;
    EXPECT_LT(restX, -150) << "the glide carried the strip past the drag";
    grid.frame(60);
    EXPECT_EQ(stops, 1) << "once per rest";
}

TEST_F(PageViewTest, ThePreviewGlidesFromAFifthInBackToTheStartWithItemsFrozenMeanwhile) {
    grid.start({}, false);
    std::vector<int> chosen;
    build({.callback = [&](PictureItem& item) { chosen.push_back(item.id); }});
    auto* strip = pageView().strip();
    ASSERT_NE(strip, nullptr);
    pageView().prepareForPreview();
    EXPECT_FLOAT_EQ(pageView().getContentPosition().x, -0.2f * strip->contentWidth());
    bool done = false;
    pageView().runPreview([&] { done = true; });
    // The touches fall inside the glide. The tap takes 2 frames and the drag 21, so the preview
    // has to last longer than 300 ms plus 23 frames and be over within 800 ms more.
    grid.waitMs(300);
    grid.tap({120, 90});
    grid.drag({300, 30}, {100, 30});
    EXPECT_TRUE(chosen.empty()) << "taps during the preview select nothing";
    EXPECT_FALSE(done);
    grid.waitMs(800);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(pageView().getContentPosition().x, 0) << "a drag did not stop the glide";
    // The same kind of tap works again once the glide is over. Finding only picture 1 also shows
    // that the earlier touches were dropped and not kept for later.
    grid.tap(grid.centreOf(1));
    EXPECT_EQ(chosen, std::vector<int>{1});
}

struct JumpCase {
    std::string name;
    std::optional<int> levelId;
    float contentX;
};

class JumpToPicture : public PageViewTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpToPicture, TheStripOpensAtTheChosenPictureButNotPastTheThirdLastItem) {
    grid.start({}, false);
    build({});
    // No jump in the cases ends at -33, so an offset still at -33 proves that an unknown or unset
    // picture leaves the strip alone.
    pageView().setContentPosition(-33, 0);
    grid.state().levelId = GetParam().levelId;
    pageView().scrollToLevel();
    // The offset is 20 less the item's x, which leaves the picture 20 units in from the left edge.
    // Picture 9 is sixth in the top row at 50 + 5 * 140 = 750, giving -730; picture 15 at 1170 is
    // held back to -870.
    EXPECT_FLOAT_EQ(pageView().getContentPosition().x, GetParam().contentX);
}

// Build order ends 11, 12, 16, 17, 18: the third-last item is 16, at x 890.
INSTANTIATE_TEST_SUITE_P(Pictures, JumpToPicture,
                         ::testing::Values(JumpCase{"first", 1, -50 + 20}, JumpCase{"ninth", 9, -750 + 20},
                                           JumpCase{"thirdLast", 16, -890 + 20}, JumpCase{"last", 18, -890 + 20},
                                           JumpCase{"topRowEnd", 15, -890 + 20}, JumpCase{"unknown", 42, -33},
                                           JumpCase{"none", std::nullopt, -33}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST_F(PageViewTest, RebuildingGivesEveryPictureTheSameFrame) {
    grid.start({}, false);
    build({});
    std::map<int, std::string> first;
    for (int id = 1; id <= 18; ++id) first[id] = pageView().item(id)->frame->name;
    // Frames are dealt in build order, the whole top row before the bottom one, so picture 7
    // follows 1, 2 and 3.
    EXPECT_EQ(first[1], "frame1");
    EXPECT_EQ(first[7], "frame4") << "the fourth item built";
    // The turn goes on from one grid to the next, so equal frames each round also show that 18
    // items bring it back to where it began.
    for (int round = 0; round < 3; ++round) {
        rebuild();
        for (int id = 1; id <= 18; ++id) EXPECT_EQ(pageView().item(id)->frame->name, first[id]) << "picture " << id;
    }
    // The turn belongs to the module, not to one grid: after a grid of four the next begins at the fifth frame.
    pageView().remove();
    // These four take frames 1 to 4; rebuild() then puts up the full catalogue, whose first item
    // gets the next in turn.
    build({.levels = {{1, "1_08"}, {2, "2_14"}, {3, "3_04"}, {4, "4_06"}}});
    rebuild();
    EXPECT_EQ(pageView().item(1)->frame->name, "frame5");
}

TEST_F(PageViewTest, AListWithRepeatedOrBadIdsShowsEachValidPictureOnce) {
    grid.start({}, false);
    // Ids below 1 are dropped and a repeated id counts once, so seven entries leave three
    // pictures.
    std::vector<CatalogueEntry> levels{{1, "1_08"}, {2, "2_14"}, {2, "2_14"}, {0, "x"}, {-4, "y"}, {3, "3_04"}, {1, "1_08"}};
    build({.levels = levels});
    std::vector<int> shown;
    for (const engine::ObjectRef& ref : pageView().items()) shown.push_back(ref.as<PictureItem>()->id);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
}

TEST_F(PageViewTest, WithoutAFrameConfigurationItemsArePlainIconsWithTheThumbnailBeside) {
    grid.start({}, false);
    pageView_ = std::make_unique<PageView>(grid.run.app());
    host_ = &grid.engine().stage().root().add<engine::Group>();
    pageView_->create(*host_, {.levels = grid.state().levels});
    PictureItem* item = pageView().item(7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->frame, nullptr);
    ASSERT_NE(item->icon, nullptr);
    EXPECT_FLOAT_EQ(item->icon->width(), 120);
    ASSERT_NE(item->overlay, nullptr);
    // In this layout the thumbnail is not a child of the item, so it does not inherit the item's
    // place or tilt. Position and rotation have to be set on it separately, which the checks below
    // cover.
    EXPECT_EQ(item->overlay->parent(), &pageView().strip()->content()) << "beside the item, in the strip";
    engine::Rect fitted = item->overlay->localBounds();
    EXPECT_FLOAT_EQ(std::max(fitted.width(), fitted.height()), 90) << "the slot less a border of 30";
    // Picture 7 is in the fourth slot at 470, and 60 is half the icon's width of 120. The same
    // half is taken off y, which puts the centre at 90.
    EXPECT_FLOAT_EQ(item->overlay->x, 470 + 60) << "centred on the slot";
    EXPECT_FLOAT_EQ(item->overlay->y, 150 - 60);
    EXPECT_FLOAT_EQ(item->overlay->rotation, item->rotation);
}

TEST_F(PageViewTest, RemoveTakesTheStripAndItemsButLeavesTheHooks) {
    grid.start({}, false);
    bool hook = false;
    pageView_ = std::make_unique<PageView>(grid.run.app());
    pageView().scrollStopped = [&] { hook = true; };
    build({});
    pageView().remove();
    EXPECT_EQ(pageView().strip(), nullptr);
    EXPECT_TRUE(pageView().items().empty());
    // Building also lists the items in the app state, so removal has to clear that list along with
    // the view's own.
    EXPECT_TRUE(grid.state().items.empty());
    EXPECT_EQ(pageView().getContentPosition().x, 0);
    pageView().setContentPosition(-10, 0);  // no grid: nothing to move, nothing breaks
    pageView().scrollToLevel();
    EXPECT_TRUE(static_cast<bool>(pageView().scrollStopped));
    (void)hook;
}

}  // namespace
}  // namespace app
