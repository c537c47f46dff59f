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
    EXPECT_EQ(art.ink.at<uint8_t>(45, 30), 0);
    EXPECT_EQ(art.ink.at<uint8_t>(2, 2), 0);
    EXPECT_GE(art.ink.at<uint8_t>(45, 10), 200);
    const Segmentation s = segment(art, testing::sidecar({120, 90}, 3), "picture 3");
    EXPECT_EQ(s.regions.size(), 2u);
}

TEST(LineArt, SvgIsRenderedAtTheCanvasSize) {
    const LineArt art = testing::drawing("<rect x='10' y='10' width='80' height='40'/>", {100, 60}, 2);
    ASSERT_EQ(art.ink.size(), cv::Size(100, 60));
    EXPECT_EQ(art.ink.at<uint8_t>(30, 50), 0);
    EXPECT_GE(art.ink.at<uint8_t>(10, 50), 200);
}

TEST(LineArt, UnreadableOrMismatchedDrawingsAreErrors) {
    EXPECT_THAT([] { loadLineArt("/nonexistent/4.svg", {10, 10}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(::testing::AllOf(HasSubstr("picture 4"), HasSubstr("cannot read drawing"))));
    EXPECT_THAT([] { loadLineArt("/nonexistent/4.png", {10, 10}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("cannot read drawing")));
    const auto broken = testing::scratchDir() / "broken.svg";
    std::ofstream(broken) << "<svg xmlns='http://www.w3.org/2000/svg'><rect";
    EXPECT_THAT([&] { loadLineArt(broken.string(), {10, 10}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("picture 4")));
    EXPECT_THAT([] { loadLineArt(kTwoRooms, {121, 90}, "picture 4"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("is 120x90 but the canvas is 121x90")));
}

} // namespace
} // namespace modelc
