// Captures of a group to PNG: the group's size on screen at screen resolution, with
// the same pixels the screen shows, clipped and faded as on screen.

#include "engine/display/capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "engine/display/container.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "tests/engine/display/canvas.h"
#include "tests/engine/sys/temp_folder.h"

namespace engine::displaytest {
namespace {

// Writes groups and whole stages to PNG files in a scratch folder, loads the files back, and
// compares them with counted areas or with what the canvas shows. One two-block group, built by
// addBlocks(), runs through a table of densities, scales, a rotation and a second channel order.
// The remaining tests take on clipping, a write cut short, channel order, inherited alpha, refused
// captures and full screenshots. Each test builds its own canvas and folder, so no state passes
// between them. Canvas pixels are read only after canvas.render(), while captures need no rendered
// frame first.
constexpr Pixel kBlue{0, 0, 255, 255};

// A red 10 × 6 block with a blue 4 × 4 block at its lower right: 14 × 10 units.
Group& addBlocks(Group& parent) {
    // With both anchors at (0, 0) a position is a top-left corner, so red covers x 0-10, y 0-6 and
    // blue covers x 10-14, y 6-10. They meet only at one point, which leaves 140 - 60 - 16 = 64
    // square units of the bounds empty.
    auto& group = parent.add<Group>();
    auto& red = group.add<RectShape>(10, 6);
    red.setAnchor(0, 0);
    red.setFillColor({1, 0, 0, 1});
    auto& blue = group.add<RectShape>(4, 4);
    blue.setAnchor(0, 0);
    blue.setPosition({10, 6});
    blue.setFillColor({0, 0, 1, 1});
    return group;
}

// The expected size is 14 × 10 units times scale times pixelsPerUnit: half scale at 2 pixels per
// unit gives 14 × 10 pixels again. A quarter turn swaps the two sides.
struct CaptureCase {
    const char* name;
    float pixelsPerUnit;
    float scale;  ///< of the captured group
    float rotation;
    int width, height;  ///< of the PNG, pixels
    Uint32 canvasFormat = SDL_PIXELFORMAT_ABGR8888;
};

class CaptureTest : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureTest, PngHasTheGroupsScreenSizeAndItsScreenPixels) {
    const CaptureCase& c = GetParam();
    ScratchFolder folder;
    // The stage stays 64 × 48 units at each density, so the scene below needs no adjusting: 2
    // pixels per unit makes a canvas of 128 × 96 pixels.
    Canvas canvas(static_cast<int>(64 * c.pixelsPerUnit), static_cast<int>(48 * c.pixelsPerUnit), c.pixelsPerUnit,
                  c.canvasFormat);
    // The backdrop fills the stage but lies outside the captured group. If the capture took it in,
    // the empty corners would come out opaque green instead of clear.
    auto& backdrop = canvas.root().add<RectShape>(64, 48);
    backdrop.setAnchor(0, 0);
    backdrop.setFillColor({0, 1, 0, 1});
    // The group's place on screen comes from two levels, (16, 4) plus (3, 2), which puts its
    // origin at (19, 6). A capture that left out the parent's transform would not match the
    // screen.
    auto& holder = canvas.root().add<Group>();
    holder.setPosition({16, 4});
    Group& blocks = addBlocks(holder);
    blocks.setPosition({3, 2});
    blocks.setScale(c.scale);
    blocks.rotation = c.rotation;

