/*
 * Compiles small drawings in memory and checks the results: the sheet and its frames, the region
 * labels, the outlines, the report and the thumbnails. Most tests read one shared picture,
 * compiled once before the first of them, so they must leave it unchanged. The remaining tests
 * build their own drawings for cases the shared one cannot show, such as a sheet that is too
 * small, a detail line or an open line. Region numbers start at 1 and index frames and fixtures at
 * number - 1, with the line art as the last frame.
 */
#include "tools/modelc/model.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/error.h"
#include "tools/modelc/report.h"
#include "tools/modelc/thumbnail.h"
#include "tools/modelc/touchsize.h"

namespace modelc {
namespace {

using ::testing::HasSubstr;

const cv::Size kCanvas{240, 180};
const std::string& kElements = testing::kRingDiscAndBox;

// The compiled picture is kept in static pointers and handed out by const reference, so the tests
// can run in any order. Inside modelc a plain "testing" means the helpers of fixtures.h, which is
// why GoogleTest's names need the leading "::".
class CompiledPicture : public ::testing::Test {
protected:
    // Five frames are the four regions and the line art. The sidecar point pins the region holding
    // (70, 90), the disc, to frame 4, which a later test relies on. The drawing is stored first
    // because the model is compiled from it.
    static void SetUpTestSuite() {
        art_ = new LineArt(testing::drawing(kElements, kCanvas));
        model_ = new PictureModel(compilePicture("42", *art_, testing::sidecar(kCanvas, 5, {{4, {70, 90}}})));
    }
    static void TearDownTestSuite() {
        delete model_;
        delete art_;
    }
    static const LineArt& art() { return *art_; }
    static const PictureModel& model() { return *model_; }

