/*
 * Segments small drawings and bitmaps and checks which region number each sampled pixel receives.
 * Together the tests fix the rules of the segmentation: how line pixels are shared out, how
 * regions are numbered and pinned by sidecar points, when a thin wall or gap counts as closed, and
 * which mismatches are errors. The sidecars count the line art as a frame, so a sidecar for n
 * frames asks for n - 1 regions.
 */
#include "tools/modelc/segment.h"

#include <functional>

#include <gmock/gmock.h>
#include <opencv2/imgproc.hpp>
#include <gtest/gtest.h>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/error.h"
#include "tools/modelc/lineart.h"

namespace modelc {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using testing::drawing;
using testing::sidecar;

const cv::Size kCanvas{200, 160};
// The frame spans x 20 to 180 and y 20 to 140; the divider below cuts it into halves at x = 100.
const std::string kFrame = "<rect x='20' y='20' width='160' height='120'/>";
const std::string kDivider = "<line x1='100' y1='20' x2='100' y2='140'/>";

// Takes x before y, as the drawings do, and swaps them for Mat::at.
int labelAt(const Segmentation& s, int x, int y) { return s.labels.at<int>(y, x); }

TEST(Segment, TwoRegionsSharingALineTileTheFigure) {
    const Segmentation s = segment(drawing(kFrame + kDivider, kCanvas), sidecar(kCanvas, 3), "test");
    ASSERT_EQ(s.regions.size(), 2u);
    EXPECT_EQ(labelAt(s, 50, 80), 1);   // left first: same top, further left
    EXPECT_EQ(labelAt(s, 150, 80), 2);
    EXPECT_EQ(labelAt(s, 5, 5), 0);     // the page
    // The shared line is split between its two sides, the outer line belongs to the figure.
    EXPECT_EQ(labelAt(s, 99, 80), 1);
    EXPECT_EQ(labelAt(s, 101, 80), 2);
    EXPECT_EQ(labelAt(s, 20, 80), 1);
    // Checks the line pixels between the regions too: nothing inside the figure may stay
    // unlabelled.
    for (int y = 21; y < 140; ++y) {
        for (int x = 21; x < 180; ++x) ASSERT_NE(labelAt(s, x, y), 0) << x << "," << y;
    }
    // The areas must add up to the labelled pixels, so each pixel is counted for exactly one
    // region.
    EXPECT_EQ(s.regions[0].area + s.regions[1].area, cv::countNonZero(s.labels));
}

TEST(Segment, RegionWithAHoleAndTheIslandInIt) {
    const std::string rings = "<circle cx='100' cy='80' r='60'/><circle cx='100' cy='80' r='25'/>";
    const Segmentation s = segment(drawing(rings, kCanvas), sidecar(kCanvas, 3), "test");
    ASSERT_EQ(s.regions.size(), 2u);
    EXPECT_EQ(labelAt(s, 100, 30), 1); // the ring starts higher up
    EXPECT_EQ(labelAt(s, 100, 80), 2);
    // 55 px below the centre, on the far side of the island from the first sample: the ring is a
    // single region all the way round.
    EXPECT_EQ(labelAt(s, 100, 135), 1);
}

// A bitmap drawing: the frame of kFrame in solid ink, then `wall` cut across its middle.
LineArt bitmapWithWall(double wallCoverage, int wallColumns, double corridorCoverage) {
    // Starts as white paper. A negative corridorCoverage leaves the wall unbroken.
    cv::Mat grey(kCanvas, CV_8UC1, cv::Scalar(255));
    cv::rectangle(grey, {18, 18}, {181, 141}, cv::Scalar(0), 4);
    // Turns ink coverage into grey: 0.4 gives 153, and full coverage gives 0.
    auto shade = [](double coverage) { return cv::Scalar(255.0 * (1.0 - coverage)); };
    grey(cv::Rect(100, 20, wallColumns, 120)).setTo(shade(wallCoverage));
    // A corridor through the wall, one pixel high, partly covered by ink.
    if (corridorCoverage >= 0) grey(cv::Rect(100, 80, wallColumns, 1)).setTo(shade(corridorCoverage));
    return lineArtFromImage(grey);
}

// A drawing made on demand and the number of regions it must give: 2 if the wall holds, 1 if the
// paper runs through.
struct GapCase {
    const char* name;
    std::function<LineArt()> art;
    std::size_t regions;
};

void PrintTo(const GapCase& c, std::ostream* out) { *out << c.name; }

class ThinGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(ThinGap, AntialiasedPixelsGoToTheRightSide) {
    const GapCase& c = GetParam();
    // The sidecar asks for the expected count, so a leak or a false wall already makes segment
    // throw, with its own message, before the comparison.
    const Segmentation s = segment(c.art(), sidecar(kCanvas, int(c.regions) + 1), "test");
    EXPECT_EQ(s.regions.size(), c.regions);
}

// The corridor's edges lie at y = 78.3 and 82.3, and the 2 px stroke takes 1 px from either side,
// which leaves paper from 79.3 to 81.3. Row 79 is thus 70 percent paper, row 80 all paper and row
// 81 only 30 percent.
const std::string kRooms = "<path stroke-width='2' d='M20 20 H90 V78.3 H110 V20 H180 V140 H110 V82.3 H90 V140 H20 Z'/>";

INSTANTIATE_TEST_SUITE_P(
    Lines, ThinGap,
    ::testing::Values(
        // A faint hairline: two columns each 40% covered still make a wall.
        GapCase{"FaintTwoPixelWall", [] { return bitmapWithWall(0.4, 2, -1); }, 2},
        // A gap in it that is 70% paper lets the paper through.
        GapCase{"GapMostlyPaper", [] { return bitmapWithWall(0.4, 2, 0.3); }, 1},
        // A diagonal hairline must not leak through its antialiased steps.
        GapCase{"DiagonalHairline",
                [] { return drawing(kFrame + "<line x1='20' y1='20' x2='180' y2='140' stroke-width='1'/>", kCanvas); },
                2},
        // Two rooms joined by a corridor 2 px wide whose walls sit between pixels.
        GapCase{"NarrowCorridorStaysOpen", [] { return drawing(kRooms, kCanvas); }, 1},
        // The same rooms with the corridor closed by a wall.
        GapCase{"ClosedCorridor",
                [] { return drawing(kRooms + "<line x1='100' y1='78' x2='100' y2='83' stroke-width='2'/>", kCanvas); },
                2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Segment, SpeckIsMergedIntoItsNeighbourUnlessASidecarPointKeepsIt) {
    const std::string speck = "<circle cx='50' cy='80' r='2.5' stroke-width='1'/>";
    // The speck's line is 1 px wide on a radius of 2.5, so the paper inside has a radius of 2,
    // about 13 px in area.
    const LineArt art = drawing(kFrame + kDivider + speck, kCanvas, 4);
    const Segmentation merged = segment(art, sidecar(kCanvas, 3), "test");
    ASSERT_EQ(merged.regions.size(), 2u);
    EXPECT_EQ(labelAt(merged, 50, 80), labelAt(merged, 40, 80));

    // By its top the speck would be third in reading order as well, so the point changes whether
    // it survives and not how the halves are numbered.
    const Segmentation kept = segment(art, sidecar(kCanvas, 4, {{3, {50, 80}}}), "test");
    ASSERT_EQ(kept.regions.size(), 3u);
    EXPECT_EQ(labelAt(kept, 50, 80), 3);
    EXPECT_EQ(labelAt(kept, 40, 80), 1);
    EXPECT_EQ(labelAt(kept, 150, 80), 2);
}

TEST(Segment, SidecarPointsFixNumbersAndTheRestFollowReadingOrder) {
    const std::string grid = kFrame + kDivider + "<line x1='20' y1='80' x2='180' y2='80'/>";
    // The points take 3 for the upper left room and 1 for the lower right one. The free numbers 2
    // and 4 then go to the upper right and lower left rooms, in that order.
    const Segmentation s =
        segment(drawing(grid, kCanvas), sidecar(kCanvas, 5, {{3, {50, 50}}, {1, {150, 110}}}), "test");
    ASSERT_EQ(s.regions.size(), 4u);
    EXPECT_EQ(labelAt(s, 50, 50), 3);   // fixed
    EXPECT_EQ(labelAt(s, 150, 110), 1); // fixed
    EXPECT_EQ(labelAt(s, 150, 50), 2);  // first free number, first in reading order
    EXPECT_EQ(labelAt(s, 50, 110), 4);
    // The inside point a region reports must carry that region's own label.
    for (const Region& r : s.regions) EXPECT_EQ(labelAt(s, r.inside.x, r.inside.y), r.frame);
}

TEST(Segment, OutsideTrueMakesThePageARegion) {
    const Segmentation s = segment(drawing(kFrame + kDivider, kCanvas), sidecar(kCanvas, 4, {}, true), "test");
    ASSERT_EQ(s.regions.size(), 3u);
    EXPECT_EQ(labelAt(s, 5, 5), 1); // the page starts at the top-left pixel
    // With the page as a region no pixel keeps label 0, so all 200 * 160 = 32000 are counted.
    EXPECT_EQ(cv::countNonZero(s.labels), kCanvas.area());
}

TEST(Segment, OpenLineIsReportedWithThePointsThatShareARegion) {
    // The divider ends at y = 120, 20 px above the frame's lower side, so both points reach each
    // other round its end.
    const std::string openDivider = "<line x1='100' y1='20' x2='100' y2='120'/>";
    try {
        segment(drawing(kFrame + openDivider, kCanvas), sidecar(kCanvas, 3, {{1, {50, 80}}, {2, {150, 80}}}),
                "picture 99");
        // Reached only when segment returns normally; without it a missed error would pass
        // unnoticed.
        FAIL() << "an open line was not reported";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), AllOf(HasSubstr("picture 99"), HasSubstr("frames 1 (50, 80) and 2 (150, 80)"),
                                    HasSubstr("same region")));
    }
}

TEST(Segment, WrongRegionCountAndStrayPointsAreErrors) {
    const LineArt art = drawing(kFrame + kDivider, kCanvas);
    EXPECT_THAT([&] { segment(art, sidecar(kCanvas, 4), "picture 7"); },
                ::testing::ThrowsMessage<Error>(
                    AllOf(HasSubstr("picture 7"), HasSubstr("2 regions but the sidecar asks for 3"))));
    EXPECT_THAT([&] { segment(art, sidecar(kCanvas, 2), "picture 7"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("2 regions but the sidecar asks for 1")));
    // (5, 5) lies outside the frame, where there is no region for frame 1 to take.
    EXPECT_THAT([&] { segment(art, sidecar(kCanvas, 3, {{1, {5, 5}}}), "picture 7"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("on the page")));
    EXPECT_THAT([&] { segment(drawing("", kCanvas), sidecar(kCanvas, 2), "picture 7"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("no regions")));
}

TEST(Segment, UncheckedSegmentationNumbersWhateverIsThere) {
    SegmentOptions loose;
    loose.checkSidecar = false;
    const Segmentation s =
        segment(drawing(kFrame + kDivider, kCanvas), sidecar(kCanvas, 9, {{5, {50, 80}}, {2, {150, 80}}}), "test", loose);
    ASSERT_EQ(s.regions.size(), 2u);
    EXPECT_EQ(labelAt(s, 150, 80), 2);
    EXPECT_EQ(labelAt(s, 50, 80), 1);
}

} // namespace
} // namespace modelc
