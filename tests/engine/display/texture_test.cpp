// The texture cache: which of "x.png", "x@2x.png", "x@4x.png" it loads at a pixel
// density, and the blur it can apply on the way.

#include "engine/display/texture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "engine/display/image.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// One row of the density table. `chosen` is the suffix of the file that must win, so it has to be
// a key of `kinds` and also be listed in `files`.
struct DensityCase {
    const char* name;
    float pixelsPerUnit;
    std::set<std::string> files;  ///< which of "", "@2x", "@4x" exist
    std::string chosen;
};

class DensityTest : public ::testing::TestWithParam<DensityCase> {};

// Each file is a 4 × 4 unit picture at its own scale, in its own colour.
TEST_P(DensityTest, PicksTheSharpestFileTheDensityCallsFor) {
    const DensityCase& c = GetParam();
    ScratchFolder folder;
    // Each suffix maps to its pixel scale and a colour of its own. The colours let the rendered
    // pixel tell which file was read, since all variants have the same size in units.
    const std::map<std::string, std::pair<int, Pixel>> kinds{
        {"", {1, kRed}}, {"@2x", {2, {0, 255, 0, 255}}}, {"@4x", {4, {0, 0, 255, 255}}}};
    for (const auto& suffix : c.files) {
        auto [scale, colour] = kinds.at(suffix);
        // The "@4x" file is 4 * 4 = 16 pixels wide, and 16 pixels at scale 4 are again 4 units.
        writePng(folder / ("button" + suffix + ".png"), 4 * scale, 4 * scale, [&](int, int) { return colour; });
    }
    Canvas canvas(64, 48);
    // A second cache with the density under test. It is built on the canvas's renderer because the
    // texture is later drawn on that canvas.
    TextureCache textures(canvas.textures().renderer(), c.pixelsPerUnit);
    EXPECT_EQ(textures.resolve(folder / "button.png"), folder / ("button" + c.chosen + ".png"));

    auto texture = textures.load(folder / "button.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->fileScale(), static_cast<float>(kinds.at(c.chosen).first));
    EXPECT_EQ(texture->contentWidth(), 4) << "every variant is the same size in content units";
    EXPECT_EQ(texture->contentHeight(), 4);

    auto& image = canvas.root().add<Image>(texture);
    // Anchoring at the top left corner lets the 4 × 4 unit picture cover the pixel sampled at (1,
    // 1).
    image.setAnchor(0, 0);
    EXPECT_EQ(image.width(), 4);
    canvas.render();
    EXPECT_EQ(canvas.at(1, 1), kinds.at(c.chosen).second) << "drawn from the chosen file";
}

// The rows sit on both sides of the switches at 1.5 and 3. When the wanted file is missing, the
// choice goes down, never up: density 2 with just "" and "@4x" takes the plain file.
INSTANTIATE_TEST_SUITE_P(Densities, DensityTest,
                         ::testing::Values(DensityCase{"OneToOne", 1, {"", "@2x", "@4x"}, ""},
                                           DensityCase{"JustBelowDouble", 1.49f, {"", "@2x", "@4x"}, ""},
                                           DensityCase{"DoubleAtOneAndAHalf", 1.5f, {"", "@2x", "@4x"}, "@2x"},
                                           DensityCase{"DoubleJustBelowThree", 2.99f, {"", "@2x", "@4x"}, "@2x"},
                                           DensityCase{"QuadrupleAtThree", 3, {"", "@2x", "@4x"}, "@4x"},
                                           DensityCase{"QuadrupleMissingFallsToDouble", 3, {"", "@2x"}, "@2x"},
                                           DensityCase{"DoubleMissingFallsToPlain", 2, {"", "@4x"}, ""},
                                           DensityCase{"OnlyPlainAtFour", 4, {""}, ""}),
                         caseName<DensityCase>);

// `first` is still held during the second load, so the texture is in use and the same pointer must
// come back. The blurred copy must not be handed out in place of the sharp one.
TEST(TextureCacheTest, SharesOneTextureWhileItIsInUse) {
    ScratchFolder folder;
    writePng(folder / "a.png", 4, 4, [](int, int) { return kRed; });
    Canvas canvas(64, 48);
    auto first = canvas.textures().load(folder / "a.png");
    auto second = canvas.textures().load(folder / "a.png");
    EXPECT_EQ(first, second);
    EXPECT_NE(canvas.textures().loadBlurred(folder / "a.png", 2), first) << "a blurred copy is another texture";
}

// At double density "button@2x.png" is what is read; when it is broken, the warning
// must name it, not the plain file the caller asked for (which may be fine).
TEST(TextureCacheTest, TheWarningNamesTheFileActuallyRead) {
    ScratchFolder folder;
    writePng(folder / "button.png", 4, 4, [](int, int) { return kRed; });
    // The temporary stream closes at the end of this statement, so the broken file is complete on
    // disk before the load.
    std::ofstream(folder / "button@2x.png") << "not a png";
    Canvas canvas(64, 48);
    TextureCache textures(canvas.textures().renderer(), 2);
    ::testing::internal::CaptureStdout();
    // A broken "@2x" file gives null even though the plain file beside it is good: a missing
    // variant falls back, an unreadable one does not.
    EXPECT_EQ(textures.load(folder / "button.png"), nullptr);
    std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("button@2x.png"), std::string::npos) << logged;
}

