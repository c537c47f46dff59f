// Render targets: what is drawn into one and then shown must look as the same
// objects drawn live, whatever their alpha, tint, transform or the pixel density;
// clearing, drawing again after showing, clipping around it and captures of it
// keep their pixels right.

#include "engine/display/render_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/errors.h"
#include "engine/display/capture.h"
#include "engine/display/container.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Content units, not pixels: at two pixels per unit the canvas made from them is 128 x 96 pixels.
constexpr float kWidth = 64, kHeight = 48;
constexpr Color kBackdrop{0.2f, 0.6f, 0.9f, 1};

// Free-drawing strokes: a dot, then per point a line and a dot, in three widths.
void addStrokes(Group& layer, const ScratchFolder&, TextureCache&) {
    // The last two points lie about 2.2 units apart while their stroke is 10 wide, so a stroke
    // shorter than its own width is covered too.
    const Vec2 points[] = {{5, 5}, {30, 12}, {31, 40}, {58, 20}, {10, 44}, {12, 43}};
    const float widths[] = {4, 10, 16};
    // Pixel 4,5 lies in this dot and behind the start of the first line, so it stays pure red; the
    // test on a window's renderer reads it back, so keep the dot where it is.
    auto& first = layer.add<Circle>(2);
    first.setPosition(points[0]);
    first.setFillColor({1, 0, 0, 1});
    // Six points give five strokes, and the widths run 4, 10, 16, 4, 10. A dot of half the
    // stroke's width closes each stroke at its far end, and the next line is drawn over that dot,
    // so the result depends on the order of drawing.
    for (int i = 0; i + 1 < 6; ++i) {
        Color colour{1 - 0.2f * static_cast<float>(i), 0.15f * static_cast<float>(i), 0.5f, 1};
        auto& line = layer.add<Line>(points[i], points[i + 1]);
        line.setStrokeWidth(widths[i % 3]);
        line.setStrokeColor(colour);
        auto& dot = layer.add<Circle>(widths[i % 3] / 2);
        dot.setPosition(points[i + 1]);
        dot.setFillColor(colour);
    }
}

void addTranslucentDiscs(Group& layer, const ScratchFolder&, TextureCache&) {
    // With centres at x 20, 32 and 44 and a radius of 14, even the first and third discs overlap,
    // between x 30 and 34. Three different alphas lie over one another there, so blending them in
    // another order or twice changes the colour.
    const Color colours[] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.7f}, {1, 1, 0, 0.3f}};
    for (int i = 0; i < 3; ++i) {
        auto& disc = layer.add<Circle>(14);
        disc.setPosition({20 + 12 * static_cast<float>(i), 24});
        disc.setFillColor(colours[i]);
    }
}

// A tinted, half-faded image whose alpha falls off towards its edges.
void addSoftImage(Group& layer, const ScratchFolder& folder, TextureCache& textures) {
    // Alpha is 40 on the rim and climbs by 40 per pixel inwards: 240 at five pixels in, then 280
    // cut to 255 from the sixth on. Half-clear texels therefore surround an opaque middle.
    writePng(folder / "soft.png", 24, 24, [](int x, int y) {
        int edge = std::min(std::min(x, 23 - x), std::min(y, 23 - y));
        return Pixel{255, 200, 120, std::min(255, 40 + edge * 40)};
    });
    auto& image = layer.add<Image>(textures.load(folder / "soft.png"));
    image.setPosition({30, 22});
    image.setFillColor({0.5f, 1, 1, 1});
    image.alpha = 0.8f;
}

// A faded, turned and scaled group: its children come out with the group's transform.
void addTurnedGroup(Group& layer, const ScratchFolder&, TextureCache&) {
    // The layer gets the group as its one child, so the test bakes the group itself and the target
    // has to apply the rotation, scale and alpha to the two shapes inside it. In group units the
    // bar ends at y 2 and the block starts at y 3, so the two never blend with each other.
    auto& group = layer.add<Group>();
    group.setPosition({32, 24});
    group.rotation = 30;
    group.setScale(1.5f);
    group.alpha = 0.6f;
    auto& bar = group.add<RectShape>(20, 4);
    bar.setFillColor({1, 0.5f, 0, 1});
    auto& block = group.add<RectShape>(6, 6);
    block.setPosition({8, 6});
    block.setFillColor({0.3f, 0, 0.6f, 1});
}

