// Images, sheet frames and sprites as drawn: tint multiplies, trimmed frames land
// where their untrimmed canvas puts them, broken files give empty images of the
// asked size, and sprites step through their frames with time.

#include "engine/display/image.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/display/texture.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Draws images, sheet frames and sprites on a small canvas and checks the pixels that come out.
// PNG files written to a scratch folder pass through the texture cache into a texture or an
// ImageSheet, then into an Image or Sprite under the canvas's root; render() draws them, and at(),
// extent() and count() read the result. Black counts as undrawn. Sprites run on times handed to
// advanceAnimation() and not on a real clock, so play() comes first and the next time given is
// where counting starts.
struct TintCase {
    const char* name;
    Pixel imagePixel;
    Color tint;
    Pixel drawn;  ///< over black
};

class TintTest : public ::testing::TestWithParam<TintCase> {};

TEST_P(TintTest, TintMultipliesTheImage) {
    const TintCase& c = GetParam();
    ScratchFolder folder;
    writePng(folder / "square.png", 8, 8, [&](int, int) { return c.imagePixel; });
    Canvas canvas(64, 48);
    auto& image = canvas.root().add<Image>(canvas.textures().load(folder / "square.png"));
    image.setPosition({32, 24});
    image.setFillColor(c.tint);
    canvas.render();
    // The tolerance of 2 leaves room for rounding, as in 255 × 0.5 = 127.5.
    EXPECT_TRUE(near(canvas.at(32, 24), c.drawn, 2)) << canvas.at(32, 24);
    // The 8 × 8 image is centred on (32, 24), so it spans 28 to 36 and 20 to 28. The far edges of
    // a Box are exclusive: 36 is the first column not drawn.
    EXPECT_EQ(canvas.extent([](Pixel p) { return p != kBlack; }), (Box{28, 20, 36, 28}));
}

// Each channel is multiplied by its tint: grey 128 with (1, 0.5, 0) gives 128, 64 and 0. In the
// last row the tint's alpha fades green over black to about 128, while the canvas pixel itself
// stays opaque.
INSTANTIATE_TEST_SUITE_P(Tints, TintTest,
                         ::testing::Values(TintCase{"WhiteUntinted", kWhite, Color::white(), kWhite},
                                           TintCase{"WhiteTintedRed", kWhite, {1, 0, 0, 1}, kRed},
                                           TintCase{"GreyTinted", {128, 128, 128, 255}, {1, 0.5f, 0, 1}, {128, 64, 0, 255}},
                                           TintCase{"ColorTinted", {255, 128, 0, 255}, {0.5f, 1, 1, 1}, {128, 128, 0, 255}},
                                           TintCase{"TintAlphaFades", kWhite, {0, 1, 0, 0.5f}, {0, 128, 0, 255}}),
                         caseName<TintCase>);

// A sheet with two trimmed frames and an untrimmed last frame, all of one 20 × 20
// canvas: frame 1 is a red 6 × 4 block at (2, 3) of the canvas, frame 2 a blue 5 × 5
// block at (12, 10), frame 3 the whole canvas, clear but for green corner pixels.
// `scale` file pixels make one sheet unit.
std::shared_ptr<ImageSheet> writeTestSheet(TextureCache& textures, const std::filesystem::path& file, int scale) {
    // The sheet is 20 × 25 units: the top 5 rows hold the two trimmed blocks side by side, and the
    // 20 rows below hold the untrimmed frame.
    const int w = 20 * scale, h = 25 * scale;
    writePng(file, w, h, [&](int px, int py) {
        // Integer division maps file pixels to sheet units, so at scale 2 the pixels 0 and 1 both
        // belong to unit 0 and each block grows without changing shape.
        int x = px / scale, y = py / scale;
        if (y < 4 && x < 6) return kRed;
        if (y < 5 && x >= 6 && x < 11) return Pixel{0, 0, 255, 255};
        // These are the first and last cells of frame 3. Being opposite corners, they make its
        // drawn extent equal the whole frame although the rest is clear.
        if ((x == 0 && y == 5) || (x == 19 && y == 24)) return Pixel{0, 255, 0, 255};
        return Pixel{0, 0, 0, 0};
    });
    // A trimmed frame is given by its place and size on the sheet, its offset on the canvas and
    // the canvas size. The last frame is given by corners instead, (0, 5) to (20, 25). The content
    // size stays 20 × 25 even when the file has 40 × 50 pixels, so the frame numbers hold at
    // either scale.
    ImageSheetDef def{.frames = {trimmedFrame(0, 0, 6, 4, 2, 3, 20, 20), trimmedFrame(6, 0, 5, 5, 12, 10, 20, 20),
                                 SheetFrame{{0, 5, 20, 25}, std::nullopt}},
                      .sheetContentWidth = 20,
                      .sheetContentHeight = 25};
    return std::make_shared<ImageSheet>(textures.load(file), def);
}

