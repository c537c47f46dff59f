// Shapes drawn by the software renderer, checked pixel by pixel: where anchors and
// rotation put them, how alpha multiplies down the tree, and what stays undrawn.

#include "engine/display/render.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "engine/display/shapes.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

struct AnchorCase {
    const char* name;
    float pixelsPerUnit;
    Vec2 position;  ///< content units
    float anchorX, anchorY;
    Box covered;  ///< device pixels
};

class AnchorTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTest, RectCoversThePixelsItsAnchorPutsItOn) {
    const AnchorCase& c = GetParam();
    Canvas canvas(64, 48, c.pixelsPerUnit);
    auto& rect = canvas.root().add<RectShape>(10, 6);
    rect.setAnchor(c.anchorX, c.anchorY);
    rect.setPosition(c.position);
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), c.covered);
    EXPECT_EQ(canvas.count(looksLike(kWhite, 0)), (c.covered.x1 - c.covered.x0) * (c.covered.y1 - c.covered.y0));
    EXPECT_EQ(canvas.count([](Pixel p) { return p != kWhite && p != kBlack; }), 0) << "no partly covered pixels";
}

INSTANTIATE_TEST_SUITE_P(Anchors, AnchorTest,
                         ::testing::Values(AnchorCase{"TopLeft", 1, {20, 12}, 0, 0, {20, 12, 30, 18}},
                                           AnchorCase{"Centre", 1, {20, 12}, 0.5f, 0.5f, {15, 9, 25, 15}},
                                           AnchorCase{"BottomRight", 1, {20, 12}, 1, 1, {10, 6, 20, 12}},
                                           AnchorCase{"LeftMiddle", 1, {20, 12}, 0, 0.5f, {20, 9, 30, 15}},
                                           AnchorCase{"TopLeftAt2x", 2, {10, 6}, 0, 0, {20, 12, 40, 24}},
                                           AnchorCase{"CentreAt2x", 2, {10, 6}, 0.5f, 0.5f, {10, 6, 30, 18}},
                                           AnchorCase{"BottomRightAt2x", 2, {10, 6}, 1, 1, {0, 0, 20, 12}}),
                         caseName<AnchorCase>);

struct RotationCase {
    const char* name;
    float rotation;  ///< degrees, clockwise
    float anchorX, anchorY;
    Box covered;
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

// A 20 × 4 bar at (32, 24) turns about its anchor.
TEST_P(RotationTest, BarCoversTheRotatedPixels) {
    const RotationCase& c = GetParam();
    Canvas canvas(64, 48);
    auto& bar = canvas.root().add<RectShape>(20, 4);
    bar.setAnchor(c.anchorX, c.anchorY);
    bar.setPosition({32, 24});
    bar.rotation = c.rotation;
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), c.covered);
    EXPECT_EQ(canvas.count(looksLike(kWhite, 0)), (c.covered.x1 - c.covered.x0) * (c.covered.y1 - c.covered.y0));
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotationTest,
                         ::testing::Values(RotationCase{"None", 0, 0.5f, 0.5f, {22, 22, 42, 26}},
                                           RotationCase{"QuarterAboutCentre", 90, 0.5f, 0.5f, {30, 14, 34, 34}},
                                           // Clockwise on screen: the bar's far end swings downwards.
                                           RotationCase{"QuarterAboutLeftEnd", 90, 0, 0, {28, 24, 32, 44}},
                                           RotationCase{"BackQuarterAboutLeftEnd", -90, 0, 0, {32, 4, 36, 24}},
                                           RotationCase{"HalfAboutLeftEnd", 180, 0, 0, {12, 20, 32, 24}}),
                         caseName<RotationCase>);

TEST(RotationTest, GroupTurnsItsChildrenAboutItsOrigin) {
    Canvas canvas(64, 48);
    auto& group = canvas.root().add<Group>();
    group.setPosition({32, 24});
    group.rotation = 90;
    auto& bar = group.add<RectShape>(10, 2);
    bar.setAnchor(0, 0);
    bar.setPosition({4, 0});
    canvas.render();
    // Local (4..14, 0..2) turned a quarter clockwise: x = -y, y = x.
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), (Box{30, 28, 32, 38}));
}

struct AlphaCase {
    const char* name;
    float groupAlpha, innerGroupAlpha, rectAlpha;
    int expectedGrey;  ///< white over black at the combined alpha
};

class AlphaTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaTest, AlphaMultipliesDownTheTree) {
    const AlphaCase& c = GetParam();
    Canvas canvas(64, 48);
    auto& outer = canvas.root().add<Group>();
    outer.alpha = c.groupAlpha;
    auto& inner = outer.add<Group>();
    inner.alpha = c.innerGroupAlpha;
    auto& rect = inner.add<RectShape>(10, 10);
    rect.setPosition({32, 24});
    rect.alpha = c.rectAlpha;
    canvas.render();
    Pixel p = canvas.at(32, 24);
    EXPECT_NEAR(p.r, c.expectedGrey, 2) << p;
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.r, p.b);
    EXPECT_EQ(canvas.at(20, 24), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Alphas, AlphaTest,
                         ::testing::Values(AlphaCase{"Opaque", 1, 1, 1, 255}, AlphaCase{"HalfRect", 1, 1, 0.5f, 128},
                                           AlphaCase{"HalfGroup", 0.5f, 1, 1, 128},
                                           AlphaCase{"HalfGroupHalfRect", 0.5f, 1, 0.5f, 64},
                                           AlphaCase{"ThreeHalves", 0.5f, 0.5f, 0.5f, 32},
                                           AlphaCase{"TransparentGroup", 0, 1, 1, 0}),
                         caseName<AlphaCase>);