struct BakeCase {
    const char* name;
    // Puts the picture's objects into the group as direct children, because the test bakes the
    // group child by child and not as a whole. The folder takes image files that a picture needs.
    void (*build)(Group&, const ScratchFolder&, TextureCache&);
    float pixelsPerUnit;
    int tolerance;  ///< per colour channel: translucent layers are rounded differently when baked
    float margin = 0;  ///< the target reaches this far beyond the canvas on every side
};

class BakeTest : public ::testing::TestWithParam<BakeCase> {};

// The live picture is taken first, then the same children are baked and shown in the same place on
// the same canvas, so the two pixel lists can be compared index by index.
TEST_P(BakeTest, BakedObjectsLookAsTheyDoDrawnLive) {
    const BakeCase& c = GetParam();
    ScratchFolder folder;
    Canvas canvas(static_cast<int>(kWidth * c.pixelsPerUnit), static_cast<int>(kHeight * c.pixelsPerUnit),
                  c.pixelsPerUnit, kAppCanvasFormat);
    auto& backdrop = canvas.root().add<RectShape>(kWidth, kHeight);
    backdrop.setAnchor(0, 0);
    backdrop.setFillColor(kBackdrop);
    auto& layer = canvas.root().add<Group>();
    c.build(layer, folder, canvas.textures());
    canvas.render();
    std::vector<Pixel> live = canvas.pixels();

    auto& baked = canvas.root().add<RenderTarget>(
        canvas.textures(), RenderTargetDef{.width = kWidth + 2 * c.margin, .height = kHeight + 2 * c.margin});
    ASSERT_TRUE(baked.loaded());
    // The size in pixels follows the canvas's density: a margin of 16 at two pixels per unit gives
    // (64 + 32) * 2 = 192 across and (48 + 32) * 2 = 160 down.
    EXPECT_EQ(baked.pixelWidth(), static_cast<int>((kWidth + 2 * c.margin) * c.pixelsPerUnit));
    EXPECT_EQ(baked.pixelHeight(), static_cast<int>((kHeight + 2 * c.margin) * c.pixelsPerUnit));
    baked.setAnchor(0, 0);
    // This shift and the translation given to draw() cancel out. With a margin of 16, a point at
    // 5,5 is baked at 21,21 in the target and shows at 5,5 on the canvas again; change one only
    // together with the other.
    baked.setPosition({-c.margin, -c.margin});
    for (std::size_t i = 0; i < layer.numChildren(); ++i) {
        baked.draw(layer.child(i), Affine::translation(c.margin, c.margin));
    }
    // Left visible, the live objects would show along with the baked ones: translucent ones would
    // blend twice, and opaque ones could hide a gap in the target.
    layer.visible = false;
    canvas.render();
    std::vector<Pixel> shown = canvas.pixels();

    int differing = 0, drawn = 0;
    // Taken from the top left corner, which none of the pictures reaches. A new picture must leave
    // that pixel free, or the count of drawn pixels loses its meaning.
    Pixel backdropPixel = live[0];
    for (std::size_t i = 0; i < live.size(); ++i) {
        drawn += live[i] != backdropPixel;
        // The canvas's own alpha is never seen; SDL's blending leaves it a little under 255.
        Pixel liveColor = live[i], shownColor = shown[i];
        liveColor.a = shownColor.a = 255;
        if (near(liveColor, shownColor, c.tolerance)) continue;
        // Only the first five differing pixels are printed, so a wholly wrong picture doesn't
        // flood the log; the count goes on and is checked below.
        if (++differing <= 5) {
            ADD_FAILURE() << "pixel " << i % static_cast<std::size_t>(canvas.width()) << ","
                          << i / static_cast<std::size_t>(canvas.width()) << ": live " << live[i] << ", baked "
                          << shown[i];
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 100) << "the picture covers part of the canvas";
}

// Opaque strokes must match exactly, while pictures with translucent parts may be a few levels off
// in a channel. The cases with a margin of 16 bake into a target of 96 x 80 units, larger than the
// canvas.
INSTANTIATE_TEST_SUITE_P(Pictures, BakeTest,
                         ::testing::Values(BakeCase{"OpaqueStrokes", addStrokes, 1, 0},
                                           BakeCase{"OpaqueStrokesAt2x", addStrokes, 2, 0},
                                           BakeCase{"OpaqueStrokesOnALargerTarget", addStrokes, 1, 0, 16},
                                           BakeCase{"OpaqueStrokesOnALargerTargetAt2x", addStrokes, 2, 0, 16},
                                           BakeCase{"TranslucentDiscs", addTranslucentDiscs, 1, 5},
                                           BakeCase{"TintedSoftImage", addSoftImage, 2, 3},
                                           BakeCase{"TurnedFadedGroup", addTurnedGroup, 2, 3}),
                         caseName<BakeCase>);

// Draws a disc of `colour` at `centre` into the target and the same disc live into `live`.
void drawBoth(RenderTarget& target, Group& live, Vec2 centre, Color colour) {
    // The disc belongs to the live group and is also drawn into the target at once. No transform
    // is passed, so the comparison holds only while group and target share the same origin and
    // scale.
    auto& disc = live.add<Circle>(12);
    disc.setPosition(centre);
    disc.setFillColor(colour);
    target.draw(disc);
}

// The discs span x 14 to 38 and 26 to 50, so x 32 lies in both and x 18 in the red one alone. At
// the overlap the backdrop of about 51, 153, 230 turns to 153, 76, 115 under half red and to 76,
// 38, 185 under half blue.
TEST(RenderTargetTest, DrawingAgainAfterBeingShownBlendsAsDrawnLive) {
    Canvas canvas(64, 48, 1, kAppCanvasFormat);
    auto& backdrop = canvas.root().add<RectShape>(kWidth, kHeight);
    backdrop.setAnchor(0, 0);
    backdrop.setFillColor(kBackdrop);
    auto& live = canvas.root().add<Group>();
    auto& baked = canvas.root().add<RenderTarget>(canvas.textures(), RenderTargetDef{.width = kWidth, .height = kHeight});
    baked.setAnchor(0, 0);
    drawBoth(baked, live, {26, 24}, {1, 0, 0, 0.5f});
    live.visible = false;
    canvas.render();  // shown between the two draws
    // Showing the target turned its pixels from premultiplied to straight alpha, so this second
    // disc meets contents in another form than the first one did and still has to blend the same
    // way.
    drawBoth(baked, live, {38, 24}, {0, 0, 1, 0.5f});
    canvas.render();
    // Read before the live picture is rendered, because that render replaces the canvas's pixels.
    Pixel overlapBaked = canvas.at(32, 24), redBaked = canvas.at(18, 24);
    live.visible = true;
    baked.visible = false;
    canvas.render();
    EXPECT_TRUE(near(overlapBaked, canvas.at(32, 24))) << "baked " << overlapBaked << ", live " << canvas.at(32, 24);
    EXPECT_TRUE(near(redBaked, canvas.at(18, 24))) << "baked " << redBaked << ", live " << canvas.at(18, 24);
}

// Soft dots in a row, each over the rim of the one before, in a group the target bakes.
Group& softDots(Group& parent, int count) {
    auto& dots = parent.add<Group>();
    dots.visible = false;  // shown through the target only
    // Neighbours are about 6.9 or 8.8 units apart, less than the diameter of 11, so each dot laps
    // over the one before. The fractional places keep the rims off whole pixels. A count above 10
    // would take the green channel below zero.
    for (int i = 0; i < count; ++i) {
        auto& dot = dots.add<Circle>(5.5f);
        dot.smooth = true;
        dot.setPosition({8.3f + 6.1f * static_cast<float>(i), 20.6f + 3.2f * static_cast<float>(i % 3)});
        dot.setFillColor({0.2f * static_cast<float>(i % 5), 0.9f - 0.1f * static_cast<float>(i), 0.4f, 1});
    }
    return dots;
}

// Alpha counts here as much as the colours. The loop runs over the first list, so the second must
// be at least as long.
int largestDifference(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max({largest, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                            std::abs(a[i].a - b[i].a)});
    }
    return largest;
}

