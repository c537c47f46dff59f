// Checks the picture models the build made from assets/pictures against the table of
// shipped pictures. A picture whose drawing or sidecar is not in the tree yet is skipped.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/lineart.h"
#include "tools/modelc/model.h"
#include "tools/modelc/sidecar.h"

namespace modelc {
namespace {

namespace fs = std::filesystem;

// What a built model must look like. The frame count includes the line art, so picture 1 with 28
// frames has 27 regions, and nocolor is the full name of a frame, not its number.
struct Shipped {
    int id;
    int frames;
    cv::Size canvas;
    cv::Size sheet;
    const char* nocolor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shipped;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Shipped& s, std::ostream* out) { *out << "picture " << s.id; }

// Numbers 6 and 18 are left out because they are blank pictures, which the last test checks on its
// own.
const Shipped kShipped[] = {
    {1, 28, {750, 1060}, {1424, 1424}, "1_08"},    {2, 36, {694, 1060}, {1526, 1526}, "2_14"},
    {3, 18, {552, 1060}, {788, 1768}, "3_04"},     {4, 24, {892, 1060}, {1478, 1534}, "4_06"},
    {5, 25, {932, 1060}, {1602, 1872}, "5_22"},    {7, 15, {1036, 1060}, {1038, 2568}, "7_07"},
    {8, 27, {1018, 1060}, {1502, 1502}, "8_10"},   {9, 27, {998, 1060}, {1776, 1790}, "9_12"},
    {10, 16, {1076, 1060}, {2086, 2086}, "10_14"}, {11, 19, {1560, 868}, {2080, 2080}, "11_05"},
    {12, 29, {1560, 888}, {1974, 1974}, "12_14"},  {13, 14, {616, 530}, {1070, 1070}, "13_07"},
    {14, 26, {545, 530}, {972, 732}, "14_12"},     {15, 21, {780, 475}, {1714, 509}, "15_03"},
    {16, 15, {658, 530}, {1434, 532}, "16_04"},    {17, 34, {1000, 1060}, {1996, 1854}, "17_20"},
};

// An unreadable file gives a JSON null and a malformed one a discarded value, without an
// exception. Callers catch both with is_object().
nlohmann::json readJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
}

// Pads the frame to two digits: picture 3, frame 4 gives "3_04", and picture 17, frame 20 gives
// "17_20".
std::string frameName(int id, int frame) {
    return std::to_string(id) + "_" + (frame < 10 ? "0" : "") + std::to_string(frame);
}

class ShippedModel : public ::testing::TestWithParam<Shipped> {};

// Reads the files the build wrote and compiles nothing. The source folder only decides whether the
// picture is skipped; the values checked come from the resource folder.
TEST_P(ShippedModel, MatchesTheTableAndHasValidOutlines) {
    const Shipped& p = GetParam();
    const fs::path sources = fs::path(TEST_SOURCE_DIR) / "assets" / "pictures";
    const std::string id = std::to_string(p.id);
    if (!fs::exists(sources / (id + ".svg")) || !fs::exists(sources / (id + ".json"))) {
        GTEST_SKIP() << "picture " << id << " has no drawing and sidecar in " << sources << " yet";
    }
    const fs::path dir = fs::path(TEST_RESOURCE_DIR) / "Resource" / "Images" / "Coloring_Models" / std::to_string(p.id);

    const nlohmann::json sheet = readJson(dir / "model");
    ASSERT_TRUE(sheet.is_object()) << "no sheet description in " << dir;
    EXPECT_EQ(sheet["sheet"]["sheetContentWidth"], p.sheet.width);
    EXPECT_EQ(sheet["sheet"]["sheetContentHeight"], p.sheet.height);
    const nlohmann::json& frames = sheet["sheet"]["frames"];
    // This has to stop the test on a mismatch, since the loop below fills rects from this array
    // and rects.back() needs at least one entry.
    ASSERT_EQ(frames.size(), std::size_t(p.frames));
    std::vector<cv::Rect> rects;
    for (const auto& f : frames) {
        EXPECT_EQ(f["sourceWidth"], p.canvas.width);
        EXPECT_EQ(f["sourceHeight"], p.canvas.height);
        const cv::Rect r{f["x"].get<int>(), f["y"].get<int>(), f["width"].get<int>(), f["height"].get<int>()};
        // The intersection with the sheet equals the rectangle only when the rectangle lies wholly
        // inside it.
        EXPECT_EQ(r & cv::Rect({0, 0}, p.sheet), r) << "frame outside the sheet";
        // Each frame is compared with those before it, which covers every pair once. Frames that
        // merely touch have an empty intersection and pass.
        for (const cv::Rect& other : rects) EXPECT_TRUE((r & other).empty()) << "frames overlap in the sheet";
        rects.push_back(r);
    }
    EXPECT_EQ(rects.back().size(), p.canvas) << "the line-art frame has the canvas size";
    for (int frame = 1; frame <= p.frames; ++frame) EXPECT_EQ(sheet["frameIndex"][frameName(p.id, frame)], frame);
    EXPECT_TRUE(sheet["frameIndex"].contains(p.nocolor));

    // A missing file gives an empty image rather than an exception, and the size check then fails.
    const cv::Mat image = cv::imread((dir / "model.png").string(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(image.size(), p.sheet);
    EXPECT_EQ(image.channels(), 4);

    const nlohmann::json physics = readJson(dir / "modelPhysics");
    ASSERT_TRUE(physics.is_object()) << "no outline description in " << dir;
    const nlohmann::json& data = physics["data"];
    EXPECT_EQ(data.size(), std::size_t(p.frames - 1));
    EXPECT_FALSE(data.contains(frameName(p.id, p.frames))) << "the line-art frame has no body";
    // Collects the pieces of all regions, so that overlaps between different regions are found
    // after the loop.
    std::vector<Polygon> everyPiece;
    for (int frame = 1; frame < p.frames; ++frame) {
        const std::string name = frameName(p.id, frame);
        ASSERT_TRUE(data.contains(name)) << name;
        const nlohmann::json& fixtures = data[name];
        EXPECT_GE(fixtures.size(), 1u) << name << " has no fixtures";
        std::vector<Polygon> pieces;
        for (const auto& fixture : fixtures) {
            EXPECT_EQ(fixture["density"], 2);
            EXPECT_EQ(fixture["friction"], 0);
            EXPECT_EQ(fixture["bounce"], 0);
            EXPECT_EQ(fixture["pe_fixture_id"], "");
            EXPECT_EQ(fixture["filter"], (nlohmann::json{{"categoryBits", 1}, {"maskBits", 65535}, {"groupIndex", 0}}));
            Polygon polygon;
            const auto& shape = fixture["shape"];
            // Corners are stored as a flat list of x and y, so each step takes two numbers.
            for (std::size_t i = 0; i + 1 < shape.size(); i += 2) {
                polygon.push_back({shape[i].get<double>(), shape[i + 1].get<double>()});
                // Coordinates are measured from the canvas centre, with 1 px of slack. For picture
                // 1, 750 x 1060, x may reach 376 and y 531 either way.
                EXPECT_LE(std::abs(polygon.back().x), p.canvas.width / 2.0 + 1) << name;
                EXPECT_LE(std::abs(polygon.back().y), p.canvas.height / 2.0 + 1) << name;
            }
            // This also demands a positive signed area, on which the sums below depend: a piece
            // wound the other way would be subtracted.
            EXPECT_TRUE(testing::isFixturePolygon(polygon)) << name;
            pieces.push_back(polygon);
        }
        // Areas add up to the area of the union only without overlap: two pieces of 10 px² sharing
        // 1 px² sum to 20 but cover 19.
        EXPECT_NEAR(testing::unionArea(pieces), testing::summedArea(pieces), 0.01) << name << ": pieces overlap";
        everyPiece.insert(everyPiece.end(), pieces.begin(), pieces.end());
    }
    // The tolerance is wider than for one region, as rounding to Clipper's integer grid adds up
    // over many more pieces.
    EXPECT_NEAR(testing::unionArea(everyPiece), testing::summedArea(everyPiece), 0.5) << "regions overlap";

    const cv::Mat thumb = cv::imread(
        (fs::path(TEST_RESOURCE_DIR) / "Resource" / "Levels" / ("level_" + std::to_string(p.id) + ".png")).string(),
        cv::IMREAD_UNCHANGED);
    // Must stop the test on an empty image, because the ratio below divides by its height.
    ASSERT_FALSE(thumb.empty()) << "no thumbnail";
    EXPECT_EQ(std::max(thumb.cols, thumb.rows), 256);
    // Whole pixels shift the ratio a little: picture 11, 1560 x 868, shrinks to about 256 x 142,
    // which is 1.803 against 1.797.
    EXPECT_NEAR(double(thumb.cols) / thumb.rows, double(p.canvas.width) / p.canvas.height, 0.02);
}

// The suffix must be unique for each case, which holds as long as no id appears twice in the
// table.
INSTANTIATE_TEST_SUITE_P(Pictures, ShippedModel, ::testing::ValuesIn(kShipped),
                         [](const auto& test) { return "Picture" + std::to_string(test.param.id); });

// Pictures the build still compiles with --lenient, from the compiler's own list.
std::set<std::string> lenientPictures() {
    // If the list cannot be opened, the loop does not run and the empty set holds every picture to
    // the strict limits.
    std::ifstream in(fs::path(TEST_SOURCE_DIR) / "tools" / "modelc" / "lenient_pictures.txt");
    std::set<std::string> ids;
    for (std::string line; std::getline(in, line);) {
        // Only lines made entirely of digits count, so notes and blank lines are passed over, but
        // so is a number followed by a space.
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.insert(line);
    }
    return ids;
}

// The set is drawn for a child's finger on the smallest phone: every closed area of paper
// takes colour from one region, no region is too thin to hit, at most a fifth of the regions
// one may colour hold less paper than a fingertip, and the lines look alike on screen in every
// picture. Pictures still on the lenient list keep to the older limits: 2.5 mm across, and a
// quarter of their regions small, counted over all of them.
TEST(ShippedPictures, SuitAChildsFingerOnAPhone) {
    const fs::path sources = fs::path(TEST_SOURCE_DIR) / "assets" / "pictures";
    const std::set<std::string> lenient = lenientPictures();
    // The lenient pictures share one pair of counters, so a picture with many small regions can be
    // balanced by the others.
    int lenientColorable = 0, lenientSmall = 0, compiled = 0;
    for (const Shipped& p : kShipped) {
        const std::string id = std::to_string(p.id);
        if (!fs::exists(sources / (id + ".svg")) || !fs::exists(sources / (id + ".json"))) continue;
        const bool older = lenient.contains(id);
        const Sidecar sidecar = loadSidecar((sources / (id + ".json")).string(), "picture " + id);
        // Drops the id and the underscore and reads the rest as decimal: "5_22" gives 22 and
        // "1_08" gives 8.
        EXPECT_EQ(sidecar.nocolor, std::stoi(std::string(p.nocolor).substr(id.size() + 1))) << "picture " << id;
        CompileOptions options; // everything counted below, so that every fault is named
        // With these switches on, the compile would throw at the first such fault and end the
        // whole test. Other errors still throw.
        options.thinIsError = options.smallIsError = options.coverageIsError = false;
        // Has to be set before the compile, which uses the limit to mark regions as thin.
        if (older) options.touch.thinMm = 2.5;
        // Compiles the picture afresh from its sources, so the result does not depend on the files
        // the build wrote.
        const PictureModel model =
            compilePicture(id, loadLineArt((sources / (id + ".svg")).string(), sidecar.canvas, "picture " + id), sidecar,
                           options);
        for (const RegionReport& r : model.report.regions) {
            EXPECT_FALSE(r.thin) << r.name << " near (" << r.inside.x << ", " << r.inside.y << ") is " << r.discMm
                                 << " mm across";
        }
        EXPECT_GE(model.report.lineMm, 0.6) << "picture " << id;
        EXPECT_LE(model.report.lineMm, 0.8) << "picture " << id;
        if (older) {
            lenientColorable += model.report.colourable;
            lenientSmall += model.report.small;
        } else {
            for (const std::string& fault : model.report.coverageFaults) ADD_FAILURE() << "picture " << id << ": " << fault;
            // Strict pictures are judged one at a time, each on its own counts.
            EXPECT_FALSE(model.report.touch.tooManySmall(model.report.small, model.report.colourable))
                << "picture " << id << ": " << model.report.small << " of " << model.report.colourable
                << " colourable regions are under a fingertip";
        }
        ++compiled;
    }
    // GTEST_SKIP returns at once; otherwise an empty tree would pass the check below with 0 <= 0.
    if (compiled == 0) GTEST_SKIP() << "no pictures in " << sources;
    // Multiplying keeps the quarter exact in integers: 5 small regions of 20 pass, while 6 give 24
    // and fail.
    EXPECT_LE(lenientSmall * 4, lenientColorable)
        << lenientSmall << " of " << lenientColorable << " colourable regions of the lenient pictures are under a fingertip";
}

TEST(ShippedModel, BlankPicturesHaveThumbnailsOnly) {
    // Blank pictures have nothing to compile, so they need a thumbnail with alpha but must have no
    // model folder. A folder left over from an earlier build would fail this too.
    for (int id : {6, 18}) {
        const fs::path levels = fs::path(TEST_RESOURCE_DIR) / "Resource" / "Levels";
        const cv::Mat thumb = cv::imread((levels / ("level_" + std::to_string(id) + ".png")).string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(thumb.empty()) << "no thumbnail for blank picture " << id;
        EXPECT_EQ(thumb.channels(), 4);
        EXPECT_FALSE(fs::exists(fs::path(TEST_RESOURCE_DIR) / "Resource" / "Images" / "Coloring_Models" / std::to_string(id)));
    }
}

} // namespace
} // namespace modelc
