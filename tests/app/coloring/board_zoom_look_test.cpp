// The zoomed board shows its frames as one composed image; the screen must look as it
// does with every frame magnified on its own: screenshots of both ways, compared pixel
// by pixel, at 1×, 2× and 4×, panned, on coloured pictures with a drawing.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/coloring/coloring_book.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using engine::Vec2;

struct Shot {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> owned{nullptr, SDL_FreeSurface};
    SDL_Surface* surface = nullptr;
    /// ARGB of the pixel at (x, y).
    std::uint32_t at(int x, int y) const { return static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x]; }
};

struct Difference {
    int largest = 0;         ///< the largest difference of one channel, 0..255
    long over = 0;           ///< pixels with a channel more than the tolerance apart
    int firstX = -1, firstY = -1;
};

Difference compare(const Shot& a, const Shot& b, int tolerance) {
    Difference d;
    for (int y = 0; y < a.surface->h; ++y) {
        for (int x = 0; x < a.surface->w; ++x) {
            const std::uint32_t p = a.at(x, y), q = b.at(x, y);
            int worst = 0;
            for (int shift : {0, 8, 16, 24}) {
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
            }
            d.largest = std::max(d.largest, worst);
            if (worst > tolerance && d.over++ == 0) {
                d.firstX = x;
                d.firstY = y;
            }
        }
    }
    return d;
}

struct View {
    const char* name;
    int picture;
    float scale;
    Vec2 pan;  ///< content units the fingers drag the picture by after zooming
};
void PrintTo(const View& v, std::ostream* out) { *out << v.name; }

class ZoomLookTest : public ::testing::TestWithParam<View> {
protected:
    void SetUp() override {
        host.options.screen = {1136, 640};
        host.start();
        view = &host.engine().sceneLayer().add<engine::Group>();
    }
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) host.engine().frame();
    }
    Shot shoot(const std::string& name) {
        const auto file = host.dir() / (name + ".png");
        EXPECT_TRUE(host.engine().saveScreenshot(file));
        Shot shot;
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (loaded) {
            shot.owned.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
            shot.surface = shot.owned.get();
            SDL_FreeSurface(loaded);
        }
        return shot;
    }

    test::HeadlessApp host;
    engine::Group* view = nullptr;
};

TEST_P(ZoomLookTest, TheComposedFramesLookAsTheFramesDrawnOneByOne) {
    const View v = GetParam();
    ColoringBook board(host.app(), BoardParams{.levelId = v.picture, .view = view});
    runMs(1000);
    // Neighbouring regions in colours far apart, so that any seam between them shows.
    const engine::Color colours[] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.9f}, {1, 0.85f, 0.1f}, {0.1f, 0.7f, 0.2f}};
    for (std::size_t i = 1; i < board.frameCount(); ++i) board.frame(i)->setFillColor(colours[i % 4]);
    std::vector<DrawingRecord> strokes;
    for (int i = 0; i < 200; ++i) {
        const double x = 150 + (i * 37) % 260, y = 70 + (i * 23) % 200;
        strokes.push_back({.type = DrawingRecord::Type::Line, .startX = x, .startY = y, .endX = x + 9, .endY = y + 4,
                           .strokeWidth = 6, .fill = {0.2, 0.3, 0.4}});
        strokes.push_back({.type = DrawingRecord::Type::Circle, .x = x + 9, .y = y + 4, .radius = 3, .fill = {0.2, 0.3, 0.4}});
    }
    board.drawing().loadDrawing(strokes);
    engine::Engine& e = host.engine();
    const Vec2 centre = board.pictureBox().centre();
    if (v.scale != 1) {
        e.injectWheel(centre, std::log(v.scale) / std::log(BoardZoom::kWheelStep) + 0.01f);
        e.frame();
    }
    auto& group = dynamic_cast<ZoomingGroup&>(*board.frame(1)->parent());
    if (v.pan.x != 0 || v.pan.y != 0) {
        group.zoom().set(group.zoom().scale(), group.zoom().pan() + v.pan);
        e.frame();
    }
    ASSERT_NEAR(board.zoom().scale(), v.scale, 0.05f);

    group.composing = false;
    const Shot oneByOne = shoot("one-by-one");
    group.composing = true;
    const Shot composed = shoot("composed");
    ASSERT_TRUE(oneByOne.surface && composed.surface);
    if (v.scale != 1) {
        EXPECT_GT(group.compositions(), 0u) << "the composed frames were not drawn";
    }

    // Dark edge pixels composed in premultiplied 8 bits may move a channel by up to 4.
    // Beyond that only a few pixels may differ: where two regions meet in a gap of the
    // lines, each frame magnified alone smears its edge texels over the other's, which
    // the composed frames do not. A seam, a frame a texel off or a wrong tint differs
    // in thousands.
    const Difference d = compare(oneByOne, composed, 4);
    const long allowed = composed.surface->w * composed.surface->h / 2000;
    EXPECT_LE(d.over, allowed) << d.over << " pixels differ by more than 4, the first at " << d.firstX << ", "
                               << d.firstY << "; the largest difference is " << d.largest;
}

INSTANTIATE_TEST_SUITE_P(Views, ZoomLookTest,
                         ::testing::Values(View{"Picture2At1x", 2, 1, {0, 0}}, View{"Picture2At2x", 2, 2, {0, 0}},
                                           View{"Picture2At4x", 2, 4, {0, 0}},
                                           View{"Picture2At4xPanned", 2, 4, {130.3f, -171.7f}},
                                           View{"Picture7At2xPanned", 7, 2, {-57.6f, 40.2f}},
                                           View{"Picture9At4xPanned", 9, 4, {-211.1f, 90.45f}},
                                           View{"Picture5At3xPanned", 5, 3, {100.1f, -90.45f}},
                                           View{"Picture1At4x", 1, 4, {0, 0}}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace app

namespace app {
namespace {

class ZoomedFillTest : public ZoomLookTest {};

TEST_F(ZoomedFillTest, AFillWhileZoomedShowsInTheNextFrame) {
    ColoringBook board(host.app(), BoardParams{.levelId = 2, .view = view});
    runMs(1000);
    engine::Engine& e = host.engine();
    e.injectWheel(board.pictureBox().centre(), std::log(4.0f) / std::log(BoardZoom::kWheelStep) + 0.01f);
    e.frame();
    const Shot before = shoot("before");
    const Vec2 middle = board.pictureBox().centre();
    ASSERT_NE(before.surface, nullptr);
    const float ppu = e.stage().pixelsPerUnit();
    const int px = static_cast<int>(middle.x * ppu), py = static_cast<int>(middle.y * ppu);
    const std::uint32_t shown = before.at(px, py);
    // Every region starts white; tinted, the middle of the picture turns blue.
    for (std::size_t i = 1; i < board.frameCount(); ++i) board.frame(i)->setFillColor({0, 0, 1});
    e.frame();
    const Shot after = shoot("after");
    ASSERT_NE(after.surface, nullptr);
    EXPECT_EQ(shown & 0xffffffu, 0xffffffu) << "the middle of the picture was not white to begin with";
    EXPECT_EQ(after.at(px, py) & 0xffffffu, 0x0000ffu) << "the new tint did not reach the zoomed picture";
}

}  // namespace
}  // namespace app
