// Soft-edged discs and bands (the strokes a finger draws): each covers the area of
// its shape, centred where the shape is to a fraction of a pixel (a band: across it), with partly
// covered pixels along its edge and none inside or far outside it.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/display/render.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

struct Ink {
    double area = 0;  ///< covered pixels, partial ones by their share
    double cx = 0, cy = 0;
    int partial = 0;
};

// White on black: a pixel's red channel is how much of it the shape covers.
Ink inkOf(const Canvas& canvas) {
    Ink ink;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            double share = canvas.at(x, y).r / 255.0;
            ink.area += share;
            ink.cx += share * (x + 0.5);
            ink.cy += share * (y + 0.5);
            ink.partial += share > 0.02 && share < 0.98;
        }
    }
    if (ink.area > 0) {
        ink.cx /= ink.area;
        ink.cy /= ink.area;
    }
    return ink;
}

struct DiscCase {
    const char* name;
    Vec2 centre;
    float radius;
    float pixelsPerUnit;
};

class SoftDiscTest : public ::testing::TestWithParam<DiscCase> {};

TEST_P(SoftDiscTest, CoversItsAreaAroundItsCentreWithASoftRim) {
    const DiscCase& c = GetParam();
    Canvas canvas(64, 64, c.pixelsPerUnit, kAppCanvasFormat);
    auto& disc = canvas.root().add<Circle>(c.radius);
    disc.smooth = true;
    disc.setPosition(c.centre);
    disc.setFillColor(Color::white());
    canvas.render();
    Ink ink = inkOf(canvas);
    const double r = c.radius * c.pixelsPerUnit;
    EXPECT_NEAR(ink.area, M_PI * r * r, 0.03 * M_PI * r * r);
    EXPECT_NEAR(ink.cx, c.centre.x * c.pixelsPerUnit, 0.1);
    EXPECT_NEAR(ink.cy, c.centre.y * c.pixelsPerUnit, 0.1);
    EXPECT_GT(ink.partial, 2 * r) << "a soft rim all round";
    EXPECT_LT(ink.partial, 4 * M_PI * r) << "only the rim is soft";
}

INSTANTIATE_TEST_SUITE_P(Discs, SoftDiscTest,
                         ::testing::Values(DiscCase{"OnAPixelCorner", {32, 32}, 8, 1},
                                           DiscCase{"OffThePixelGrid", {30.3f, 33.8f}, 5, 1},
                                           DiscCase{"AtTwiceTheDensity", {15.6f, 16.2f}, 2.5f, 2},
                                           DiscCase{"ABrushAtFourTimes", {8.1f, 7.7f}, 4, 4}),
                         caseName<DiscCase>);

struct BandCase {
    const char* name;
    Vec2 from, to;
    float width;
};

class SoftBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(SoftBandTest, CoversItsLengthTimesItsWidthAlongItsMiddle) {
    const BandCase& c = GetParam();
    Canvas canvas(64, 64, 1, kAppCanvasFormat);
    auto& line = canvas.root().add<Line>(c.from, c.to);
    line.smooth = true;
    line.setStrokeWidth(c.width);
    line.setStrokeColor(Color::white());
    canvas.render();
    Ink ink = inkOf(canvas);
    const double length = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
    EXPECT_NEAR(ink.area, length * c.width, 0.06 * length * c.width);
    // Across the band its ink lies on the segment; along it, the ends may stop a pixel
    // short or long (the dots of a stroke cover them).
    const double nx = -(c.to.y - c.from.y) / length, ny = (c.to.x - c.from.x) / length;
    EXPECT_NEAR((ink.cx - c.from.x) * nx + (ink.cy - c.from.y) * ny, 0, 0.15) << "off the segment's middle";
    EXPECT_GT(ink.partial, length) << "soft long sides";
}

INSTANTIATE_TEST_SUITE_P(Bands, SoftBandTest,
                         ::testing::Values(BandCase{"Slanted", {10.2f, 12.7f}, {50.5f, 40.1f}, 10},
                                           BandCase{"Steep", {30.5f, 8}, {34.25f, 56}, 4},
                                           BandCase{"Flat", {8.5f, 30.3f}, {56.5f, 30.3f}, 16},
                                           BandCase{"Plumb", {30.6f, 56}, {30.6f, 8}, 3}),
                         caseName<BandCase>);