    // The capture comes before canvas.render(), so the PNG cannot be a copy of a frame already
    // drawn with these blocks.
    ASSERT_TRUE(captureToPng(canvas.stage(), canvas.textures(), blocks, folder / "blocks.png"));
    canvas.render();
    SurfacePtr png = loadPng(folder / "blocks.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, c.width);
    EXPECT_EQ(png->h, c.height);

    Rect onScreen = blocks.contentBounds();
    // Content units times density give the canvas pixel that matches PNG pixel (0, 0). Without
    // rotation at 2 pixels per unit that is (19 × 2, 6 × 2) = (38, 12).
    int left = static_cast<int>(onScreen.x0 * c.pixelsPerUnit), top = static_cast<int>(onScreen.y0 * c.pixelsPerUnit);
    int red = 0, blue = 0, clear = 0;
    for (int y = 0; y < png->h; ++y) {
        for (int x = 0; x < png->w; ++x) {
            Pixel p = pixelOf(*png, x, y);
            Pixel screen = canvas.at(left + x, top + y);
            // A fully clear pixel has no colour to compare, so the screen is checked for the
            // backdrop there. Other pixels must match the screen in all four channels, with no
            // tolerance.
            if (p.a == 0) {
                ++clear;
                EXPECT_EQ(screen, (Pixel{0, 255, 0, 255})) << "clear in the PNG, backdrop on screen at " << x << "," << y;
            } else {
                EXPECT_EQ(p, screen) << "at " << x << "," << y;
            }
            red += p == kRed;
            blue += p == kBlue;
        }
    }
    // Areas grow with the square of this factor: at 2 the red block's 60 units become 240 pixels
    // and the blue block's 16 become 64. Rotation leaves both counts alone.
    float pixelsPerBlockUnit = c.scale * c.pixelsPerUnit;
    EXPECT_EQ(red, static_cast<int>(60 * pixelsPerBlockUnit * pixelsPerBlockUnit));
    EXPECT_EQ(blue, static_cast<int>(16 * pixelsPerBlockUnit * pixelsPerBlockUnit));
    // This holds only if each pixel is red, blue or clear. A blended edge pixel would be none of
    // these and leave the sum short.
    EXPECT_EQ(clear, png->w * png->h - red - blue) << "the backdrop beneath the group is not captured";
}

// HalfScaleAt2x must give the same 14 × 10 pixels as OneToOne, which shows that density and scale
// both count. The last row repeats ScreenAt2x and changes only the channel order.
INSTANTIATE_TEST_SUITE_P(Captures, CaptureTest,
                         ::testing::Values(CaptureCase{"OneToOne", 1, 1, 0, 14, 10},
                                           CaptureCase{"ScreenAt2x", 2, 1, 0, 28, 20},
                                           CaptureCase{"HalfScaleAt2x", 2, 0.5f, 0, 14, 10},
                                           CaptureCase{"DoubleScale", 1, 2, 0, 28, 20},
                                           CaptureCase{"QuarterTurn", 1, 1, 90, 10, 14},
                                           CaptureCase{"OnTheAppsCanvasAt2x", 2, 1, 0, 28, 20, kAppCanvasFormat}),
                         caseName<CaptureCase>);

// How the board saves its thumbnail: a clipping box centred on the screen holding the
// picture, scaled down, captured at screen resolution.
TEST(CaptureTest, ScaledClippingBoxIsCapturedAtItsScreenSize) {
    ScratchFolder folder;
    Canvas canvas(128, 96, 2);
    // The box measures 15 × 10 units on screen after scaling, centred at (32, 24), so its edges
    // fall on whole pixels: x 49 to 79 and y 38 to 58.
    auto& box = canvas.root().add<Container>(30, 20);
    box.setPosition({32, 24});
    box.setScale(0.5f);
    // The picture overhangs the box on all sides. Were the capture sized by the children instead
    // of the clip, the PNG would be 100 × 0.5 × 2 = 100 pixels square.
    auto& picture = box.add<RectShape>(100, 100);
    picture.setFillColor({1, 0, 0, 1});
    auto& corner = box.add<RectShape>(4, 4);
    corner.setAnchor(0, 0);
    // Children of the box are placed from its centre, so (-15, -10) is its top-left corner. The
    // blue square covers 4 × 0.5 × 2 = 4 pixels each way, so pixel 3 is its last and pixel 4 shows
    // the picture.
    corner.setPosition({-15, -10});
    corner.setFillColor({0, 0, 1, 1});
    ASSERT_TRUE(captureToPng(canvas.stage(), canvas.textures(), box, folder / "level_1.png"));
    SurfacePtr png = loadPng(folder / "level_1.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 30);  // 30 units × 0.5 × 2 pixels per unit
    EXPECT_EQ(png->h, 20);
    EXPECT_EQ(pixelOf(*png, 0, 0), kBlue) << "the box's top-left corner";
    EXPECT_EQ(pixelOf(*png, 3, 3), kBlue);
    EXPECT_EQ(pixelOf(*png, 4, 4), kRed);
    EXPECT_EQ(pixelOf(*png, 29, 19), kRed) << "the clipped picture fills the box";
}

// A thumbnail written while the disk is full must fail and keep the one before: the
// board's old thumbnail is still what the strip shows.
TEST(CaptureTest, AWriteThatFailsHalfWayKeepsTheOldFileAndSaysSo) {
    ScratchFolder folder;
    Canvas canvas(256, 256);
    auto& noise = canvas.root().add<Group>();
    for (int i = 0; i < 64; ++i) {  // many colours, so the PNG cannot shrink below the limit
        auto& dot = noise.add<RectShape>(16, 16);
        dot.setAnchor(0, 0);
        dot.setPosition({static_cast<float>(i % 8) * 32, static_cast<float>(i / 8) * 32});
        // The three terms are the base-4 digits of i, so all 64 dots differ in colour. For i = 27
        // the digits are 3, 2 and 1, giving red 1, green 2/3 and blue 1/3.
        dot.setFillColor({(i % 4) / 3.0, (i / 4 % 4) / 3.0, (i / 16) / 3.0, 1});
        dot.rotation = static_cast<float>(i * 7);
    }
    const auto file = folder / "level_2.png";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the size limit starts.
    std::ofstream(file, std::ios::binary) << "old thumbnail";
    {
        engine::testing::FileSizeLimit limit(512);
        // Without a limit in force the capture could succeed, and the expectation below would say
        // nothing about failed writes.
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(captureToPng(canvas.stage(), canvas.textures(), noise, file));
    }
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Comparing the
    // whole content also catches a file that was emptied or partly overwritten.
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old thumbnail");
}

// Captures render in the canvas's channel order and PNG files hold RGBA: a swap of
// red and blue anywhere between the two shows here.
TEST(CaptureTest, PngKeepsEveryColorChannelOfShapesAndImages) {
    ScratchFolder folder;
    Canvas canvas(64, 48, 2, kAppCanvasFormat);
    // Teal has three different channel values, so any swap shows. Orange has red 255 against blue
    // 0, and its green, 128 / 255 as a fill colour, comes back as 128.
    constexpr Pixel kTeal{10, 100, 200, 255}, kOrange{255, 128, 0, 255};
    writePng(folder / "teal.png", 8, 8, [&](int, int) { return kTeal; });
    auto& group = canvas.root().add<Group>();
    auto& orange = group.add<RectShape>(4, 4);
    orange.setAnchor(0, 0);
    orange.setFillColor({1, 128.0f / 255, 0, 1});
    auto& teal = group.add<Image>(canvas.textures().load(folder / "teal.png"));
    teal.setAnchor(0, 0);
    teal.setPosition({4, 0});
    ASSERT_TRUE(captureToPng(canvas.stage(), canvas.textures(), group, folder / "colours.png"));
    ASSERT_TRUE(screenshotToPng(canvas.stage(), canvas.textures(), Color::black(), 0, folder / "shot.png"));
    // The group starts at the stage's origin, so both files can be read at the same pixels. At 2
    // pixels per unit orange covers x 0-7 and teal starts at pixel 8.
    for (const char* file : {"colours.png", "shot.png"}) {
        SurfacePtr png = loadPng(folder / file);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(pixelOf(*png, 2, 2), kOrange) << file;
        EXPECT_EQ(pixelOf(*png, 12, 2), kTeal) << file;
    }
}

TEST(CaptureTest, FadedGroupKeepsItsColorsAtLowerAlpha) {
    ScratchFolder folder;
    Canvas canvas(64, 48);
    auto& faded = canvas.root().add<Group>();
    // The alpha sits on the parent, not on the captured group, so the capture has to take in what
    // it inherits.
    faded.alpha = 0.5f;
    Group& blocks = addBlocks(faded);
    blocks.setPosition({10, 10});
    ASSERT_TRUE(captureToPng(canvas.stage(), canvas.textures(), blocks, folder / "faded.png"));
    SurfacePtr png = loadPng(folder / "faded.png");
    ASSERT_NE(png, nullptr);
    Pixel p = pixelOf(*png, 1, 1);
    // Half of 255 is about 128, and it belongs in the alpha channel alone. Colour multiplied by
    // alpha would read (128, 0, 0, 128) and fail.
    EXPECT_TRUE(near(p, {255, 0, 0, 128}, 3)) << "red at half alpha, not a darker red: " << p;
}

TEST(CaptureTest, NothingToCaptureOrNowhereToWriteGivesFalseAndAWarning) {
    ScratchFolder folder;
    // A regular file under this name makes the path "file/blocks.png" impossible to create,
    // because its parent is not a folder.
    std::ofstream(folder / "file") << "in the way";
    Canvas canvas(64, 48);
    auto& empty = canvas.root().add<Group>();
    Group& blocks = addBlocks(canvas.root());
    // Sizes from a broken transform: not a number, and far more pixels than any texture holds.
    Group& broken = addBlocks(canvas.root());
    // NaN makes ordinary comparisons false, so a test such as "size <= 0" alone would let it
    // through.
    broken.setScale(std::numeric_limits<float>::quiet_NaN());
    Group& huge = addBlocks(canvas.root());
    // At this scale the group is 14 million pixels wide on a canvas with one pixel per unit.
    huge.setScale(1e6f);
    // The first element spells out the pair type, and the braces of the others convert to it.
    for (auto [object, file] : {std::pair<DisplayObject*, std::filesystem::path>{&empty, folder / "empty.png"},
                                {&blocks, folder / "file" / "blocks.png"},
                                {&broken, folder / "broken.png"},
                                {&huge, folder / "huge.png"}}) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(captureToPng(canvas.stage(), canvas.textures(), *object, file));
        std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("[engine/display] warning"), std::string::npos) << log;
        // A refusal must leave no partial file. For the path below a regular file, exists() gives
        // false instead of throwing.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(CaptureTest, ScreenshotHasTheScreensPixelSize) {
    ScratchFolder folder;
    Canvas canvas(128, 96, 2);
    addBlocks(canvas.root());
    // The background is an argument here, and canvas.render() is never called, so the screenshot
    // draws the stage itself. The blocks end at pixel (28, 20), well before the one read as
    // background.
    ASSERT_TRUE(screenshotToPng(canvas.stage(), canvas.textures(), Color::white(), 0, folder / "shot.png"));
    SurfacePtr png = loadPng(folder / "shot.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 128);
    EXPECT_EQ(png->h, 96);
    EXPECT_EQ(pixelOf(*png, 1, 1), kRed);
    EXPECT_EQ(pixelOf(*png, 100, 50), kWhite) << "the background";
}

}  // namespace
}  // namespace engine::displaytest
