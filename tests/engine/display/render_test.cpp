// Shapes drawn by the software renderer, checked pixel by pixel: where anchors and
// rotation put them, how alpha multiplies down the tree, and what stays undrawn.

#include "engine/display/render.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>
#include <utility>
#include <vector>

#include "engine/display/shapes.h"
#include "engine/display/texture.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Builds small shape trees under a Canvas's root, renders them and compares the pixels with boxes,
// counts and colours worked out by hand. Tables of named cases drive the anchor, rotation, alpha
// and opaque-geometry tests; the rest are single scenes. Boxes are half-open, so x1 and y1 lie one
// past the last covered pixel, and a shape with no anchor set is centred on its position. Shapes
// must be added before the drawing, and the queries read the picture it left. The opaque-geometry
// and texture tests draw through a RenderContext of their own instead of canvas.render().
struct AnchorCase {
    const char* name;
    float pixelsPerUnit;
    Vec2 position;  ///< content units
    float anchorX, anchorY;
    Box covered;  ///< device pixels
};

class AnchorTest : public ::testing::TestWithParam<AnchorCase> {};

// The anchor is the fraction of the rectangle's size that lies left of and above its position: for
// 10 × 6 at (20, 12) with anchor 0.5, the left edge is 20 - 5 = 15 and the top edge 12 - 3 = 9.
TEST_P(AnchorTest, RectCoversThePixelsItsAnchorPutsItOn) {
    const AnchorCase& c = GetParam();
    // The canvas size is in device pixels whatever the scale, so at two pixels per unit it shows
    // 32 × 24 content units.
    Canvas canvas(64, 48, c.pixelsPerUnit);
    auto& rect = canvas.root().add<RectShape>(10, 6);
    rect.setAnchor(c.anchorX, c.anchorY);
    rect.setPosition(c.position);
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), c.covered);
    // The extent is only a bounding box and would not change if the inside had holes, so the count
    // must equal the box's area as well: 10 × 6 = 60 at scale 1.
    EXPECT_EQ(canvas.count(looksLike(kWhite, 0)), (c.covered.x1 - c.covered.x0) * (c.covered.y1 - c.covered.y0));
    EXPECT_EQ(canvas.count([](Pixel p) { return p != kWhite && p != kBlack; }), 0) << "no partly covered pixels";
}

// At 2x both position and size double: BottomRightAt2x spans content units (0, 0) to (10, 6),
// hence pixels (0, 0) to (20, 12).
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
    // Turns by multiples of 90 degrees keep the edges on pixel boundaries, so every case covers
    // exactly 20 × 4 = 80 pixels. A rounding error in the rotation that lost or added a row would
    // show here.
    EXPECT_EQ(canvas.count(looksLike(kWhite, 0)), (c.covered.x1 - c.covered.x0) * (c.covered.y1 - c.covered.y0));
}

// With y pointing down, +90 maps (x, y) to (-y, x) and -90 maps it to (y, -x). About the left end,
// local (0..20, 0..4) becomes x 28..32, y 24..44 in the first case and x 32..36, y 4..24 in the
// second.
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
    // The offset tells a turn about the group's origin from a turn about the bar's own anchor,
    // which would put the bar at x 34..36, y 24..34 instead.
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

// The product of the three nested alphas decides the grey of a white rectangle over black: 0.5 ×
// 0.5 × 0.5 × 255 is about 32. Putting the half on the group or on the rectangle must give the
// same 128.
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
    // The tolerance of 2 leaves room for rounding to 8 bits; the channels must still agree
    // exactly, since white over black has no tint.
    EXPECT_NEAR(p.r, c.expectedGrey, 2) << p;
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.r, p.b);
    // The rectangle covers columns 27 to 36, so column 20 shows that the groups paint nothing
    // themselves.
    EXPECT_EQ(canvas.at(20, 24), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Alphas, AlphaTest,
                         ::testing::Values(AlphaCase{"Opaque", 1, 1, 1, 255}, AlphaCase{"HalfRect", 1, 1, 0.5f, 128},
                                           AlphaCase{"HalfGroup", 0.5f, 1, 1, 128},
                                           AlphaCase{"HalfGroupHalfRect", 0.5f, 1, 0.5f, 64},
                                           AlphaCase{"ThreeHalves", 0.5f, 0.5f, 0.5f, 32},
                                           AlphaCase{"TransparentGroup", 0, 1, 1, 0}),
                         caseName<AlphaCase>);