// A target baking soft dots on a canvas twice its content size.
class SoftDotsTarget : public ::testing::Test {
protected:
    /// The dots left in the group, baked afresh into the cleared target, as shown.
    std::vector<Pixel> bakedAfresh() {
        // Without the clear, the soft rims would blend over what an earlier bake left. This
        // replaces the target's contents, so copy the pixels to compare before calling it; the
        // number of children is read anew, so a removed dot stays out.
        baked.clear();
        baked.drawChildrenInPixels(dots, 0, dots.numChildren(), toPixels);
        canvas.render();
        return canvas.pixels();
    }

    // Members are initialised in the order they are declared, and the target and the dots are both
    // made from the canvas's root, so the canvas has to stay first.
    Canvas canvas{64, 48, 2, kAppCanvasFormat};
    RenderTarget& baked = canvas.root().add<RenderTarget>(canvas.textures(), RenderTargetDef{.width = 64, .height = 48});
    Group& dots = softDots(canvas.root(), 8);
    // Must agree with the canvas's two pixels per unit, as the calls ending in InPixels take a
    // transform straight to the target's pixels.
    const Affine toPixels = Affine::scaling(2, 2);
};

TEST_F(SoftDotsTarget, RedrawingWhereAChildLayGivesWhatBakingTheRestAfreshGives) {
    baked.setAnchor(0, 0);
    baked.drawChildrenInPixels(dots, 0, dots.numChildren(), toPixels);
    canvas.render();  // shown: the target now holds straight alpha
    const std::vector<Pixel> before = canvas.pixels();
    // The fourth dot leaves; where it lay (and its rim) is drawn again from the rest.
    const Rect lay = (toPixels * dots.child(3).localTransform()).apply(dots.child(3).localBounds());
    // The dot's bounds had to be taken before this: afterwards child 3 is the dot that used to be
    // the fifth.
    dots.removeChild(dots.child(3));
    // Rounded outwards and widened by three pixels on each side, so the soft rim falls inside. An
    // edge at 42.2 becomes 39 and one at 64.2 becomes 68, which makes the rectangle 29 wide.
    const int x0 = static_cast<int>(std::floor(lay.x0)) - 3, y0 = static_cast<int>(std::floor(lay.y0)) - 3;
    const int x1 = static_cast<int>(std::ceil(lay.x1)) + 3, y1 = static_cast<int>(std::ceil(lay.y1)) + 3;
    baked.redrawChildrenWithin(PixelRect{x0, y0, x1 - x0, y1 - y0}, dots, 0, dots.numChildren(), toPixels, 3);
    canvas.render();
    const std::vector<Pixel> redrawn = canvas.pixels();
    // Without this check a redraw that did nothing could only be told by the comparison below;
    // here it is named for what it is.
    EXPECT_GT(largestDifference(before, redrawn), 100) << "the dot did not leave";
    EXPECT_LE(largestDifference(redrawn, bakedAfresh()), 2);
}

