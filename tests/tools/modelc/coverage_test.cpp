#include "tools/modelc/coverage.h"

#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/modelc/fixtures.h"
#include "tools/modelc/error.h"
#include "tools/modelc/model.h"
#include "tools/modelc/report.h"

namespace modelc {
namespace {

using ::testing::HasSubstr;

const cv::Size kCanvas{240, 180};
const std::string& kRooms = testing::kRingDiscAndBox;
// A head with a friendly eye drawn in detail lines: the white, a black pupil and a white
// highlight on it are closed areas a child sees, all under the head's frame.
const std::string kHead = "<circle cx='120' cy='90' r='70'/>"
                          "<g class='detail'><circle cx='140' cy='70' r='24' fill='white'/>"
                          "<circle cx='144' cy='72' r='12' fill='black'/><circle cx='147' cy='68' r='7' fill='white'/></g>";

PictureModel compiled(const std::string& elements, int frames, CompileOptions options = {}) {
    return compilePicture("7", testing::drawing(elements, kCanvas), testing::sidecar(kCanvas, frames), options);
}

bool has(const CoverageReport& report, CoverageFault fault) {
    for (const CoverageProblem& p : report.problems) {
        if (p.fault == fault) return true;
    }
    return false;
}

TEST(Coverage, SoundPicturesHaveEveryClosedAreaUnderOneRegion) {
    struct Case {
        const char* what;
        std::string elements;
        int frames;
        int areas; // closed areas of paper as a flood fill sees them
    };
    const Case cases[] = {
        {"rooms", kRooms, 5, 4},
        {"an eye and its highlight on a head", kHead, 2, 3},
    };
    for (const Case& c : cases) {
        const PictureModel model = compiled(c.elements, c.frames);
        EXPECT_EQ(model.report.areas, c.areas) << c.what;
        EXPECT_TRUE(model.report.coverageFaults.empty()) << c.what << ": " << model.report.coverageFaults.front();
        EXPECT_THAT(progressLine(model.report), HasSubstr(std::to_string(c.areas) + " closed areas, 0 faults")) << c.what;
    }
}

// Drawings whose regions come out right by the walls alone, yet show the child something else.
TEST(Coverage, DrawingsThatLeaveDeadPaperOrHideALineFailTheCompile) {
    struct Case {
        const char* what;
        std::string elements;
        int frames;
        const char* says;
    };
    const Case cases[] = {
        // The eye sticks out of the head: between its detail line and the head's outline lies
        // paper that belongs to the page, so no tap ever colours it.
        {"eye past the head's outline",
         "<circle cx='100' cy='90' r='60'/><circle class='detail' cx='160' cy='60' r='26' fill='white'/>", 2,
         "under no region"},
        // A detail line that closes a shape off on the page: the shape looks colourable.
        {"detail ring on the page", "<rect x='20' y='20' width='100' height='140'/><circle class='detail' cx='180' cy='90' r='30'/>",
         2, "under no region"},
        // A white detail patch over the wall between two halves: the child sees one area, the
        // model two, and a tap colours half of it.
        {"wall hidden under a patch",
         "<rect x='20' y='20' width='200' height='140'/><line x1='120' y1='20' x2='120' y2='160'/>"
         "<rect class='detail' x='100' y='40' width='40' height='100' fill='white' stroke='none'/>",
         3, "lies under two regions"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT([&] { compiled(c.elements, c.frames); },
                    ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 7"), HasSubstr(c.says))))
            << c.what;
        CompileOptions lenient;
        lenient.coverageIsError = false;
        const PictureModel model = compiled(c.elements, c.frames, lenient);
        ASSERT_FALSE(model.report.coverageFaults.empty()) << c.what;
        EXPECT_THAT(warnings(model.report), HasSubstr(c.says)) << c.what;
    }
}

// The check looks at what the app shows, so a model broken after its regions were found
// (a frame lost, misplaced or doubled in the sheet, outlines mixed up) fails it too.
TEST(Coverage, FindsFramesAndOutlinesThatDoNotMatchTheDrawing) {
    const LineArt art = testing::drawing(kRooms, kCanvas);
    const PictureModel sound = compilePicture("7", art, testing::sidecar(kCanvas, 5));
    const int ring = sound.labels.at<int>(90, 25), disc = sound.labels.at<int>(90, 70);
    const int top = sound.labels.at<int>(60, 180), bottom = sound.labels.at<int>(120, 180);
    ASSERT_EQ(std::set<int>({ring, disc, top, bottom}).size(), 4u);

    struct Case {
        const char* what;
        std::function<void(PictureModel&)> breakIt;
        CoverageFault fault;
        cv::Point near; // a point of the area (or the page) where the fault shows
    };
    const Case cases[] = {
        {"a frame emptied", [&](PictureModel& m) { m.sheet(m.frames[std::size_t(top - 1)].sheetRect).setTo(cv::Scalar::all(0)); },
         CoverageFault::Dead, {180, 60}},
        {"a frame moved down onto its neighbour",
         [&](PictureModel& m) { m.frames[std::size_t(top - 1)].source.y += 12; }, CoverageFault::Overlap, {180, 120}},
        {"a frame moved out past the picture",
         [&](PictureModel& m) { m.frames[std::size_t(top - 1)].source.x += 14; }, CoverageFault::Spill, {230, 60}},
        {"a frame shown twice",
         [&](PictureModel& m) { m.frames[std::size_t(bottom - 1)] = m.frames[std::size_t(top - 1)]; }, CoverageFault::Overlap,
         {180, 60}},
        {"two regions' outlines swapped",
         [&](PictureModel& m) { std::swap(m.fixtures[std::size_t(top - 1)], m.fixtures[std::size_t(bottom - 1)]); },
         CoverageFault::Unhittable, {180, 60}},
    };
    EXPECT_TRUE(checkCoverage(art.ink, false, sound.sheet, sound.frames, sound.fixtures).problems.empty());
    for (const Case& c : cases) {
        PictureModel broken = sound;
        broken.sheet = sound.sheet.clone();
        c.breakIt(broken);
        const CoverageReport report = checkCoverage(art.ink, false, broken.sheet, broken.frames, broken.fixtures);
        ASSERT_TRUE(has(report, c.fault)) << c.what;
        for (const CoverageProblem& p : report.problems) {
            if (p.fault != c.fault) continue;
            EXPECT_EQ(sound.labels.at<int>(p.at), sound.labels.at<int>(c.near))
                << c.what << " shows at (" << p.at.x << ", " << p.at.y << ")";
            EXPECT_GT(p.pixels, 0) << c.what;
            break;
        }
    }
}

TEST(Coverage, ProblemsNameTheFramesAndThePlace) {
    const struct {
        CoverageProblem problem;
        const char* says;
    } cases[] = {
        {{CoverageFault::Dead, {5, 6}, 40, 0, 0}, "closed area at (5, 6) has 40 px of paper under no region"},
        {{CoverageFault::Split, {5, 6}, 40, 3, 12}, "under two regions, 9_03 and 9_12"},
        {{CoverageFault::Spill, {5, 6}, 40, 3, 0}, "9_03 spills 40 px at (5, 6) onto the page"},
        {{CoverageFault::Spill, {5, 6}, 40, 3, 4}, "9_03 spills 40 px at (5, 6) into the area of 9_04"},
        {{CoverageFault::Overlap, {5, 6}, 40, 3, 4}, "9_03 and 9_04 both cover 40 px"},
        {{CoverageFault::Unhittable, {5, 6}, 40, 3, 0}, "deep inside 9_03, hits no region"},
    };
    for (const auto& c : cases) EXPECT_THAT(describeProblem(c.problem, "9"), HasSubstr(c.says));
}

} // namespace
} // namespace modelc
