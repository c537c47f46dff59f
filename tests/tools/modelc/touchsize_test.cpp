/*
 * Checks how wide the paper of a drawing's regions comes out on real screens, and that pictures
 * with regions too narrow or too small for a finger are refused. Small SVG fragments are drawn as
 * line art and paired with a sidecar that numbers the regions. The first tests feed this to the
 * measuring functions directly; the later ones run the whole compile and look at its report, its
 * warnings or the error it throws. Expected values are worked out by hand from the stroke width
 * and the screen scale, so changing a drawing means recomputing them.
 */
#include "tools/modelc/touchsize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/error.h"
#include "tools/modelc/model.h"
#include "tools/modelc/report.h"
#include "tools/modelc/segment.h"

namespace modelc {
namespace {

using ::testing::HasSubstr;

// `screen` is a reference, so the Screen passed in must outlive the copies of the case that
// GoogleTest keeps until the tests run.
struct FitCase {
    const char* name;
    const Screen& screen;
    cv::Size canvas;
    double mmPerPx;
};

class FitScale : public ::testing::TestWithParam<FitCase> {};

// The phone's picture box is 426 x 256 units of 140/568 mm; the tablet's 320 x 256 units
// of 197/426.7 mm. A canvas the box's size is shown at one unit per pixel.
TEST_P(FitScale, IsTheBoardsFitInMillimetres) {
    EXPECT_NEAR(mmPerPixel(GetParam().screen, GetParam().canvas), GetParam().mmPerPx, 1e-4);
}

// The tighter side of the canvas decides the scale. An 852 px wide canvas on 426 units gets half a
// unit per pixel, so 140/568 becomes 70/568; 1024 px of height on the tablet's 256 units gives a
// quarter.
INSTANTIATE_TEST_SUITE_P(Screens, FitScale,
                         ::testing::Values(FitCase{"PhoneBoxSized", phone(), {426, 256}, 140.0 / 568.0},
                                           FitCase{"PhoneWideCanvas", phone(), {852, 256}, 70.0 / 568.0},
                                           FitCase{"PhoneTallCanvas", phone(), {426, 512}, 70.0 / 568.0},
                                           FitCase{"TabletBoxSized", tablet(), {320, 256}, 197.0 * 3.0 / 1280.0},
                                           FitCase{"TabletTallCanvas", tablet(), {320, 1024}, 197.0 * 3.0 / 5120.0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PaperSize, IsTheOpenPaperAndTheWidestDiscInside) {
    // A box whose left room is 28 px of paper wide and whose right room is 148 x 78 px.
    const cv::Size canvas{200, 100};
    // A 2 px stroke reaches one px to each side of its line: the left room runs from x = 11 to 39
    // and both rooms from y = 11 to 89, hence 28 and 78.
    const LineArt art = testing::drawing("<rect x='10' y='10' width='180' height='80'/>"
                                         "<line x1='40' y1='10' x2='40' y2='90'/>",
                                         canvas, 2);
    // The sidecar's count is one above the number of rooms drawn, here 3 for two. The points lie
    // inside the rooms and fix which number each one gets.
    const Segmentation s = segment(art, testing::sidecar(canvas, 3, {{1, {25, 50}}, {2, {120, 50}}}), "picture 1");
    const std::vector<PaperSize> paper = measurePaper(s.labels, art.ink, 2, SegmentOptions{}.lightBelow);
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(paper.size(), 2u);
    EXPECT_NEAR(paper[0].disc, 28, 1.5);
    EXPECT_NEAR(paper[0].area, 28 * 78, 120);
    EXPECT_NEAR(paper[1].disc, 78, 1.5);
    EXPECT_NEAR(paper[1].area, 148 * 78, 300);
}

struct WeightCase {
    const char* name;
    std::string elements;
    double width;
};

class LineWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(LineWeight, IsTheStrokeWidthOfTheDrawing) {
    const WeightCase& c = GetParam();
    // The width drawn is also the width expected. In the third case strokes cross and curve, which
    // may not move the result by more than one px.
    const LineArt art = testing::drawing(c.elements, {300, 300}, c.width);
    EXPECT_NEAR(lineWeight(art.ink), c.width, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, LineWeight,
    ::testing::Values(WeightCase{"ThinBox", "<rect x='30' y='30' width='240' height='200'/>", 4},
                      WeightCase{"BoldBox", "<rect x='30' y='30' width='240' height='200'/>", 12},
                      WeightCase{"BoldCirclesAndDiagonals",
                                 "<circle cx='150' cy='150' r='110'/><circle cx='150' cy='150' r='40'/>"
                                 "<line x1='20' y1='20' x2='280' y2='280'/><line x1='280' y1='20' x2='20' y2='280'/>",
                                 10}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LineWeight, IsZeroWithoutLines) { EXPECT_EQ(lineWeight(cv::Mat(40, 40, CV_8UC1, cv::Scalar(0))), 0.0); }

// On a 240 x 180 canvas the phone shows 1 px as 0.35 mm. Two large halves; in the left one
// a strip with 4 px of paper across (1.4 mm: too thin for a finger), in the right one a
// square with 10 px (3.5 mm: wide enough, but less paper than an 8 mm disc).
class SmallRegions : public ::testing::Test {
protected:
    // Must stay declared before `art` and `sidecar`, whose initialisers read it. The height binds
    // on the phone: 256 / 180 units per px times 140/568 mm gives 0.35 mm.
    const cv::Size canvas{240, 180};
    const LineArt art = testing::drawing("<rect x='20' y='20' width='200' height='140'/>"
                                         "<line x1='120' y1='20' x2='120' y2='160'/>"
                                         "<rect x='40' y='60' width='60' height='6'/>"
                                         "<rect x='150' y='60' width='12' height='12'/>",
                                         canvas, 2);
    // Only the strip and the square are pinned, as regions 3 and 4, which leaves 1 and 2 to the
    // halves. Not const, since a test changes it; each test gets a fresh fixture.
    Sidecar sidecar = testing::sidecar(canvas, 5, {{3, {70, 63}}, {4, {156, 66}}});
};

TEST_F(SmallRegions, ThinOneStopsTheCompileNamingIt) {
    EXPECT_THAT([&] { compilePicture("5", art, sidecar); },
                ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 5"), HasSubstr("5_03"),
                                                                 ::testing::Not(HasSubstr("5_04")),
                                                                 HasSubstr("thinner than 3.0 mm"))));
}

TEST_F(SmallRegions, AreReportedWhenAllowed) {
    CompileOptions options;
    options.thinIsError = false;
    options.smallIsError = false;
    const PictureModel model = compilePicture("5", art, sidecar, options);
    ASSERT_EQ(model.report.regions.size(), 4u);
    // Entries are in order of region number, starting at 1, so region 3 is at index 2.
    const RegionReport& half = model.report.regions[0];
    const RegionReport& strip = model.report.regions[2];
    const RegionReport& square = model.report.regions[3];
    EXPECT_FALSE(half.thin || half.small);
    EXPECT_TRUE(strip.thin && strip.small);
    EXPECT_TRUE(square.small);
    EXPECT_FALSE(square.thin);
    // The tolerance keeps the strip below the 3.0 mm limit (at most 1.8) and the square above it
    // (at least 3.1).
    EXPECT_NEAR(strip.discMm, 4 * 0.35, 0.4);
    EXPECT_NEAR(square.discMm, 10 * 0.35, 0.4);
    EXPECT_NEAR(square.paperMm2, 100 * 0.35 * 0.35, 3);
    // On the tablet the width binds: 320 / 240 units of 197/426.7 mm make about 0.62 mm per px, so
    // the square is about 6.2 mm across.
    EXPECT_GT(square.tabletDiscMm, square.discMm);
    EXPECT_EQ(model.report.thin, 1);
    EXPECT_EQ(model.report.small, 2);
    // Thin regions are named one by one, while small ones appear only as a count, so 5_04 must be
    // absent.
    EXPECT_THAT(warnings(model.report),
                ::testing::AllOf(HasSubstr("5_03"), ::testing::Not(HasSubstr("5_04")),
                                 HasSubstr("2 of 4 colourable regions"), HasSubstr("more than 20%")));
}

TEST_F(SmallRegions, NocolorRegionIsExempt) {
    // `thinIsError` keeps its default here, so the compile getting through already shows that the
    // strip is no longer judged.
    sidecar.nocolor = 3;
    CompileOptions options;
    options.smallIsError = false; // one small of three colourable
    const PictureModel model = compilePicture("5", art, sidecar, options);
    EXPECT_EQ(model.report.thin, 0);
    EXPECT_EQ(model.report.small, 1);
    EXPECT_EQ(model.report.colourable, 3);
    EXPECT_THAT(warnings(model.report), ::testing::Not(HasSubstr("5_03")));
}

// A strip of paper across a box, as wide as `paper` px: 0.35 mm each on the phone.
TEST(FingerLimits, AStripUnder3MmFailsThePicture) {
    const cv::Size canvas{240, 180};
    const struct {
        int paper;
        // 8 px is 2.8 mm and 10 px is 3.5 mm, so these two bracket the 3.0 mm limit.
        bool thin;
    } cases[] = {{4, true}, {8, true}, {10, false}, {14, false}};
    for (const auto& c : cases) {
        const int h = c.paper + 2; // the 2 px stroke takes one px off each side
        const LineArt art = testing::drawing("<rect x='20' y='20' width='200' height='140'/><rect x='40' y='60' width='160' "
                                             "height='" + std::to_string(h) + "'/>",
                                             canvas, 2);
        CompileOptions options;
        // Stays off for both compiles, so that a throw in the second one comes from the thin strip
        // and not from the share of small regions.
        options.smallIsError = false;
        options.thinIsError = false;
        const PictureModel model = compilePicture("5", art, testing::sidecar(canvas, 3), options);
        EXPECT_EQ(model.report.thin, c.thin ? 1 : 0) << c.paper << " px of paper";
        options.thinIsError = true;
        if (c.thin) {
            EXPECT_THROW(compilePicture("5", art, testing::sidecar(canvas, 3), options), Error) << c.paper << " px";
        } else {
            EXPECT_NO_THROW(compilePicture("5", art, testing::sidecar(canvas, 3), options)) << c.paper << " px";
        }
    }
}

// Four rooms of a box, with small squares in them: one small region in five is allowed, two
// in six are too many.
TEST(FingerLimits, MoreThanAFifthOfSmallRegionsFailsThePicture) {
    const cv::Size canvas{240, 180};
    const std::string rooms = "<rect x='20' y='20' width='200' height='140'/><line x1='70' y1='20' x2='70' y2='160'/>"
                              "<line x1='120' y1='20' x2='120' y2='160'/><line x1='170' y1='20' x2='170' y2='160'/>";
    // 10 px of paper is 3.5 mm, enough to pass the thin check, which is on by default here; only
    // the small share can fail.
    const std::string square = "<rect x='35' y='60' width='12' height='12'/>";
    const std::string another = "<rect x='85' y='60' width='12' height='12'/>";
    // One of five is exactly 20%, which passes because the limit must be exceeded; two of six is
    // 33%.
    EXPECT_NO_THROW(compilePicture("5", testing::drawing(rooms + square, canvas, 2), testing::sidecar(canvas, 6)));
    EXPECT_THAT([&] { compilePicture("5", testing::drawing(rooms + square + another, canvas, 2), testing::sidecar(canvas, 7)); },
                ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 5"),
                                                                 HasSubstr("2 of 6 colourable regions"),
                                                                 HasSubstr("more than 20%"))));
}

} // namespace
} // namespace modelc