struct SheetCase {
    const char* name;
    int sheetScale;       ///< file pixels per sheet unit
    float pixelsPerUnit;  ///< of the screen
};

class SheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, TrimmedFramesDrawnAtOneCentreLineUpOnTheirCanvas) {
    const SheetCase& c = GetParam();
    ScratchFolder folder;
    Canvas canvas(static_cast<int>(64 * c.pixelsPerUnit), static_cast<int>(48 * c.pixelsPerUnit), c.pixelsPerUnit);
    auto sheet = writeTestSheet(canvas.textures(), folder / "sheet.png", c.sheetScale);
    // Frames count from 1. All three images share one centre, and their coloured parts do not
    // overlap on the canvas, so each colour's extent can be measured in one render.
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        auto& image = canvas.root().add<Image>(sheet, frame);
        image.setPosition({32, 24});
        EXPECT_EQ(image.width(), 20) << "frame " << frame << " has the canvas size";
        EXPECT_EQ(image.height(), 20) << "frame " << frame << " has the canvas size";
    }
    canvas.render();
    // The canvas lies at (22, 14) - (42, 34) in content units.
    auto px = [&](Box content) {
        auto s = [&](int v) { return static_cast<int>(static_cast<float>(v) * c.pixelsPerUnit); };
        return Box{s(content.x0), s(content.y0), s(content.x1), s(content.y1)};
    };
    // The canvas starts at (22, 14), so red begins at (22 + 2, 14 + 3) = (24, 17) and ends 6 × 4
    // further at (30, 21). If the trim were ignored, red would be centred and start at (29, 22).
    // Blue's offset (12, 10) puts it at (34, 24).
    EXPECT_EQ(canvas.extent(looksLike(kRed)), px({24, 17, 30, 21}));
    EXPECT_EQ(canvas.extent(looksLike({0, 0, 255, 255})), px({34, 24, 39, 29}));
    EXPECT_EQ(canvas.extent(looksLike({0, 255, 0, 255})), px({22, 14, 42, 34})) << "the untrimmed frame's corners";
}

// The expected boxes depend on the screen's density alone. A doubled sheet must draw at the same
// size as a plain one, only from more file pixels.
INSTANTIATE_TEST_SUITE_P(Sheets, SheetTest,
                         ::testing::Values(SheetCase{"PlainSheet", 1, 1}, SheetCase{"DoubleSheet", 2, 1},
                                           SheetCase{"DoubleSheetAt2x", 2, 2}, SheetCase{"PlainSheetAt2x", 1, 2}),
                         caseName<SheetCase>);

TEST(SheetTest, FrameScaledToAnotherSizeKeepsItsPlaceOnTheCanvas) {
    ScratchFolder folder;
    Canvas canvas(64, 48);
    auto sheet = writeTestSheet(canvas.textures(), folder / "sheet.png", 1);
    // The frame's canvas of 20 × 20 is stretched to 40 × 40, so offset and block double alike: (2,
    // 3) becomes (4, 6), and 6 × 4 becomes 12 × 8, ending at (16, 14).
    auto& image = canvas.root().add<Image>(sheet, 1, 40, 40);
    image.setAnchor(0, 0);
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kRed)), (Box{4, 6, 16, 14}));
}

struct BrokenFileCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;  ///< makes the file, or not
};

class BrokenImageTest : public ::testing::TestWithParam<BrokenFileCase> {};