TEST_F(SoftDotsTarget, ChildrenAddedAfterBeingShownLookAsIfBakedTogether) {
    baked.setAnchor(0, 0);
    // One at a time, each over the rim of the one before, shown in between.
    for (std::size_t i = 0; i < dots.numChildren(); ++i) {
        // The range is half open, so i to i + 1 adds a single dot. The first goes into an empty
        // target, the later ones into a target that has already been shown, where the rim of the
        // dot before must not be blended a second time.
        baked.addChildrenInPixels(dots, i, i + 1, toPixels, 3);
        canvas.render();
    }
    const std::vector<Pixel> added = canvas.pixels();
    EXPECT_LE(largestDifference(added, bakedAfresh()), 2);
}

TEST(RenderTargetTest, ClearEmptiesItForARedraw) {
    Canvas canvas(64, 48, 2, kAppCanvasFormat);
    auto& baked = canvas.root().add<RenderTarget>(canvas.textures(), RenderTargetDef{.width = 32, .height = 24});
    baked.setAnchor(0, 0);
    // These shapes stand in no group: draw() takes an object that isn't part of the stage, so the
    // canvas can show them through the target alone.
    RectShape red(8, 8), green(8, 8);
    red.setAnchor(0, 0);
    red.setFillColor({1, 0, 0, 1});
    green.setAnchor(0, 0);
    green.setPosition({16, 8});
    green.setFillColor({0, 1, 0, 1});

    baked.draw(red);
    canvas.render();
    EXPECT_EQ(canvas.at(4, 4), kRed);
    // Cleared after being shown, so the clear has to work on a target whose pixels were already
    // made ready for showing. The green square covers pixels 32..48 x 16..32, well away from where
    // the red one was.
    baked.clear();
    baked.draw(green);
    canvas.render();
    EXPECT_EQ(canvas.at(4, 4), kBlack) << "cleared to transparent";
    EXPECT_EQ(canvas.at(40, 24), (Pixel{0, 255, 0, 255}));

    baked.clear({1, 1, 1, 0.5f});
    canvas.render(Color::black());
    EXPECT_TRUE(near(canvas.at(4, 4), {128, 128, 128, 255})) << "half white over black: " << canvas.at(4, 4);
}