// Red covers x 22..42 and blue x 32..52, so columns 25, 38 and 48 sample red alone, the overlap
// and blue alone. Blue at half alpha keeps half of what lies beneath: (128, 0, 128) over red and
// (0, 0, 128) over black.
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

// The first three rectangles stay undrawn for three different reasons: their own flag, an alpha of
// zero, and the flag of their parent.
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
    // Any of the other three would stretch this extent up to row 5, where their boxes begin.
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), (Box{25, 30, 35, 40})) << "only the shown rectangle";
}

TEST(ShapeTest, CircleFillsItsDiscAndNotTheCornersOfItsBox) {
    Canvas canvas(64, 48);
    auto& circle = canvas.root().add<Circle>(10);
    circle.setAnchor(0, 0);
    // With the anchor in the corner, a radius of 10 gives the box (20, 10) to (40, 30) and the
    // centre (30, 20).
    circle.setPosition({20, 10});
    circle.setFillColor({0, 1, 0, 1});
    canvas.render();
    Box b = canvas.extent([](Pixel p) { return p.g > 0; });
    EXPECT_NEAR(b.x0, 20, 1);
    EXPECT_NEAR(b.y0, 10, 1);
    EXPECT_NEAR(b.x1, 40, 1);
    EXPECT_NEAR(b.y1, 30, 1);
    EXPECT_EQ(canvas.at(30, 20).g, 255) << "centre";
    // The middle of this pixel is 8.5 from the centre on both axes, about 12 in a straight line,
    // so it lies outside the radius of 10.
    EXPECT_EQ(canvas.at(21, 11), kBlack) << "corner of the box";
    EXPECT_EQ(canvas.at(38, 28), kBlack) << "corner of the box";
    // The disc's area, within what a polygon of few sides loses.
    EXPECT_NEAR(canvas.count([](Pixel p) { return p.g > 0; }), 314, 20);
}

// Values that reach rendering from a saved file (a stroke radius of 1e308) must not
// meet an undefined float-to-int cast.
TEST(PixelInt, ClampsHugeValuesAndNotNumbers) {
    // Fractions are cut towards zero, so -12.9 gives -12 and not -13. Values out of range stop at
    // kFarthestPixel with their sign kept; NaN compares false with every number, so it needs a
    // result of its own, 0.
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
    constexpr Pixel kGreen{0, 255, 0, 255};
    // 1e38 is still a finite float although its square is not, so it tests overflow during the
    // calculation, while the other two are already infinite or undefined on entry.
    for (float radius : {1e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        Canvas canvas(64, 48);
        auto& circle = canvas.root().add<Circle>(radius);
        circle.setPosition({20, 10});
        circle.setFillColor({0, 1, 0, 1});
        // Drawn after it, an ordinary box still shows in its place.
        auto& box = canvas.root().add<RectShape>(4, 4);
        box.setAnchor(0, 0);
        box.setPosition({50, 40});
        box.setFillColor({1, 0, 0, 1});
        canvas.render();
        EXPECT_EQ(canvas.extent(looksLike(kRed, 0)), (Box{50, 40, 54, 44})) << radius;
        // A huge circle may fill the canvas with green or leave it black; either passes, and only
        // other colours fail.
        EXPECT_EQ(canvas.count([&](Pixel p) { return p != kBlack && p != kRed && p != kGreen; }), 0)
            << "stray pixels for radius " << radius;
        if (std::isnan(radius)) {
            EXPECT_EQ(canvas.count(looksLike(kGreen, 0)), 0) << "a circle of no size draws nothing";
        }
    }
}

TEST(ShapeTest, StrokeIsCentredOnTheOutline) {
    Canvas canvas(64, 48);
    auto& rect = canvas.root().add<RectShape>(20, 10);
    rect.setAnchor(0, 0);
    rect.setPosition({20, 20});
    rect.setFillColor({0, 0, 1, 1});
    rect.setStrokeColor({1, 0, 0, 1});
    // Half the width falls on either side of the outline, so the box 20..40 by 20..30 grows by one
    // pixel all round to 19..41 by 19..31.
    rect.setStrokeWidth(2);
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kRed, 0)), (Box{19, 19, 41, 31}));
    EXPECT_EQ(canvas.at(30, 25), (Pixel{0, 0, 255, 255})) << "fill inside the stroke";
}