    // A frame's alpha placed at its source position on a canvas-sized mask.
    static cv::Mat placedAlpha(const Frame& frame) {
        // The canvas starts at 0, so pixels outside the frame's rectangle count as transparent.
        cv::Mat canvas(kCanvas, CV_8UC1, cv::Scalar(0));
        cv::Mat channels[4];
        cv::split(model().sheet(frame.sheetRect), channels);
        // The target is a view into the canvas with the same size as the alpha, so the copy lands
        // in the canvas itself. A frame reaching past the canvas would make OpenCV throw here.
        channels[3].copyTo(canvas(cv::Rect(frame.source, frame.sheetRect.size())));
        return canvas;
    }

private:
    static inline LineArt* art_ = nullptr;
    static inline PictureModel* model_ = nullptr;
};

TEST_F(CompiledPicture, FramesAreNamedInOrderWithTheLineArtLast) {
    ASSERT_EQ(model().frames.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(model().frames[std::size_t(i)].name, "42_0" + std::to_string(i + 1));
    const Frame& lineArt = model().frames.back();
    EXPECT_EQ(lineArt.sheetRect.size(), kCanvas);
    EXPECT_EQ(lineArt.source, cv::Point(0, 0));
    EXPECT_EQ(model().sheet.size(), cv::Size(kCanvas.width * 3, kCanvas.height * 2));
    // Mat::at takes the row first, so this reads the canvas point x = 70, y = 90.
    EXPECT_EQ(model().labels.at<int>(90, 70), 4); // the sidecar's point
}

TEST_F(CompiledPicture, FramesAtTheirSourcePositionsGiveBackEachRegion) {
    // Comparing a Mat yields a mask of 0 and 255, which the bitwise operators below combine. The
    // threshold comes from the default options, the same ones the shared picture was compiled
    // with.
    const cv::Mat lineCore = art().ink >= CompileOptions{}.underLineInk;
    cv::Mat near;
    for (int frame = 1; frame <= 4; ++frame) {
        const cv::Mat alpha = placedAlpha(model().frames[std::size_t(frame - 1)]);
        const cv::Mat region = model().labels == frame;
        // Opaque over the whole region...
        EXPECT_EQ(cv::countNonZero(region & (alpha != 255)), 0) << "frame " << frame;
        // ...and beyond it only deep under the lines, within reach of the region.
        cv::dilate(region, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5}));
        // The 5 x 5 ellipse grows the region by 2 px, so visible pixels outside the region must be
        // within that reach and on a line's dark core as well.
        EXPECT_EQ(cv::countNonZero((alpha > 0) & ~region & ~(near & lineCore)), 0) << "frame " << frame;
        // Without this check, a frame cut exactly at the region's edge would satisfy the two
        // above.
        EXPECT_GT(cv::countNonZero((alpha > 0) & ~region), 0) << "frame " << frame << " does not reach under its lines";
        // Region frames are white.
        cv::Mat channels[4];
        // The whole rectangle is tested, so the colour must be white even where alpha is 0.
        cv::split(model().sheet(model().frames[std::size_t(frame - 1)].sheetRect), channels);
        EXPECT_EQ(cv::countNonZero(channels[0] != 255), 0);
    }
    // The frames cover the figure without gaps.
    cv::Mat covered(kCanvas, CV_8UC1, cv::Scalar(0));
    // Frames may overlap under the lines, so their masks are joined by OR; then each labelled
    // pixel must be covered by at least one of them.
    for (int frame = 1; frame <= 4; ++frame) covered |= placedAlpha(model().frames[std::size_t(frame - 1)]);
    EXPECT_EQ(cv::countNonZero((model().labels > 0) & (covered == 0)), 0);
}

TEST_F(CompiledPicture, LineArtFrameIsBlackWithTheInkAsAlpha) {
    const Frame& lineArt = model().frames.back();
    cv::Mat channels[4];
    cv::split(model().sheet(lineArt.sheetRect), channels);
    // The ink must arrive in the alpha channel unchanged, pixel for pixel, including the soft
    // edges of the lines.
    EXPECT_EQ(cv::countNonZero(channels[3] != art().ink), 0);
    EXPECT_EQ(cv::countNonZero(channels[0]), 0);
}

// The source size of each entry is that of the full canvas, not of the cut-out frame, and
// frameIndex counts from 1 although the array counts from 0.
TEST_F(CompiledPicture, SheetDescriptionListsFramesAndTheirIndex) {
    const auto doc = nlohmann::json::parse(sheetDescription(model()));
    EXPECT_EQ(doc["sheet"]["sheetContentWidth"], kCanvas.width * 3);
    EXPECT_EQ(doc["sheet"]["sheetContentHeight"], kCanvas.height * 2);
    ASSERT_EQ(doc["sheet"]["frames"].size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& f = doc["sheet"]["frames"][i];
        const Frame& frame = model().frames[i];
        EXPECT_EQ(f["x"], frame.sheetRect.x);
        EXPECT_EQ(f["y"], frame.sheetRect.y);
        EXPECT_EQ(f["width"], frame.sheetRect.width);
        EXPECT_EQ(f["height"], frame.sheetRect.height);
        EXPECT_EQ(f["sourceX"], frame.source.x);
        EXPECT_EQ(f["sourceY"], frame.source.y);
        EXPECT_EQ(f["sourceWidth"], kCanvas.width);
        EXPECT_EQ(f["sourceHeight"], kCanvas.height);
        EXPECT_EQ(doc["frameIndex"][frame.name], i + 1);
    }
}

// Outline coordinates have their origin at the canvas centre: on 240 x 180 the point (70, 90) is
// written as (-50, 0). The shape is a flat list x0, y0, x1, y1, so it has twice as many numbers as
// the piece has corners.
TEST_F(CompiledPicture, OutlineDescriptionIsCentredOnTheCanvas) {
    const auto doc = nlohmann::json::parse(outlineDescription(model()));
    const auto& data = doc["data"];
    ASSERT_EQ(data.size(), 4u);
    // The fifth frame is the line art, which gets no outline.
    EXPECT_FALSE(data.contains("42_05"));
    const auto& first = data["42_01"][0];
    EXPECT_EQ(first["pe_fixture_id"], "");
    EXPECT_EQ(first["density"], 2);
    EXPECT_EQ(first["filter"]["maskBits"], 65535);
    const Polygon& piece = model().fixtures[0][0];
    ASSERT_EQ(first["shape"].size(), 2 * piece.size());
    EXPECT_DOUBLE_EQ(first["shape"][0].get<double>(), piece[0].x - kCanvas.width / 2.0);
    EXPECT_DOUBLE_EQ(first["shape"][1].get<double>(), piece[0].y - kCanvas.height / 2.0);
}

TEST_F(CompiledPicture, ReportCoversEveryRegion) {
    const PictureReport& report = model().report;
    ASSERT_EQ(report.regions.size(), 4u);
    int fixtures = 0;
    for (const RegionReport& r : report.regions) {
        EXPECT_GE(r.fixtures, 1);
        EXPECT_GE(r.iou, 0.97) << r.name;
        fixtures += r.fixtures;
    }
    // The picture's total must equal the sum over its regions, and the JSON report must repeat it.
    EXPECT_EQ(report.fixtures, fixtures);
    EXPECT_GT(report.occupancy, 0.0);
    EXPECT_LT(report.occupancy, 1.0);
    EXPECT_THAT(textReport(report), HasSubstr("42_04"));
    const auto json = nlohmann::json::parse(jsonReport(report));
    EXPECT_EQ(json["regions"].size(), 4u);
    EXPECT_EQ(json["fixtures"], fixtures);
}

TEST_F(CompiledPicture, WritesTheModelFiles) {
    const auto out = testing::scratchDir() / "resources";
    writeModel(model(), out.string());
    const auto dir = out / "Resource" / "Images" / "Coloring_Models" / "42";
    // IMREAD_UNCHANGED keeps the alpha channel; the default mode would drop it and the comparison
    // with the four-channel sheet could not work.
    const cv::Mat sheet = cv::imread((dir / "model.png").string(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(sheet.size(), model().sheet.size());
    // NORM_INF is the largest difference of any channel value, so 0 means identical pixels.
    EXPECT_EQ(cv::norm(sheet, model().sheet, cv::NORM_INF), 0.0);
    std::ifstream description(dir / "model");
    // Both sides are parsed first, so spacing does not matter.
    EXPECT_EQ(nlohmann::json::parse(description), nlohmann::json::parse(sheetDescription(model())));
    EXPECT_TRUE(std::filesystem::exists(dir / "modelPhysics"));
}

// The 240 x 180 canvas grows by 256 / 240, which makes it 256 x 192. The disc's centre (70, 90)
// lands near (75, 96), and x = 15 lands at 16.
TEST_F(CompiledPicture, ThumbnailIsTheWhitePictureOnATransparentPage) {
    const cv::Mat thumb = pictureThumbnail(art(), model().labels, 256);
    ASSERT_EQ(thumb.size(), cv::Size(256, 192));
    EXPECT_EQ(thumb.at<cv::Vec4b>(2, 2)[3], 0);                  // page
    EXPECT_EQ(thumb.at<cv::Vec4b>(96, 75), cv::Vec4b(255, 255, 255, 255)); // inside the disc
    // The disc's outer line crosses the middle row at x = 15 on the canvas.
    const cv::Vec4b line = thumb.at<cv::Vec4b>(96, 16);
    EXPECT_LT(line[0], 128);
    EXPECT_GT(line[3], 200);
}

TEST(PictureThumbnail, LinesStayBoldAtGridSize) {
    // A 1060 px tall canvas with 12 px lines shrinks by 4: its lines would be 3 px wide.
    const cv::Size canvas{750, 1060};
    // The divider joins both sides of the rectangle, so there are two rooms, and with the line art
    // three frames.
    const LineArt art = testing::drawing("<rect x='100' y='100' width='550' height='860'/>"
                                         "<line x1='100' y1='530' x2='650' y2='530'/>",
                                         canvas, 12);
    const Segmentation s = segment(art, testing::sidecar(canvas, 3), "picture 1");
    // The height sets the scale, 256 / 1060, so the width becomes 750 * 256 / 1060, about 181. The
    // last argument is the line weight in thumbnail pixels that the check below expects.
    const cv::Mat thumb = pictureThumbnail(art, s.labels, 256, 7.0);
    ASSERT_EQ(thumb.size(), cv::Size(181, 256));
    cv::Mat channels[4];
    cv::split(thumb, channels);
    // Transparent pixels may hold any colour, so only those that are mostly opaque count as line.
    const cv::Mat dark = (channels[0] < 128) & (channels[3] > 128);
    EXPECT_NEAR(lineWeight(dark), 7.0, 1.5);
    // Row 64, column 90 lies in the upper room, as the divider falls near row 128.
    EXPECT_EQ(thumb.at<cv::Vec4b>(64, 90), cv::Vec4b(255, 255, 255, 255)) << "the rooms stay white";
    EXPECT_EQ(thumb.at<cv::Vec4b>(5, 5)[3], 0) << "the page stays transparent";
}

TEST(BlankThumbnail, IsAWhiteCanvasWithASoftBorder) {
    const cv::Mat thumb = blankThumbnail();
    ASSERT_EQ(thumb.size(), cv::Size(256, 202));
    EXPECT_EQ(thumb.at<cv::Vec4b>(101, 128), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(thumb.at<cv::Vec4b>(0, 0)[3], 0);          // rounded corner
    EXPECT_LT(thumb.at<cv::Vec4b>(101, 1)[0], 230);      // grey at the edge
    EXPECT_EQ(thumb.at<cv::Vec4b>(101, 1)[3], 255);
}

// The sheet is 260 x 180 and the line art takes 240 x 180 of it. The strip of 20 px that remains
// is narrower than each of the four regions, the smallest of which is the disc of about 44 px.
TEST(CompilePicture, FramesThatDoNotFitTheSheetAreAnError) {
    const LineArt art = testing::drawing(kElements, kCanvas);
    Sidecar tight = testing::sidecar(kCanvas, 5);
    tight.sheet = {kCanvas.width + 20, kCanvas.height};
    EXPECT_THAT([&] { compilePicture("42", art, tight); },
                ::testing::ThrowsMessage<Error>(
                    ::testing::AllOf(HasSubstr("picture 42"), HasSubstr("do not fit into the 260x180 sheet"), HasSubstr("%"))));
}

TEST(CompilePicture, DetailLineStaysInTheLineArtAndMakesNoRegion) {
    // The ring's inner circle is a detail line: disc and ring are one region.
    const std::string elements = "<circle cx='70' cy='90' r='55'/><circle class='detail' cx='70' cy='90' r='22'/>"
                                 "<rect x='140' y='30' width='80' height='120'/><line x1='140' y1='90' x2='220' y2='90'/>";
    const LineArt art = testing::drawing(elements, kCanvas);
    const PictureModel model = compilePicture("42", art, testing::sidecar(kCanvas, 4));
    ASSERT_EQ(model.frames.size(), 4u);
    // This is the rightmost point of the inner circle, on the detail line itself.
    const cv::Point onDetail{70 + 22, 90};
    cv::Mat channels[4];
    cv::split(model.sheet(model.frames.back().sheetRect), channels);
    EXPECT_GE(channels[3].at<uint8_t>(onDetail), 200) << "the detail line is in the line-art frame";
    const int region = model.labels.at<int>(onDetail);
    EXPECT_GT(region, 0);
    // Column 70 is the disc's centre and column 30 lies between the circles, 40 px from the
    // centre; both must share the label found on the line.
    EXPECT_EQ(model.labels.at<int>(90, 70), region);
    EXPECT_EQ(model.labels.at<int>(90, 30), region);
    // The region's outline covers the disc inside the detail line.
    bool inside = false;
    for (const Polygon& piece : model.fixtures[std::size_t(region - 1)]) {
        // Without distances the test returns 1 inside, 0 on an edge and -1 outside, so a point
        // exactly on an edge does not count as inside.
        inside = inside || cv::pointPolygonTest(std::vector<cv::Point2f>(piece.begin(), piece.end()), {70, 90}, false) > 0;
    }
    EXPECT_TRUE(inside);
}

// The divider ends at x = 200 and the box at 220, so the halves meet through the gap. The sidecar
// expects one frame in each half, which lets the error name both frames.
TEST(CompilePicture, OpenLineStopsTheCompile) {
    // The box's divider stops short of its right side, so its halves are one region.
    const std::string open = "<rect x='20' y='20' width='200' height='140'/><line x1='20' y1='90' x2='200' y2='90'/>";
    const LineArt art = testing::drawing(open, kCanvas);
    EXPECT_THAT([&] { compilePicture("8", art, testing::sidecar(kCanvas, 3, {{1, {100, 50}}, {2, {100, 130}}})); },
                ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 8"), HasSubstr("frames 1"),
                                                                 HasSubstr("and 2"), HasSubstr("open"))));
}

} // namespace
} // namespace modelc