TEST(RenderTargetTest, ReadPixelsGivesStraightColorsInTheirChannels) {
    Canvas canvas(16, 16, 1, kAppCanvasFormat);
    // This target is never put on the stage, so reading it back has to give straight colours
    // without a showing to convert them first.
    RenderTarget target(canvas.textures(), {.width = 16, .height = 16});
    RectShape orange(8, 16), faded(8, 16);
    orange.setAnchor(0, 0);
    orange.setFillColor({1, 0.5f, 0, 1});
    faded.setAnchor(0, 0);
    faded.setPosition({8, 0});
    faded.setFillColor({0, 0.5f, 1, 0.5f});
    target.draw(orange);
    target.draw(faded);
    Pixels pixelsImage = target.readPixels();
    SDL_Surface* pixels = surfaceOf(pixelsImage);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixelOf(*pixels, 2, 2), (Pixel{255, 128, 0, 255}));
    // Half alpha leaves the colour at 0, 128, 255 when straight; premultiplied pixels would read
    // about 0, 64, 128 instead.
    Pixel p = pixelOf(*pixels, 12, 2);
    EXPECT_TRUE(near(p, {0, 128, 255, 128}, 2)) << "straight, not darkened by its alpha: " << p;
}

// Showing a target may read it back mid-frame; the frame's clipping and the capture
// being drawn must survive that.
TEST(RenderTargetTest, ShowingItInsideAClipOrACaptureKeepsBoth) {
    ScratchFolder folder;
    Canvas canvas(64, 48, 1, kAppCanvasFormat);
    // Two corner dots make the captured group wider than the clipping box.
    auto& scene = canvas.root().add<Group>();
    // The dots stretch the group over 12..53 x 9..40, so the capture is 41 pixels wide and a
    // screen point moves by 12 and 9 in it: 32,19 on screen is 20,10 in the capture.
    for (Vec2 corner : {Vec2{12, 9}, Vec2{52, 39}}) {
        auto& dot = scene.add<RectShape>(1, 1);
        dot.setAnchor(0, 0);
        dot.setPosition(corner);
        dot.setFillColor({0, 0, 1, 1});
    }
    auto& box = scene.add<Container>(20, 20);
    box.setPosition({32, 24});
    auto& baked = box.add<RenderTarget>(canvas.textures(), RenderTargetDef{.width = 20, .height = 20});
    Circle disc(6);
    disc.setPosition({10, 10});
    disc.setFillColor({0, 1, 0, 0.5f});
    // Unclipped, the bar would span x 2 to 62. It is added after the target and so drawn after it:
    // if showing the target lost the box's clipping, the bar would be the one to spill out.
    auto& spill = box.add<RectShape>(60, 6);
    spill.setFillColor({1, 0, 0, 1});

    // The target isn't cleared between rounds, so the discs pile up, and the second one is drawn
    // into a target that has already been shown.
    for (int round = 0; round < 2; ++round) {
        baked.draw(disc);  // leaves it premultiplied, to be made straight when shown
        canvas.render();
        EXPECT_EQ(canvas.extent(looksLike(kRed, 0)), (Box{22, 21, 42, 27})) << "the bar stays clipped to the box";
        // Each half-green disc halves what is left of the black: 127.5 rounds to 128 after one,
        // and 191.25 to 191 after two.
        int green = static_cast<int>(std::lround(255 * (1 - std::pow(0.5, round + 1))));
        EXPECT_TRUE(near(canvas.at(32, 19), {0, green, 0, 255})) << "half green drawn " << round + 1 << " times";
    }
    // No render follows this draw, so it is the capture that first shows the target with the third
    // disc and has to convert it midway.
    baked.draw(disc);
    ASSERT_TRUE(captureToPng(canvas.stage(), canvas.textures(), scene, folder / "scene.png"));
    SurfacePtr png = loadPng(folder / "scene.png");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->w, 41);
    // The box lies at 22..42 on screen, 10..30 in the capture.
    EXPECT_EQ(pixelOf(*png, 10, 15), kRed) << "the bar inside the box";
    // Columns 5 and 35 of the capture are x 17 and 47 on screen, within the bar's full length but
    // outside the box.
    EXPECT_EQ(pixelOf(*png, 5, 15).a, 0) << "the bar is clipped to the box in the capture too";
    EXPECT_EQ(pixelOf(*png, 35, 15).a, 0) << "the bar is clipped to the box in the capture too";
    Pixel green = pixelOf(*png, 20, 10);
    // The capture has no black behind it, so the green stays at full strength and the three discs
    // show in the alpha: 255 * (1 - 0.125) is about 223.
    EXPECT_TRUE(near(green, {0, 255, 0, 223}, 3)) << "three half-green discs: " << green;
}