// Strokes as a finger leaves them (a dot, then a band and a dot per point) drawn with
// the shapes copied whole and tinted, then trimmed and made in their colour: the
// second way is only faster, so every pixel, alpha included, is the same.
struct CopyCase {
    const char* name;
    float pixelsPerUnit;
    float alpha;      ///< the drawing's opacity
    Pixel background;
};

class SoftCopyTest : public ::testing::TestWithParam<CopyCase> {};

std::vector<Pixel> strokesDrawn(const CopyCase& c, SoftCopy copy) {
    Canvas canvas(160, 120, c.pixelsPerUnit, kAppCanvasFormat);
    std::mt19937 random(11);
    const float w = 160 / c.pixelsPerUnit, h = 120 / c.pixelsPerUnit;
    std::uniform_real_distribution<float> across(0, w), down(0, h), step(-5, 5);
    const float sizes[] = {2.5f, 5, 9.3f};
    const Color colours[] = {{1, 0.2f, 0.1f, 1}, {0.13f, 0.6f, 0.97f, 1}, {0.5f, 0.5f, 0.5f, 0.7f}, {0.02f, 0.9f, 0.33f, 1}};
    for (int stroke = 0; stroke < 12; ++stroke) {
        const float size = sizes[stroke % 3];
        const Color colour = colours[stroke % 4];
        Vec2 point{across(random), down(random)};
        auto dot = [&](Vec2 at) {
            auto& d = canvas.root().add<Circle>(size / 2);
            d.smooth = true;
            d.setPosition(at);
            d.setFillColor(colour);
        };
        dot(point);
        for (int i = 0; i < 25; ++i) {
            // Every few points the stroke runs level or plumb, as a steady hand does.
            Vec2 next{std::clamp(point.x + (i % 7 == 3 ? 0 : step(random)), 0.0f, w),
                      std::clamp(point.y + (i % 7 == 5 ? 0 : step(random)), 0.0f, h)};
            auto& band = canvas.root().add<Line>(point, next);
            band.smooth = true;
            band.setStrokeWidth(size);
            band.setStrokeColor(colour);
            dot(next);
            point = next;
        }
    }
    SDL_Renderer& renderer = canvas.renderer();
    SDL_SetRenderDrawColor(&renderer, static_cast<Uint8>(c.background.r), static_cast<Uint8>(c.background.g),
                           static_cast<Uint8>(c.background.b), static_cast<Uint8>(c.background.a));
    SDL_RenderClear(&renderer);
    RenderContext context(RendererHandle(&renderer), canvas.stage().pixelsPerUnit());
    context.textures = &canvas.textures();
    context.softCopy = copy;
    canvas.root().draw(context, canvas.stage().contentToPixels(), c.alpha);
    SDL_RenderPresent(&renderer);
    return canvas.pixels();
}

TEST_P(SoftCopyTest, TrimmedCopiesGiveThePixelsOfWholeTintedOnes) {
    const CopyCase& c = GetParam();
    const std::vector<Pixel> whole = strokesDrawn(c, SoftCopy::Whole), trimmed = strokesDrawn(c, SoftCopy::Trimmed);
    ASSERT_EQ(whole.size(), trimmed.size());
    int inked = 0, differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        inked += whole[i] != c.background;
        if (whole[i] != trimmed[i] && differing++ == 0) first = i;
    }
    EXPECT_GT(inked, 2000) << "the strokes were drawn";
    EXPECT_EQ(differing, 0) << "first at (" << first % 160 << ", " << first / 160 << "): whole " << whole[first]
                            << ", trimmed " << trimmed[first];
}

INSTANTIATE_TEST_SUITE_P(Strokes, SoftCopyTest,
                         ::testing::Values(CopyCase{"IntoAClearTarget", 2, 1, {0, 0, 0, 0}},
                                           CopyCase{"OnPaper", 1, 1, {250, 240, 200, 255}},
                                           CopyCase{"Translucent", 2, 0.6f, {0, 0, 0, 0}},
                                           CopyCase{"ZoomedIn", 4, 1, {30, 60, 90, 255}}),
                         caseName<CopyCase>);

}  // namespace
}  // namespace engine::displaytest