TEST(AlphaTest, HalfTransparentRectBlendsWithWhatIsBeneath) {
    Canvas canvas(64, 48);
    auto& below = canvas.root().add<RectShape>(20, 20);
    below.setPosition({32, 24});
    below.setFillColor({1, 0, 0, 1});
    auto& above = canvas.root().add<RectShape>(20, 20);
    above.setPosition({42, 24});
    above.setFillColor({0, 0, 1, 1});
    above.alpha = 0.5f;
    canvas.render();
    EXPECT_TRUE(near(canvas.at(25, 24), kRed)) << canvas.at(25, 24);
    EXPECT_TRUE(near(canvas.at(38, 24), {128, 0, 128, 255}, 2)) << "overlap: " << canvas.at(38, 24);
    EXPECT_TRUE(near(canvas.at(48, 24), {0, 0, 128, 255}, 2)) << "over the background: " << canvas.at(48, 24);
}

TEST(VisibilityTest, HiddenAndTransparentObjectsAreNotDrawn) {
    Canvas canvas(64, 48);
    auto& hidden = canvas.root().add<RectShape>(10, 10);
    hidden.setPosition({10, 10});
    hidden.visible = false;
    auto& transparent = canvas.root().add<RectShape>(10, 10);
    transparent.setPosition({30, 10});
    transparent.alpha = 0;
    auto& hiddenGroup = canvas.root().add<Group>();
    hiddenGroup.visible = false;
    hiddenGroup.add<RectShape>(10, 10).setPosition({50, 10});
    auto& shown = canvas.root().add<RectShape>(10, 10);
    shown.setPosition({30, 35});
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), (Box{25, 30, 35, 40})) << "only the shown rectangle";
}

TEST(ShapeTest, CircleFillsItsDiscAndNotTheCornersOfItsBox) {
    Canvas canvas(64, 48);
    auto& circle = canvas.root().add<Circle>(10);
    circle.setAnchor(0, 0);
    circle.setPosition({20, 10});
    circle.setFillColor({0, 1, 0, 1});
    canvas.render();
    Box b = canvas.extent([](Pixel p) { return p.g > 0; });
    EXPECT_NEAR(b.x0, 20, 1);
    EXPECT_NEAR(b.y0, 10, 1);
    EXPECT_NEAR(b.x1, 40, 1);
    EXPECT_NEAR(b.y1, 30, 1);
    EXPECT_EQ(canvas.at(30, 20).g, 255) << "centre";
    EXPECT_EQ(canvas.at(21, 11), kBlack) << "corner of the box";
    EXPECT_EQ(canvas.at(38, 28), kBlack) << "corner of the box";
    // The disc's area, within what a polygon of few sides loses.
    EXPECT_NEAR(canvas.count([](Pixel p) { return p.g > 0; }), 314, 20);
}

// Values that reach rendering from a saved file (a stroke radius of 1e308) must not
// meet an undefined float-to-int cast.
TEST(PixelInt, ClampsHugeValuesAndNotNumbers) {
    const std::vector<std::pair<double, int>> cases{
        {0.0, 0},
        {12.9, 12},
        {-12.9, -12},
        {1e308, kFarthestPixel},
        {-1e308, -kFarthestPixel},
        {std::numeric_limits<double>::infinity(), kFarthestPixel},
        {-std::numeric_limits<double>::infinity(), -kFarthestPixel},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(pixelInt(value), expected) << value;
}

TEST(ShapeTest, CirclesOfAbsurdRadiusDrawWithoutFailing) {
    Canvas canvas(64, 48);
    for (float radius : {1e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        auto& circle = canvas.root().add<Circle>(radius);
        circle.setPosition({20, 10});
    }
    canvas.render();
    SUCCEED();
}

TEST(ShapeTest, StrokeIsCentredOnTheOutline) {
    Canvas canvas(64, 48);
    auto& rect = canvas.root().add<RectShape>(20, 10);
    rect.setAnchor(0, 0);
    rect.setPosition({20, 20});
    rect.setFillColor({0, 0, 1, 1});
    rect.setStrokeColor({1, 0, 0, 1});
    rect.setStrokeWidth(2);
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kRed, 0)), (Box{19, 19, 41, 31}));
    EXPECT_EQ(canvas.at(30, 25), (Pixel{0, 0, 255, 255})) << "fill inside the stroke";
}

}  // namespace
}  // namespace engine::displaytest
