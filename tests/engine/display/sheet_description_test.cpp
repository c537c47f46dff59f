/*
 * Checks the parser that turns a sheet's JSON description into frames and an index of names. One
 * test reads a sound document and compares frames, sizes and look-ups; the parameterised one feeds
 * in broken documents and expects an error whose text contains the given phrase. A result carries
 * either a value or an error message, so the tests settle which before they read one.
 */
#include "engine/display/sheet_description.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SheetDescription, ReadsTrimmedAndUntrimmedFramesAndTheirNames) {
    auto d = parseSheetDescription(R"({"sheet": {"frames": [
        {"x": 4, "y": 6, "width": 10, "height": 20, "sourceX": 30, "sourceY": 40, "sourceWidth": 100, "sourceHeight": 200},
        {"x": 0, "y": 30, "width": 100, "height": 200}],
        "sheetContentWidth": 128, "sheetContentHeight": 256},
        "frameIndex": {"7_01": 1, "7_02": 2}})");
    ASSERT_TRUE(d) << d.error();
    const SheetDescription& s = d.value();
    ASSERT_EQ(s.sheet.frames.size(), 2u);
    EXPECT_EQ(s.sheet.frames[0].rect, (Rect{4, 6, 14, 26}));
    // The source fields say where the trimmed part lay in the full picture, so the untrimmed
    // rectangle, counted from the trimmed corner, starts at (−30, −40) and ends at (100 − 30, 200
    // − 40). Frames are numbered from 1 in `canvasSize`, from 0 in the vector.
    EXPECT_EQ(s.sheet.frames[0].untrimmed, (Rect{-30, -40, 70, 160}));
    EXPECT_FALSE(s.sheet.frames[1].untrimmed);
    EXPECT_EQ(s.canvasSize(1), (Vec2{100, 200}));
    // The second frame has no source fields, so its own size counts.
    EXPECT_EQ(s.canvasSize(2), (Vec2{100, 200}));
    EXPECT_EQ(s.sheet.sheetContentWidth, 128);
    EXPECT_EQ(s.frameNumber("7_02"), 2u);
    EXPECT_FALSE(s.frameNumber("7_03"));
}

struct Broken {
    const char* name;
    const char* text;
    const char* says;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name rather than its
// raw bytes.
void PrintTo(const Broken& c, std::ostream* out) { *out << c.name; }


class BrokenSheetDescription : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenSheetDescription, FailsNamingTheProblem) {
    auto d = parseSheetDescription(GetParam().text);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().find(GetParam().says), std::string::npos) << d.error();
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenSheetDescription,
    ::testing::Values(
        Broken{"NotJson", "{\"sheet\": ", "not a JSON object"},
        Broken{"NoSheet", "{}", "no \"sheet\""},
        Broken{"NoFrames", R"({"sheet": {"frames": []}})", "no frames"},
        Broken{"MissingField", R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 5}]}})", "missing \"height\""},
        Broken{"TextForANumber", R"({"sheet": {"frames": [{"x": "0", "y": 0, "width": 5, "height": 5}]}})", "not a number"},
        Broken{"Negative", R"({"sheet": {"frames": [{"x": -1, "y": 0, "width": 5, "height": 5}]}})", "out of range"},
        Broken{"Huge", R"({"sheet": {"frames": [{"x": 1e30, "y": 0, "width": 5, "height": 5}]}})", "out of range"},
        Broken{"NoArea", R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 0, "height": 5}]}})", "no area"},
        Broken{"HalfTrimmed", R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 5, "height": 5, "sourceX": 1}]}})",
               "missing \"sourceY\""},
        Broken{"IndexPastTheFrames", R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 5, "height": 5}]},
                                         "frameIndex": {"1_02": 2}})",
               "points at no frame"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace engine
