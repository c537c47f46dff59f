/*
 * Checks that packRects finds a position for each rectangle in a sheet, or reports that it cannot.
 * The positions are not compared with fixed values: validPacking tests the rules a packing must
 * keep, so a different but correct arrangement still passes.
 */
#include "tools/modelc/pack.h"

#include <gtest/gtest.h>

namespace modelc {
namespace {

::testing::AssertionResult validPacking(const std::vector<cv::Size>& sizes, const std::vector<cv::Point>& at,
                                        cv::Size sheet, int padding) {
    if (at.size() != sizes.size()) return ::testing::AssertionFailure() << "positions missing";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const cv::Rect r{at[i], sizes[i]};
        // The intersection with the sheet equals the rectangle only if it lies wholly inside. The
        // padding is left out here, so rectangles may touch the sheet's edge.
        if ((r & cv::Rect({0, 0}, sheet)) != r) return ::testing::AssertionFailure() << "rect " << i << " leaves the sheet";
        // Grown by the padding to the right and below, no two rectangles meet.
        const cv::Rect grown{r.x, r.y, r.width + padding, r.height + padding};
        for (std::size_t j = 0; j < i; ++j) {
            // With padding 2 a 20 px wide rectangle at x = 0 grows to 22. A neighbour at x = 22
            // passes, one at x = 21 meets it.
            const cv::Rect other{at[j].x, at[j].y, sizes[j].width + padding, sizes[j].height + padding};
            if (!(grown & other).empty()) {
                return ::testing::AssertionFailure() << "rects " << j << " and " << i << " are closer than " << padding;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(PackRects, PacksWithoutOverlapAndKeepsPaddingBetweenNeighbours) {
    std::vector<cv::Size> sizes;
    // Gives mixed but repeatable sizes, 20 to 109 wide and 15 to 84 high.
    for (int i = 0; i < 40; ++i) sizes.push_back({20 + (i * 37) % 90, 15 + (i * 53) % 70});
    const cv::Size sheet{512, 512};
    for (int padding : {0, 1, 2}) {
        const auto at = packRects(sizes, sheet, padding);
        ASSERT_TRUE(at) << "padding " << padding;
        EXPECT_TRUE(validPacking(sizes, *at, sheet, padding)) << "padding " << padding;
    }
}

TEST(PackRects, ExactFitsUseTheSheetEdgesButPaddingBetweenRects) {
    const std::vector<cv::Size> quarters(4, {50, 50});
    EXPECT_TRUE(packRects(quarters, {100, 100}, 0));
    // Two 50 px squares and the 1 px between them need 101, so a 100 px sheet is one short.
    EXPECT_FALSE(packRects(quarters, {100, 100}, 1));
    EXPECT_TRUE(packRects(quarters, {101, 101}, 1));
    // A lone rectangle has no neighbour to keep away from, so it may fill the sheet whatever the
    // padding.
    EXPECT_TRUE(packRects({{100, 100}}, {100, 100}, 2));
}

TEST(PackRects, TightSheetBesideAFullCanvasFrame) {
    // A 658x530 canvas in a 1434x532 sheet leaves a 774-px strip for the region frames;
    // these fill it in two rows with 2 px between frames.
    std::vector<cv::Size> sizes{{238, 268}, {420, 260}, {300, 268}, {658, 530}, {350, 260}, {230, 268}};
    // One solution has rows of 238 + 300 + 230 and 420 + 350, both 772 px wide with their gaps,
    // and 268 + 2 + 260 = 530 px high.
    const auto at = packRects(sizes, {1434, 532}, 2);
    ASSERT_TRUE(at);
    EXPECT_TRUE(validPacking(sizes, *at, {1434, 532}, 2));
}

TEST(PackRects, ReportsWhenNothingFits) {
    EXPECT_FALSE(packRects({{101, 10}}, {100, 100}, 0));
    // The areas would fit, 7200 of 10000, but side by side or stacked the two need 120 px.
    EXPECT_FALSE(packRects({{60, 60}, {60, 60}}, {100, 100}, 0));
}

} // namespace
} // namespace modelc