TEST_P(BrokenImageTest, WarnsAndGivesAnEmptyImageOfTheAskedSize) {
    ScratchFolder folder;
    auto file = folder / "picture.png";
    GetParam().write(file);
    Canvas canvas(64, 48);
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the load alone, so the warning found in it comes from the
    // load and not from drawing.
    auto texture = canvas.textures().load(file);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(texture, nullptr);
    EXPECT_NE(log.find("[engine/display] warning"), std::string::npos) << log;
    EXPECT_NE(log.find("picture.png"), std::string::npos) << "names the file: " << log;

    // A null texture is accepted, and the asked size takes the place of the picture's own. Centred
    // on (32, 24), 30 × 20 gives bounds from (17, 14) to (47, 34), so layout around a broken
    // picture stays as planned.
    auto& image = canvas.root().add<Image>(texture, 30, 20);
    image.setPosition({32, 24});
    EXPECT_FALSE(image.loaded());
    EXPECT_EQ(image.contentBounds(), (Rect{17, 14, 47, 34}));
    canvas.render();
    // The image keeps its bounds but leaves no pixel behind.
    EXPECT_EQ(canvas.count([](Pixel p) { return p != kBlack; }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, BrokenImageTest,
    ::testing::Values(BrokenFileCase{"Missing", [](const std::filesystem::path&) {}},
                      BrokenFileCase{"Empty", [](const std::filesystem::path& f) { std::ofstream{f}; }},
                      BrokenFileCase{"NotAnImage",
                                     [](const std::filesystem::path& f) { std::ofstream{f} << "this is not a PNG"; }},
                      BrokenFileCase{"Truncated",
                                     [](const std::filesystem::path& f) {
                                         // The file is written whole and then halved, so it starts
                                         // as a real PNG and fails only for lack of data, unlike
                                         // the NotAnImage row.
                                         writePng(f, 16, 16, [](int, int) { return kRed; });
                                         std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2);
                                     }}),
    caseName<BrokenFileCase>);

TEST(BrokenImageTest, SheetWithoutItsPictureGivesFramesOfCanvasSize) {
    ScratchFolder folder;
    Canvas canvas(64, 48);
    ::testing::internal::CaptureStdout();
    auto sheet = std::make_shared<ImageSheet>(canvas.textures().load(folder / "missing.png"),
                                              ImageSheetDef{.frames = {trimmedFrame(0, 0, 6, 4, 2, 3, 20, 20)}});
    ::testing::internal::GetCapturedStdout();
    // No size is asked for, so it has to come from the frame's 20 × 20 canvas and not from the 6 ×
    // 4 block or the missing picture. That gives bounds from (22, 14) to (42, 34).
    auto& image = canvas.root().add<Image>(sheet, 1);
    image.setPosition({32, 24});
    EXPECT_EQ(image.contentBounds(), (Rect{22, 14, 42, 34}));
    canvas.render();
    EXPECT_EQ(canvas.count([](Pixel p) { return p != kBlack; }), 0);
}

// Four 4 × 4 frames side by side: red, green, blue, white.
std::shared_ptr<ImageSheet> writeSpriteSheet(TextureCache& textures, const std::filesystem::path& file) {
    const Pixel colours[4] = {kRed, {0, 255, 0, 255}, {0, 0, 255, 255}, kWhite};
    // Dividing x by 4 picks the colour: columns 8 to 11 give index 2, blue. The loop below cuts
    // the frames at the same steps, so frame i + 1 shows colours[i].
    writePng(file, 16, 4, [&](int x, int) { return colours[x / 4]; });
    ImageSheetDef def;
    for (int i = 0; i < 4; ++i) {
        auto x = static_cast<float>(4 * i);
        def.frames.push_back(SheetFrame{{x, 0, x + 4, 4}, std::nullopt});
    }
    return std::make_shared<ImageSheet>(textures.load(file), def);
}

struct SpriteCase {
    const char* name;
    SpriteSequence sequence;
    double elapsedMs;  ///< since the first frame event after play()
    // Counted within the sequence and not on the sheet; the two agree in this table because its
    // sequences start at sheet frame 1.
    std::size_t frame;  ///< in the sequence, from 1
    bool playing;
};

class SpriteTest : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteTest, FramesAdvanceWithTimeAndStopAfterTheLoops) {
    const SpriteCase& c = GetParam();
    ScratchFolder folder;
    Canvas canvas(64, 48);
    auto& sprite = canvas.root().add<Sprite>(writeSpriteSheet(canvas.textures(), folder / "sprite.png"), c.sequence);
    sprite.play();
    // Frame events a sixtieth of a second apart, as the stage sends them.
    const double start = 5000;
    // The loop stops short of the target, and the call after it lands on the exact time, which
    // steps of 16.67 ms need not hit. With 0 elapsed the loop does not run, and that last call is
    // the first event.
    for (double t = start; t < start + c.elapsedMs; t += 1000.0 / 60) canvas.root().advanceAnimation(t);
    canvas.root().advanceAnimation(start + c.elapsedMs);
    EXPECT_EQ(sprite.currentFrame(), c.frame);
    EXPECT_EQ(sprite.isPlaying(), c.playing);
}

