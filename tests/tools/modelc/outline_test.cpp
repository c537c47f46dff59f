/*
 * Paints small label maps by hand, has them traced into convex pieces, and checks the pieces
 * twice: as geometry, through areas and corner rules, and as pixels, by painting them again and
 * comparing with the map. The parameterised test runs these checks over maps with holes, corner
 * contacts, a sliver and no page at all. The later tests look at one property at a time: open
 * holes, the effect of the tolerance, and a drawing taken through segmentation first.
 */
#include "tools/modelc/outline.h"

#include <functional>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/segment.h"

namespace modelc {
namespace {

using testing::isFixturePolygon;
using testing::summedArea;
using testing::unionArea;

const cv::Size kCanvas{200, 160};

// Pixel-centre coverage of the pieces, independent of the compiler's own IoU.
cv::Mat rasterise(const std::vector<Polygon>& pieces, cv::Size canvas) {
    // Tests each pixel centre against the edges of a piece. This is right only for convex pieces
    // with at least one corner, whose corners run clockwise on screen.
    cv::Mat mask(canvas, CV_8UC1, cv::Scalar(0));
    for (const Polygon& piece : pieces) {
        double left = piece[0].x, right = left, top = piece[0].y, bottom = top;
        for (const cv::Point2d& p : piece) {
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
        // The bounding box is cut to the canvas, so a corner lying on or past the border cannot
        // lead to a write outside the mask.
        for (int y = std::max(0, int(top)); y <= std::min(canvas.height - 1, int(bottom)); ++y) {
            for (int x = std::max(0, int(left)); x <= std::min(canvas.width - 1, int(right)); ++x) {
                // Sampling at the centre gives a piece from x = 20 to x = 100 the columns 20 to
                // 99, exactly 80 of them, the same as a filled cv::Rect of that width.
                const cv::Point2d c{x + 0.5, y + 0.5};
                bool inside = true;
                for (std::size_t i = 0; i < piece.size() && inside; ++i) {
                    const cv::Point2d& a = piece[i];
                    const cv::Point2d& b = piece[(i + 1) % piece.size()];
                    // The cross product is positive when the centre lies to the inner side of the
                    // edge a to b, with y pointing down. For an edge from (0, 0) to (10, 0) and
                    // the centre (5.5, 5.5) it is 10 * 5.5 = 55. Zero counts as inside, so a
                    // centre on the cut between two pieces is not lost.
                    inside = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) >= 0;
                }
                if (inside) mask.at<uint8_t>(y, x) = 255;
            }
        }
    }
    return mask;
}

double rasterIou(const cv::Mat& a, const cv::Mat& b) {
    // The lower bound of 1 prevents a division by zero: two empty masks give 0, not NaN.
    return double(cv::countNonZero(a & b)) / double(std::max(1, cv::countNonZero(a | b)));
}

// One label map with its region count and the lowest overlap accepted. The map is held as a
// function, so it is painted when the test runs and not while the cases are being registered.
struct LabelCase {
    const char* name;
    std::function<cv::Mat()> labels;
    int regions;
    double minIou;
};

// GoogleTest finds this by its argument type and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

// Label 0 is the page; the regions painted over it count from 1.
cv::Mat blank() { return cv::Mat(kCanvas, CV_32SC1, cv::Scalar(0)); }

cv::Mat twoRectangles() {
    cv::Mat m = blank();
    // cv::Rect leaves out its right end: the columns are 20 to 99 here and 100 to 179 in the next
    // rectangle, so the regions touch without a gap or an overlap.
    m(cv::Rect(20, 20, 80, 120)).setTo(1);
    m(cv::Rect(100, 20, 80, 120)).setTo(2);
    return m;
}

cv::Mat ringAndIsland() {
    cv::Mat m = blank();
    cv::circle(m, {100, 80}, 70, cv::Scalar(1), cv::FILLED);
    // Overwrites the middle of the first disc, which turns region 1 into a ring with a hole.
    cv::circle(m, {100, 80}, 30, cv::Scalar(2), cv::FILLED);
    return m;
}

cv::Mat discSplitDiagonally() {
    cv::Mat m = blank();
    cv::circle(m, {100, 80}, 70, cv::Scalar(1), cv::FILLED);
    for (int y = 0; y < kCanvas.height; ++y) {
        for (int x = 0; x < kCanvas.width; ++x) {
            // The cut passes just beside the centre, where 3 * 100 + 2 * 80 is 460. In row 80
            // label 2 begins at x = 107, the first column with 3 * x above 320.
            if (m.at<int>(y, x) == 1 && 3 * x + 2 * y > 480) m.at<int>(y, x) = 2;
        }
    }
    return m;
}

cv::Mat thinSliverBetweenTwo() {
    cv::Mat m = blank();
    m(cv::Rect(20, 20, 160, 120)).setTo(1);
    cv::line(m, {20, 140}, {180, 30}, cv::Scalar(2), 2);
    for (int y = 0; y < kCanvas.height; ++y) {
        for (int x = 0; x < kCanvas.width; ++x) {
            // Along the sliver 110 * x + 160 * y is 24600 at both ends, (20, 140) and (180, 30).
            // The extra 150 moves the limit about 0.8 px below that line. Testing for label 1
            // keeps the sliver's own pixels, so the rest of that side becomes region 3.
            if (m.at<int>(y, x) == 1 && 110 * x + 160 * y > 160 * 140 + 110 * 20 + 150) m.at<int>(y, x) = 3;
        }
    }
    return m;
}

// Each label has two squares that meet only in the point (70, 70), and the other label crosses
// there. The tracer must handle four borders running into one corner.
cv::Mat squaresTouchingAtCorners() {
    cv::Mat m = blank();
    m(cv::Rect(20, 20, 50, 50)).setTo(1);
    m(cv::Rect(70, 70, 50, 50)).setTo(1);
    m(cv::Rect(70, 20, 50, 50)).setTo(2);
    m(cv::Rect(20, 70, 50, 50)).setTo(2);
    return m;
}

// Without a page, region 1 runs along the canvas border itself, and the ellipse is tilted by 20
// degrees so that its edge follows no pixel row.
cv::Mat wholeCanvas() {
    cv::Mat m = blank();
    m.setTo(1);
    cv::ellipse(m, {100, 80}, {60, 40}, 20, 0, 360, cv::Scalar(2), cv::FILLED);
    return m;
}

class Outlines : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Outlines, AreConvexClockwiseNonOverlappingAndFollowThePixels) {
    const LabelCase& c = GetParam();
    const cv::Mat labels = c.labels();
    const std::vector<RegionOutline> outlines = traceOutlines(labels, c.regions);
    ASSERT_EQ(outlines.size(), std::size_t(c.regions));
    std::vector<Polygon> everyPiece;
    for (int k = 1; k <= c.regions; ++k) {
        const RegionOutline& outline = outlines[std::size_t(k - 1)];
        ASSERT_FALSE(outline.pieces.empty()) << "region " << k;
        for (const Polygon& piece : outline.pieces) EXPECT_TRUE(isFixturePolygon(piece)) << "region " << k;
        // The pieces of one region do not overlap: their areas add up to their union.
        EXPECT_NEAR(unionArea(outline.pieces), summedArea(outline.pieces), 1e-3) << "region " << k;
        // Compared with the traced outline in two ways: through the IoU the tracer reports, and
        // through one counted here from painted pixels. The second may be 0.01 lower, because
        // whole pixels are counted instead of exact areas.
        const cv::Mat mask = labels == k;
        EXPECT_DOUBLE_EQ(outline.pixelArea, double(cv::countNonZero(mask))) << "region " << k;
        EXPECT_GE(outline.iou, c.minIou) << "region " << k;
        EXPECT_GE(rasterIou(rasterise(outline.pieces, labels.size()), mask), c.minIou - 0.01) << "region " << k;
        everyPiece.insert(everyPiece.end(), outline.pieces.begin(), outline.pieces.end());
    }
    // No two regions overlap beyond rounding.
    EXPECT_NEAR(unionArea(everyPiece), summedArea(everyPiece), 0.05);
}

// The limits follow the shapes: straight borders along the pixel grid must come out almost
// exactly, curved or slanted ones may lose up to 3 percent.
INSTANTIATE_TEST_SUITE_P(
    LabelMaps, Outlines,
    ::testing::Values(LabelCase{"TwoRectanglesSharingAnEdge", twoRectangles, 2, 0.999},
                      LabelCase{"RingWithAnIsland", ringAndIsland, 2, 0.97},
                      LabelCase{"DiscSplitDiagonally", discSplitDiagonally, 2, 0.97},
                      LabelCase{"SquaresTouchingAtCorners", squaresTouchingAtCorners, 2, 0.99},
                      LabelCase{"RegionsCoveringTheCanvas", wholeCanvas, 2, 0.97},
                      // A one-pixel sliver cannot keep a good IoU, but its neighbours must.
                      LabelCase{"ThinSliverBetweenTwo", thinSliverBetweenTwo, 3, 0.3}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Outlines, TheRingLeavesItsHoleOpen) {
    const std::vector<RegionOutline> outlines = traceOutlines(ringAndIsland(), 2);
    const cv::Mat ring = rasterise(outlines[0].pieces, kCanvas);
    EXPECT_EQ(ring.at<uint8_t>(80, 100), 0);
    EXPECT_EQ(ring.at<uint8_t>(80, 40), 255);
    // A filled hole would add about 2800 px to the ring's 12600, some 22 percent, far beyond the 2
    // percent allowed here.
    EXPECT_NEAR(outlines[0].outlineArea, outlines[0].pixelArea, 0.02 * outlines[0].pixelArea);
}

TEST(Outlines, ToleranceTradesCornersForAccuracy) {
    const cv::Mat labels = discSplitDiagonally();
    OutlineOptions fine;
    fine.tolerance = 0.3;
    OutlineOptions coarse;
    coarse.tolerance = 2.0;
    const auto fineOutlines = traceOutlines(labels, 2, fine);
    const auto coarseOutlines = traceOutlines(labels, 2, coarse);
    // A larger tolerance may drop more corners of the round border, which leaves fewer convex
    // pieces. The comparison is strict, so an ignored option would fail the test.
    EXPECT_GT(fineOutlines[0].pieces.size(), coarseOutlines[0].pieces.size());
    EXPECT_GE(fineOutlines[0].iou, coarseOutlines[0].iou);
}

TEST(Outlines, DrawnRegionsKeepAHighIoU) {
    // A drawing end to end: lines shared out between the regions, then traced.
    const std::string elements = "<rect x='20' y='20' width='160' height='120' rx='20'/>"
                                 "<path d='M20 80 C60 40 140 120 180 80'/><circle cx='60' cy='55' r='18'/>";
    // Four frames ask for three regions. With its default options segment throws on another count,
    // so the tracing below can rely on labels 1 to 3.
    const Segmentation s = segment(testing::drawing(elements, kCanvas), testing::sidecar(kCanvas, 4), "test");
    const auto outlines = traceOutlines(s.labels, 3);
    for (const RegionOutline& outline : outlines) EXPECT_GE(outline.iou, 0.97);
}

} // namespace
} // namespace modelc
