/*
 * Loads drawings from bitmaps and SVG, samples single pixels of the resulting ink, and passes some
 * of them on to segment to count the regions the lines enclose. Pixels are addressed row first, so
 * at(45, 30) is y 45, x 30. Paper must be exactly 0, while lines need only reach 200, which leaves
 * room for antialiasing. Where a drawing has detail lines, a second map, walls, holds the lines
 * that separate regions, and ink still shows them all.
 */
#include "tools/modelc/lineart.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/error.h"
#include "tools/modelc/segment.h"

namespace modelc {
namespace {

using ::testing::HasSubstr;

const std::string kTwoRooms = std::string(TEST_FIXTURES_DIR) + "/modelc/two_rooms.png";

TEST(LineArt, BitmapOnTintedPaperHasNoInkOnThePaper) {
    // Dark grey antialiased lines on cream paper.
    const LineArt art = loadLineArt(kTwoRooms, {120, 90}, "picture 3");
    // One sample lies inside a room and one near the page corner, so the paper's tint must vanish
    // on both sides of the outline.
    EXPECT_EQ(art.ink.at<uint8_t>(45, 30), 0);
    EXPECT_EQ(art.ink.at<uint8_t>(2, 2), 0);
    EXPECT_GE(art.ink.at<uint8_t>(45, 10), 200);
    const Segmentation s = segment(art, testing::sidecar({120, 90}, 3), "picture 3");
    EXPECT_EQ(s.regions.size(), 2u);
}

TEST(LineArt, SvgIsRenderedAtTheCanvasSize) {
    const LineArt art = testing::drawing("<rect x='10' y='10' width='80' height='40'/>", {100, 60}, 2);
    // Must hold before the samples below, which would otherwise read outside the image.
    ASSERT_EQ(art.ink.size(), cv::Size(100, 60));
    EXPECT_EQ(art.ink.at<uint8_t>(30, 50), 0);
    // The 2 px stroke is centred on y 10 and covers rows 9 and 10, so row 10 is fully inked.
    EXPECT_GE(art.ink.at<uint8_t>(10, 50), 200);
}

TEST(LineArt, DetailLinesAreDrawnButSplitNoRegion) {
    // A box crossed by a detail line and by a plain one: only the plain line splits it.
    const cv::Size canvas{200, 100};
    // The plain line at x 70 leaves rooms from 10 to 70 and from 70 to 190; the detail line at x
    // 130 crosses the second.
    const LineArt art = testing::drawing("<rect x='10' y='10' width='180' height='80'/>"
                                         "<line x1='70' y1='10' x2='70' y2='90'/>"
                                         "<g class='detail'><path d='M 130 10 L 130 90'/></g>",
                                         canvas, 4);
    EXPECT_GE(art.ink.at<uint8_t>(50, 130), 200);
    EXPECT_GE(art.ink.at<uint8_t>(50, 70), 200);
    // An empty walls map has no pixels to sample, so the test stops here if it was not filled.
    ASSERT_FALSE(art.walls.empty());
    EXPECT_EQ(art.walls.at<uint8_t>(50, 130), 0);
    EXPECT_GE(art.walls.at<uint8_t>(50, 70), 200);
    const Segmentation s = segment(art, testing::sidecar(canvas, 3), "picture 2");
    ASSERT_EQ(s.regions.size(), 2u);
    EXPECT_EQ(s.labels.at<int>(50, 100), s.labels.at<int>(50, 160)) << "the detail line split the right room";
    // The pixel under the detail line also belongs to the room, so the line leaves no unlabelled
    // gap.
    EXPECT_EQ(s.labels.at<int>(50, 130), s.labels.at<int>(50, 160));
}

TEST(LineArt, DrawingWithoutDetailsHasNoSeparateWalls) {
    const LineArt art = testing::drawing("<rect x='10' y='10' width='80' height='40'/>", {100, 60}, 2);
    EXPECT_TRUE(art.walls.empty());
    // Comparing addresses shows that regionInk hands back the ink itself, not a copy, when there
    // are no walls.
    EXPECT_EQ(&art.regionInk(), &art.ink);
}

TEST(LineArt, UnreadableOrMismatchedDrawingsAreErrors) {
    // The calls are wrapped in lambdas because the matcher has to make the call itself to catch
    // what it throws.
    EXPECT_THAT([] { loadLineArt("/nonexistent/4.svg", {10, 10}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 4"), HasSubstr("cannot read drawing"))));
    EXPECT_THAT([] { loadLineArt("/nonexistent/4.png", {10, 10}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("cannot read drawing")));
    const auto broken = testing::scratchDir() / "broken.svg";
    std::ofstream(broken) << "<svg xmlns='http://www.w3.org/2000/svg'><rect";
    EXPECT_THAT([&] { loadLineArt(broken.string(), {10, 10}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("picture 4")));
    // A bitmap has to match the canvas exactly, unlike an SVG, which is rendered to fit; one pixel
    // of width is enough for an error.
    EXPECT_THAT([] { loadLineArt(kTwoRooms, {121, 90}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("is 120x90 but the canvas is 121x90")));
}

} // namespace
} // namespace modelc