// A 15 × 15 clear picture with one white pixel in the middle.
SurfacePtr singleWhitePixel() {
    SurfacePtr s = makeSurface(15, 15);
    setPixel(*s, 7, 7, kWhite);
    return s;
}

// Sums alpha over the picture as a measure of light, and compares each pixel with its mirror image
// and with its transpose. Left and right must match exactly, while across and down may differ by
// one level.
TEST(BlurTest, SpreadsASingleWhitePixelEvenlyAndKeepsItWhite) {
    SurfacePtr s = singleWhitePixel();
    blurSurface(*s, 2);
    Pixel centre = pixelOf(*s, 7, 7);
    EXPECT_LT(centre.a, 255);
    EXPECT_GT(centre.a, 0);
    int total = 0;
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            Pixel p = pixelOf(*s, x, y);
            total += p.a;
            EXPECT_LE(p.a, centre.a) << "no pixel outshines the centre (" << x << ", " << y << ")";
            EXPECT_EQ(p.a, pixelOf(*s, 14 - x, y).a) << "mirror symmetric (" << x << ", " << y << ")";
            EXPECT_NEAR(p.a, pixelOf(*s, y, x).a, 1) << "the same across and down (" << x << ", " << y << ")";
            // What the blur spreads is the white pixel, not the clear black around it.
            if (p.a > 0) {
                // Alpha is replaced by 255 here so that the comparison concerns colour alone.
                EXPECT_TRUE(near({p.r, p.g, p.b, 255}, kWhite, 8)) << p << " at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(pixelOf(*s, 7 + 3, 7).a, 0) << "reaches three pixels out";
    EXPECT_GT(pixelOf(*s, 7 + 2, 7 + 2).a, 0) << "and diagonally";
    EXPECT_EQ(pixelOf(*s, 0, 0).a, 0) << "but not the far corner";
    EXPECT_NEAR(total, 255, 40) << "about as much light as before";
}

TEST(BlurTest, WiderRadiusSpreadsFurther) {
    // Counts the pixels with any alpha in the middle row. At radius 0 that is the single pixel at
    // x = 7; the count can't pass 15, the width of the picture.
    auto reach = [](float radius) {
        SurfacePtr s = singleWhitePixel();
        blurSurface(*s, radius);
        int n = 0;
        for (int x = 0; x < 15; ++x) n += pixelOf(*s, x, 7).a > 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(reach(0), 1) << "radius 0 leaves the picture alone";
    EXPECT_LT(reach(1), reach(2));
    EXPECT_LT(reach(2), reach(3));
}

// Compares the glow drawn from a file with the same blur applied directly to the surface in
// memory.
TEST(BlurTest, BlurredImageDrawsAWhiteGlowAroundAWhiteSquare) {
    ScratchFolder folder;
    SurfacePtr square = makeSurface(15, 15);
    for (int y = 5; y < 10; ++y)
        for (int x = 5; x < 10; ++x) setPixel(*square, x, y, kWhite);
    // The file must be written while the square is still sharp, because blurSurface further down
    // changes the surface in place.
    IMG_SavePNG(square.get(), (folder / "square.png").c_str());
    Canvas canvas(64, 48);
    auto& glow = canvas.root().add<Image>(canvas.textures().loadBlurred(folder / "square.png", 2));
    glow.setAnchor(0, 0);
    glow.setPosition({10, 10});
    canvas.render();

    blurSurface(*square, 2);
    // The square fills columns 5 to 9, so offset 0 is its last white column and offset 4 is column
    // 13. With the image placed at (10, 10), column 9 of the picture is canvas column 19, and row
    // 7 is canvas row 17.
    for (int offset = 0; offset < 5; ++offset) {
        int alpha = pixelOf(*square, 9 + offset, 7).a;
        Pixel drawn = canvas.at(10 + 9 + offset, 10 + 7);
        // With alpha 0 the comparison would be black against black and would prove nothing about
        // the glow.
        ASSERT_GT(alpha, 0);
        // White at that alpha over black.
        EXPECT_NEAR(drawn.r, alpha, 2) << offset << " pixels from the edge: " << drawn;
        EXPECT_EQ(drawn.r, drawn.b);
    }
}

}  // namespace
}  // namespace engine::displaytest