// Strokes and translucent discs in a group of their own on the screen.
Group& addStrokesAndDiscs(WindowedScreen& screen, const ScratchFolder& folder) {
    auto& layer = screen.stage().root().add<Group>();
    addStrokes(layer, folder, screen.textures());
    addTranslucentDiscs(layer, folder, screen.textures());
    return layer;
}

TEST(RenderTargetTest, BakedObjectsLookAsDrawnLiveOnAWindowsRenderer) {
    WindowedScreen screen(64, 48);
    if (!screen.ready()) GTEST_SKIP() << "no accelerated renderer for a window here: " << SDL_GetError();
    ScratchFolder folder;
    Group& root = screen.stage().root();
    Group& layer = addStrokesAndDiscs(screen, folder);
    std::vector<Pixel> live = screen.render();
    auto& baked = root.add<RenderTarget>(screen.textures(), RenderTargetDef{.width = kWidth, .height = kHeight});
    ASSERT_TRUE(baked.loaded());
    baked.setAnchor(0, 0);
    for (std::size_t i = 0; i < layer.numChildren(); ++i) baked.draw(layer.child(i));
    layer.visible = false;
    std::vector<Pixel> shown = screen.render();
    int differing = 0, drawn = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        // There is no backdrop here, so a pixel counts as drawn when it isn't black.
        drawn += live[i] != kBlack;
        differing += !near(live[i], shown[i], 5);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 100);
    Pixels pixelsImage = baked.readPixels();
    SDL_Surface* pixels = surfaceOf(pixelsImage);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixelOf(*pixels, 4, 5), kRed) << "the first dot, in its own colour";
}

// SDL's OpenGL renderer keeps a framebuffer for every size of target drawn into, and
// each holds the last texture drawn into: a target of a new size on every visit (a
// strip built with other tilts, each picture's drawing) would leave its pixels behind.
struct ReuseCase {
    const char* name;
    // Sizes in pixels, first of the target that goes away, then of the one made after it.
    int firstWidth, firstHeight, nextWidth, nextHeight;
    bool reused;
};