// 400 ms over 4 frames is 100 ms each, and a loopCount of 0 repeats without end.
constexpr SpriteSequence kFourFrames{.start = 1, .count = 4, .timeMs = 400, .loopCount = 0};
constexpr SpriteSequence kFourFramesOnce{.start = 1, .count = 4, .timeMs = 400, .loopCount = 1};
constexpr SpriteSequence kFourFramesTwice{.start = 1, .count = 4, .timeMs = 400, .loopCount = 2};

// While playing, the frame is the whole hundreds of ms elapsed, modulo 4, plus 1: 399 gives 3 + 1
// = 4, and 4050 gives 40 modulo 4, back at frame 1. With two loops 550 ms is in the second round
// on frame 2. Past the last loop, at 400 or 800 ms, the sprite stops and stays on frame 4 instead
// of returning to 1.
INSTANTIATE_TEST_SUITE_P(Sprites, SpriteTest,
                         ::testing::Values(SpriteCase{"Start", kFourFrames, 0, 1, true},
                                           SpriteCase{"SecondFrame", kFourFrames, 100, 2, true},
                                           SpriteCase{"LastFrame", kFourFrames, 399, 4, true},
                                           SpriteCase{"LoopsForEver", kFourFrames, 4050, 1, true},
                                           SpriteCase{"OnceLastFrame", kFourFramesOnce, 350, 4, true},
                                           SpriteCase{"OnceStopsOnLastFrame", kFourFramesOnce, 450, 4, false},
                                           SpriteCase{"TwiceSecondRound", kFourFramesTwice, 550, 2, true},
                                           SpriteCase{"TwiceStops", kFourFramesTwice, 5000, 4, false}),
                         caseName<SpriteCase>);

TEST(SpriteTest, DrawsTheCurrentFrameOfItsSequence) {
    ScratchFolder folder;
    Canvas canvas(64, 48);
    auto& sprite = canvas.root().add<Sprite>(writeSpriteSheet(canvas.textures(), folder / "sprite.png"),
                                             SpriteSequence{.start = 2, .count = 2, .timeMs = 200, .loopCount = 0});
    sprite.setPosition({32, 24});
    EXPECT_EQ(sprite.width(), 4);
    // Rendering before play() shows that a sprite at rest already draws the first frame of its
    // sequence, here sheet frame 2 and not the sheet's own first.
    canvas.render();
    EXPECT_EQ(canvas.at(32, 24), (Pixel{0, 255, 0, 255})) << "sheet frame 2 first";
    sprite.play();
    // The first event only sets the starting point. Two frames in 200 ms last 100 ms each, so 1100
    // shows the second and 1200 wraps to the first.
    canvas.root().advanceAnimation(1000);
    canvas.root().advanceAnimation(1100);
    canvas.render();
    EXPECT_EQ(canvas.at(32, 24), (Pixel{0, 0, 255, 255})) << "then sheet frame 3";
    canvas.root().advanceAnimation(1200);
    canvas.render();
    EXPECT_EQ(canvas.at(32, 24), (Pixel{0, 255, 0, 255})) << "and round again";
}

TEST(SpriteTest, PauseHoldsTheFrameAndPlayGoesOnFromIt) {
    ScratchFolder folder;
    Canvas canvas(64, 48);
    auto& sprite = canvas.root().add<Sprite>(writeSpriteSheet(canvas.textures(), folder / "sprite.png"), kFourFrames);
    sprite.play();
    canvas.root().advanceAnimation(0);
    // At 150 ms the sprite is halfway through frame 2, so the pause falls inside a frame and not
    // on its edge.
    canvas.root().advanceAnimation(150);
    ASSERT_EQ(sprite.currentFrame(), 2u);
    sprite.pause();
    // Time passing while paused must not count: at 1000 ms a running sprite would have reached
    // frame 3.
    canvas.root().advanceAnimation(1000);
    EXPECT_EQ(sprite.currentFrame(), 2u);
    sprite.play();
    // The first event after play() sets a new starting point, so the gap since the pause is not
    // made up. At 2100 frame 3 is due whether the 50 ms already spent on frame 2 are kept or
    // dropped.
    canvas.root().advanceAnimation(2000);
    EXPECT_EQ(sprite.currentFrame(), 2u) << "resumes where it stopped";
    canvas.root().advanceAnimation(2100);
    EXPECT_EQ(sprite.currentFrame(), 3u);
}

}  // namespace
}  // namespace engine::displaytest