// Opaque untextured geometry is written without blending; that must not change a
// single pixel: not over an opaque picture, not over a clear one (a render target),
// not where translucent shapes lie beneath or above it, at any angle.
struct OpaqueCase {
    const char* name;
    Uint32 canvasFormat;
    Color background;
    float pixelsPerUnit;
};

class OpaqueGeometryTest : public ::testing::TestWithParam<OpaqueCase> {};

// Free-drawing strokes (a dot, then a line and a dot per point), rotated and rounded
// rectangles with outlines, and translucent discs between them.
void addMixedPicture(Group& root) {
    // Shapes are drawn in the order they are added, so this translucent disc lies beneath all the
    // others.
    auto& wash = root.add<Circle>(18);
    wash.setPosition({20, 20});
    wash.setFillColor({0.2f, 0.4f, 1, 0.5f});
    const Vec2 points[] = {{6, 40}, {18, 8}, {40, 30}, {41, 44}, {60, 12}, {58, 11}};
    const float widths[] = {4, 10, 16};
    // Six points make five segments. Each dot's radius is half the width of its line, so it rounds
    // off the line's end without being wider than the line.
    for (int i = 0; i + 1 < 6; ++i) {
        Color colour{0.1f * static_cast<float>(i), 0.8f, 1 - 0.15f * static_cast<float>(i), 1};
        auto& line = root.add<Line>(points[i], points[i + 1]);
        line.setStrokeWidth(widths[i % 3]);
        line.setStrokeColor(colour);
        auto& dot = root.add<Circle>(widths[i % 3] / 2);
        dot.setPosition(points[i + 1]);
        dot.setFillColor(colour);
    }
    // This orange is what the test counts at its end, so no later shape may cover it: the veil
    // stops at y 26, and the top corner of the turned tile with its outline is at about y 27.
    auto& tile = root.add<RectShape>(14, 9, 3);
    tile.setPosition({44, 36});
    tile.rotation = 33;
    tile.setFillColor({1, 0.5f, 0, 1});
    tile.setStrokeColor({0, 0, 0, 1});
    tile.setStrokeWidth(2);
    auto& bar = root.add<RectShape>(30, 3);
    bar.setPosition({32, 24});
    bar.rotation = -71;
    bar.setFillColor({0.9f, 0.1f, 0.3f, 1});
    // Added last, this blends over the opaque strokes within x 38..58, y 6..26.
    auto& veil = root.add<RectShape>(20, 20);
    veil.setPosition({48, 16});
    veil.setFillColor({1, 1, 1, 0.3f});
}

// Draws the canvas's tree by hand, since the mode is a setting of the RenderContext. The same
// canvas can be passed again for another mode, because each call clears it first.
std::vector<Pixel> renderWith(Canvas& canvas, OpaqueGeometry mode, Color background) {
    SDL_Renderer& renderer = canvas.renderer();
    SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawColor(&renderer, bg.r, bg.g, bg.b, bg.a);
    // Clearing writes the colour without blending, alpha included, so a clear background really
    // starts at alpha 0 and nothing of the previous pass shines through.
    SDL_RenderClear(&renderer);
    RenderContext context(canvas.textures().renderer(), canvas.stage().pixelsPerUnit());
    context.opaqueGeometry = mode;
    canvas.root().draw(context, canvas.stage().contentToPixels(), 1);
    // SDL may queue drawing commands until it presents, so the pixels are read only after this.
    SDL_RenderPresent(&renderer);
    return canvas.pixels();
}