class TargetReuseTest : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(TargetReuseTest, ATargetGoneLeavesItsTextureToTheNextOneItFits) {
    const ReuseCase& c = GetParam();
    Canvas canvas(16, 16);
    TextureHandle first;
    {
        // The pixel size is given outright, so the content size of 1 x 1 has no say in how large
        // the texture gets. The end of the block destroys the target and gives its texture back
        // for the next one to find.
        RenderTarget gone(canvas.textures(), {.width = 1, .height = 1, .pixelWidth = c.firstWidth, .pixelHeight = c.firstHeight});
        ASSERT_TRUE(gone.loaded());
        first = gone.texture()->native();
    }
    RenderTarget next(canvas.textures(), {.width = 1, .height = 1, .pixelWidth = c.nextWidth, .pixelHeight = c.nextHeight});
    ASSERT_TRUE(next.loaded());
    EXPECT_EQ(next.texture()->native() == first, c.reused);
    // A reused texture may be larger than asked for, so the target's own size and its texture's
    // size are different things: the first is exact, the second only a lower bound.
    EXPECT_EQ(next.pixelWidth(), c.nextWidth) << "the target keeps the size it asked for";
    EXPECT_GE(next.texture()->pixelWidth(), c.nextWidth);
    EXPECT_GE(next.texture()->pixelHeight(), c.nextHeight);
}

// A target of 3207 x 563 still fits the texture made for 3203 x 561, so textures have some room to
// spare. 1400 x 1200 needs about 72% of the pixels of 1526 x 1526 and takes its texture, while 600
// x 600 needs about 15% and gets another one.
INSTANTIATE_TEST_SUITE_P(Sizes, TargetReuseTest,
                         ::testing::Values(ReuseCase{"AFewPixelsLarger", 3203, 561, 3207, 563, true},
                                           ReuseCase{"TheSameSize", 1136, 640, 1136, 640, true},
                                           ReuseCase{"Smaller", 1526, 1526, 1400, 1200, true},
                                           ReuseCase{"Wider", 1526, 1526, 1996, 1526, false},
                                           ReuseCase{"UnderHalfItsPixels", 1526, 1526, 600, 600, false}),
                         caseName<ReuseCase>);

TEST(RenderTargetTest, ATargetInALargerSpareTextureShowsWhatOneOfItsOwnSizeShows) {
    WindowedScreen screen(192, 128);
    if (!screen.ready()) GTEST_SKIP() << "no accelerated renderer for a window here: " << SDL_GetError();
    ScratchFolder folder;
    Group& root = screen.stage().root();
    Group& layer = addStrokesAndDiscs(screen, folder);
    layer.visible = false;
    // The children are drawn one by one, so the hidden layer doesn't matter. The scale spreads the
    // 64 x 48 picture over about 173 x 122 pixels, which fits the target and nearly fills it.
    auto bake = [&](RenderTarget& target) {
        target.setAnchor(0, 0);
        for (std::size_t i = 0; i < layer.numChildren(); ++i) target.draw(layer.child(i), Affine::scaling(2.7f, 2.55f));
    };
    // Its own size: a 192 x 128 texture, made fresh.
    auto& own = root.add<RenderTarget>(screen.textures(), RenderTargetDef{.width = 192, .height = 128});
    ASSERT_EQ(own.texture()->pixelWidth(), 192);
    ASSERT_EQ(own.texture()->pixelHeight(), 128);
    bake(own);
    std::vector<Pixel> expected = screen.render();
    // A 256 x 192 texture given back, then taken by a 192 x 128 target.
    TextureHandle spare;
    {
        RenderTarget larger(screen.textures(), RenderTargetDef{.width = 256, .height = 192});
        spare = larger.texture()->native();
    }
    // Hidden but not destroyed: it keeps its own 192 x 128 texture, so the next target can't be
    // handed that one in place of the larger spare.
    own.visible = false;
    auto& reused = root.add<RenderTarget>(screen.textures(), RenderTargetDef{.width = 192, .height = 128});
    // The comparison means something only if the larger texture was really taken. The target needs
    // 24576 of its 49152 pixels, exactly half, so a stricter limit on reuse would stop the test
    // here.
    ASSERT_TRUE(reused.texture()->native() == spare);
    ASSERT_EQ(reused.texture()->pixelHeight(), 192);
    bake(reused);
    std::vector<Pixel> shown = screen.render();
    int differing = 0, drawn = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        drawn += expected[i] != kBlack;
        // Compared without tolerance: the extra 64 columns and 64 rows of the texture must not
        // shift the picture or change how it is sampled.
        differing += expected[i] != shown[i];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 100);
}

