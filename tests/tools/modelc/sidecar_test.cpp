/*
 * Checks how parseSidecar turns JSON text into a Sidecar and how it refuses bad text. One full
 * sidecar and one with only the required keys fix the values read and the defaults. A table of
 * broken texts then runs through one parameterised test, where each must raise an Error that
 * carries the picture label passed by the caller.
 */
#include "tools/modelc/sidecar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/modelc/error.h"
#include "tests/test_names.h"

namespace modelc {
namespace {

using ::testing::HasSubstr;

TEST(Sidecar, ReadsEveryField) {
    const Sidecar s = parseSidecar(R"({ "canvas": [750, 1060], "sheet": [1424, 1424], "frames": 28,
        "outside": true, "nocolor": 8, "points": { "8": [554, 290.5], "3": [10, 20] } })",
                                   "picture 1");
    EXPECT_EQ(s.canvas, cv::Size(750, 1060));
    EXPECT_EQ(s.sheet, cv::Size(1424, 1424));
    EXPECT_EQ(s.frames, 28);
    // One frame is not a region, so 28 frames give 28 - 1 = 27 regions.
    EXPECT_EQ(s.regionCount(), 27);
    EXPECT_TRUE(s.outside);
    EXPECT_EQ(s.nocolor, 8);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.points.at(8), cv::Point2d(554, 290.5));
    EXPECT_EQ(s.points.at(3), cv::Point2d(10, 20));
}

TEST(Sidecar, OutsideAndPointsAreOptional) {
    const Sidecar s = parseSidecar(R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3})", "picture 1");
    EXPECT_FALSE(s.outside);
    // Zero can stand for no region at all, since region numbers start at 1.
    EXPECT_EQ(s.nocolor, 0);
    EXPECT_TRUE(s.points.empty());
}

// A broken sidecar text and a fragment its error message must contain; the fragment also goes into
// the test's name.
struct BadSidecar {
    const char* text;
    const char* message;
};

class BadSidecars : public ::testing::TestWithParam<BadSidecar> {};

TEST_P(BadSidecars, AreErrorsNamingThePicture) {
    EXPECT_THAT([&] { parseSidecar(GetParam().text, "picture 5"); },
                ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 5"), HasSubstr(GetParam().message))));
}

// With 3 frames the regions are 1 and 2, so 3 is refused both as nocolor and as the key of a
// point. A single frame is refused because it would leave no region. On a 10 x 10 canvas x runs
// from 0 to 9, so the point [10, 1] lies just outside. Some cases share a message, so the index is
// passed to the naming as well: GoogleTest needs unique names within a suite.
INSTANTIATE_TEST_SUITE_P(
    Sidecar, BadSidecars,
    ::testing::Values(BadSidecar{"{", "not valid JSON"}, BadSidecar{"[1, 2]", "JSON object"},
                      BadSidecar{R"({"sheet": [30, 30], "frames": 3})", "\"canvas\""},
                      BadSidecar{R"({"canvas": [10], "sheet": [30, 30], "frames": 3})", "\"canvas\""},
                      BadSidecar{R"({"canvas": [10, -1], "sheet": [30, 30], "frames": 3})", "not a usable size"},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 1})", "\"frames\""},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": "3"})", "\"frames\""},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "outside": 1})", "\"outside\""},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "nocolor": 3})", "\"nocolor\""},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "nocolor": "1"})", "\"nocolor\""},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "points": {"3": [1, 1]}})",
                                 "not a region frame number"},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "points": {"x": [1, 1]}})",
                                 "not a region frame number"},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "points": {"1": [1]}})",
                                 "[x, y]"},
                      BadSidecar{R"({"canvas": [10, 10], "sheet": [30, 30], "frames": 3, "points": {"1": [10, 1]}})",
                                 "outside the canvas"}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, testCase.param.message); });

TEST(Sidecar, MissingFileIsAnError) {
    EXPECT_THAT([] { loadSidecar("/nonexistent/5.json", "picture 5"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("cannot read sidecar")));
}

} // namespace
} // namespace modelc