TEST_P(OpaqueGeometryTest, OverwritingGivesThePixelsOfBlending) {
    const OpaqueCase& c = GetParam();
    // The picture spans 64 × 48 units, so the canvas grows with the scale to hold it: 128 × 96
    // pixels at 2.
    Canvas canvas(static_cast<int>(64 * c.pixelsPerUnit), static_cast<int>(48 * c.pixelsPerUnit), c.pixelsPerUnit,
                  c.canvasFormat);
    addMixedPicture(canvas.root());
    // Both passes draw the same tree over the same background, which leaves the mode as the only
    // difference.
    std::vector<Pixel> blended = renderWith(canvas, OpaqueGeometry::Blend, c.background);
    std::vector<Pixel> overwritten = renderWith(canvas, OpaqueGeometry::Overwrite, c.background);
    ASSERT_EQ(blended.size(), overwritten.size());
    int differing = 0;
    for (std::size_t i = 0; i < blended.size(); ++i) {
        if (blended[i] == overwritten[i]) continue;
        // Every differing pixel is counted but only the first five are printed. The pixels run row
        // by row, so the remainder by the width is x and the quotient is y.
        if (++differing <= 5) {
            ADD_FAILURE() << "pixel " << i % static_cast<std::size_t>(canvas.width()) << ","
                          << i / static_cast<std::size_t>(canvas.width()) << ": blended " << blended[i]
                          << ", overwritten " << overwritten[i];
        }
    }
    EXPECT_EQ(differing, 0);
    // Two empty pictures would also be equal, hence this check. The outline takes one unit from
    // each side of the 14 × 9 tile, leaving about 12 × 7 = 84 pixels of fill at scale 1.
    EXPECT_GT(canvas.count(looksLike({255, 128, 0, 255}, 2)), 50) << "the opaque tile is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OpaqueGeometryTest,
    ::testing::Values(OpaqueCase{"OverGreyOnTheAppsCanvas", kAppCanvasFormat, {0.5f, 0.5f, 0.5f, 1}, 1},
                      OpaqueCase{"OverClearOnTheAppsCanvas", kAppCanvasFormat, Color::clear(), 1},
                      OpaqueCase{"OverClearAt2x", kAppCanvasFormat, Color::clear(), 2},
                      OpaqueCase{"OverGreyInRgbaOrder", SDL_PIXELFORMAT_ABGR8888, {0.5f, 0.5f, 0.5f, 1}, 2}),
    caseName<OpaqueCase>);

// Parts of a wide texture (sheet frames, the drawn part of a render target) come
// out texel for texel at every offset: none is stretched by a texel and blurred.
TEST(TextureTest, PartsOfAWideTextureAreCopiedTexelForTexel) {
    ScratchFolder folder;
    constexpr int kTextureWidth = 1168, kPart = 9;
    // Gives each column its own colour, so a part that is off by one texel cannot match: column
    // 300 is (44, 40, 211) and column 301 is (45, 40, 210).
    auto columnColor = [](int x) { return Pixel{x % 256, (x / 256) * 40, 255 - x % 256, 255}; };
    writePng(folder / "wide.png", kTextureWidth, 2, [&](int x, int) { return columnColor(x); });
    Canvas canvas(kPart, 1, 1, kAppCanvasFormat);
    auto texture = canvas.textures().load(folder / "wide.png");
    ASSERT_NE(texture, nullptr);
    int wrong = 0;
    // The bound is inclusive, so the last part starts at 1159 and ends with the texture's last
    // column, 1167.
    for (int offset = 0; offset + kPart <= kTextureWidth; ++offset) {
        RenderContext context(canvas.textures().renderer(), 1);
        // Nine texels go to nine pixels at scale 1, so no resampling is needed. The canvas is not
        // cleared between offsets; the opaque texels replace the previous part, and a draw that
        // did nothing would leave wrong columns.
        context.drawTexture(*texture, PixelRect{offset, 0, kPart, 1}, Rect{0, 0, kPart, 1}, Affine{}, Color::white());
        SDL_RenderPresent(&canvas.renderer());
        for (int x = 0; x < kPart; ++x) {
            if (canvas.at(x, 0) == columnColor(offset + x)) continue;
            if (++wrong <= 3) {
                ADD_FAILURE() << "part at " << offset << ", column " << x << ": " << canvas.at(x, 0) << " instead of "
                              << columnColor(offset + x);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace engine::displaytest