TEST(DrawnAtSizeTest, ATranslucentImageFilteredOnceShowsWhatDrawingItScaledShows) {
    WindowedScreen screen(256, 192);
    if (!screen.ready()) GTEST_SKIP() << "no accelerated renderer for a window here: " << SDL_GetError();
    ScratchFolder folder;
    // The left 30 columns are fully clear, about 76 pixels once scaled by 2.56. From there alpha
    // rises with x + y, from 60 at the top of column 30 to 255 where the sum reaches 128.
    writePng(folder / "overlay.png", 100, 75, [](int x, int y) {
        return Pixel{(x * 9) % 256, 255 - (y * 3) % 256, 90, x < 30 ? 0 : std::min(255, (x + y) * 2)};
    });
    std::shared_ptr<Texture> file = screen.textures().load(folder / "overlay.png");
    ASSERT_NE(file, nullptr);
    Group& root = screen.stage().root();
    auto& backdrop = root.add<RectShape>(256, 192);
    backdrop.setAnchor(0, 0);
    backdrop.setFillColor({0.3f, 0.7f, 0.2f, 1});
    auto& scaled = root.add<Image>(file, 256, 192);
    scaled.setAnchor(0, 0);
    std::vector<Pixel> expected = screen.render();
    std::shared_ptr<Texture> once = drawnAtSize(screen.textures(), *file, 256, 192);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->pixelWidth(), 256);
    EXPECT_EQ(once->pixelHeight(), 192);
    // Both images are translucent, so leaving this one visible would blend the overlay twice.
    scaled.visible = false;
    auto& shown = root.add<Image>(once, 256, 192);
    shown.setAnchor(0, 0);
    std::vector<Pixel> actual = screen.render();
    int differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differing += expected[i] != actual[i];
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(once->coverage().tileShows(0, 0)) << "its clear left edge is known, so it is not drawn";
}

TEST(DrawnAtSizeTest, TheSoftwareRendererKeepsDrawingTheImageItself) {
    Canvas canvas(32, 32);
    ScratchFolder folder;
    writePng(folder / "a.png", 10, 10, [](int, int) { return Pixel{1, 2, 3, 255}; });
    std::shared_ptr<Texture> file = canvas.textures().load(folder / "a.png");
    ASSERT_NE(file, nullptr);
    // Null is an answer here and not a failed load, which was ruled out just above: a caller has
    // to be ready to go on drawing the original texture.
    EXPECT_EQ(drawnAtSize(canvas.textures(), *file, 32, 32), nullptr);
}

TEST(RenderTargetTest, ASizeThatIsNotPositiveOrTooLargeIsAProgrammingError) {
    Canvas canvas(16, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN needs its own case, as every ordered comparison with it is false and a plain test for
    // zero or less lets it through. 1e30 is finite but far beyond what an int holds, and the last
    // case has a fitting content size, so the explicit pixel size must be checked as well.
    for (RenderTargetDef def : {RenderTargetDef{.width = 0, .height = 10}, RenderTargetDef{.width = 10, .height = -1},
                                RenderTargetDef{.width = nan, .height = 10}, RenderTargetDef{.width = 10, .height = inf},
                                RenderTargetDef{.width = 1e30f, .height = 10},
                                RenderTargetDef{.width = 10, .height = 10, .pixelWidth = 1 << 20}}) {
        EXPECT_THROW(RenderTarget(canvas.textures(), def), ProgrammingError) << def.width << " x " << def.height;
    }
}

}  // namespace
}  // namespace engine::displaytest
