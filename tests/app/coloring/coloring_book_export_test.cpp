// The board's picture export, as the photo gallery receives it.

#include <gtest/gtest.h>

#include <cstring>

#include "app/coloring/coloring_book.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/platform/sdl.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

// Opens one board in a headless app and exports its picture. start() is apart from SetUp() because
// the screen size must be in the options before the host starts, and the size cases bring their
// own. `board` is declared after `host`, so it is destroyed first, while the app it was built on
// still exists.
class BoardExportTest : public ::testing::Test {
protected:
    void SetUp() override { start(1136, 640); }
    void start(int screenWidth, int screenHeight) {
        host.options.screen = {screenWidth, screenHeight};
        host.start();
        view = &host.engine().sceneLayer().add<engine::Group>();
    }
    ColoringBook& open(int id) {
        // The new board is built before the old one is released, so a second call would briefly
        // have both in `view`.
        board = std::make_unique<ColoringBook>(host.app(), BoardParams{.levelId = id, .view = view});
        return *board;
    }
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) host.engine().frame();
    }
    static bool samePixels(const SDL_Surface& a, const SDL_Surface& b) {
        if (a.w != b.w || a.h != b.h) return false;
        for (int y = 0; y < a.h; ++y) {
            // Rows are compared one at a time because the pitch may include padding, whose bytes
            // mean nothing. The width times 4 presumes four bytes per pixel in both surfaces.
            if (std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch,
                            static_cast<const Uint8*>(b.pixels) + y * b.pitch, static_cast<std::size_t>(a.w) * 4) != 0) {
                return false;
            }
        }
        return true;
    }

    test::HeadlessApp host;
    engine::Group* view = nullptr;
    std::unique_ptr<ColoringBook> board;
};

struct SizeCase {
    const char* name;
    int screenWidth, screenHeight;
    int picture;
    int width, height;  // 0: the blank canvas, as wide as the box at kBlankCanvasHeight
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class BoardExportSizeTest : public BoardExportTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    // Replaces the base SetUp() rather than extending it, so the host starts once, with the screen
    // of the case.
    void SetUp() override { start(GetParam().screenWidth, GetParam().screenHeight); }
};

TEST_P(BoardExportSizeTest, IsTheCanvasSizeWhateverTheScreen) {
    const SizeCase& c = GetParam();
    ColoringBook& b = open(c.picture);
    runMs(1000);
    engine::Pixels pixels = b.exportPicture();
    ASSERT_TRUE(pixels);
    if (c.width > 0) {
        EXPECT_EQ(pixels.width(), c.width);
        EXPECT_EQ(pixels.height(), c.height);
    } else {
        const engine::Rect box = b.pictureBox();
        EXPECT_EQ(pixels.height(), ColoringBook::kBlankCanvasHeight);
        // The blank canvas keeps the box's proportions: a box twice as wide as high gives twice
        // kBlankCanvasHeight, give or take one pixel for rounding.
        EXPECT_NEAR(pixels.width(), box.width() / box.height() * ColoringBook::kBlankCanvasHeight, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, BoardExportSizeTest,
                         ::testing::Values(SizeCase{"TallPicture", 1136, 640, 2, 694, 1060},
                                           SizeCase{"TallPictureOnASmallScreen", 480, 320, 2, 694, 1060},
                                           SizeCase{"WidePictureOnATablet", 2048, 1536, 11, 1560, 868},
                                           SizeCase{"BlankCanvas", 1136, 640, 6, 0, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BoardExportTest, TheEntranceAnimationPlaysNoPart) {
    ColoringBook& b = open(2);
    runMs(100);  // frames still grown and raised
    engine::Pixels early = b.exportPicture();
    runMs(1000);
    // Taken from the same board, so the first export must not have disturbed the picture or the
    // rest of its entrance.
    engine::Pixels settled = b.exportPicture();
    ASSERT_TRUE(early && settled);
    EXPECT_TRUE(samePixels(*engine::surfaceOf(early), *engine::surfaceOf(settled)));
}

}  // namespace
}  // namespace app
