// Cached bottom children of a group: what the cache shows must be what drawing the
// children one by one shows, at rest at any sub-pixel place and after any change of
// a child; a group that slides reuses its pixels instead of drawing them again.

#include "engine/display/layer_cache.h"

#include <gtest/gtest.h>

#include "engine/display/container.h"
#include "engine/display/image.h"
#include "engine/display/render.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

constexpr float kWidth = 64, kHeight = 48;
constexpr double kFrameMs = 1000.0 / 60;

// An opaque backdrop, a translucent disc, a turned bar and a soft image over it.
void fill(Group& layer, const ScratchFolder& folder, TextureCache& textures) {
    auto& backdrop = layer.add<RectShape>(kWidth, kHeight);
    backdrop.setAnchor(0, 0);
    backdrop.setFillColor({0.2f, 0.6f, 0.9f, 1});
    auto& disc = layer.add<Circle>(10);
    disc.setPosition({20, 20});
    disc.setFillColor({1, 0, 0, 0.5f});
    auto& bar = layer.add<RectShape>(30, 5);
    bar.setPosition({36, 30});
    bar.rotation = 20;
    bar.setFillColor({1, 0.8f, 0, 1});
    writePng(folder / "soft.png", 16, 16, [](int x, int y) {
        int edge = std::min(std::min(x, 15 - x), std::min(y, 15 - y));
        return Pixel{40, 200, 90, std::min(255, 30 + edge * 45)};
    });
    auto& image = layer.add<Image>(textures.load(folder / "soft.png"));
    image.setPosition({46, 14});
    image.rotation = -4;
}

/// The layer on a canvas of its own, drawn live or through its cache.
struct Scene {
    Scene(float pixelsPerUnit, bool cached)
        : canvas(static_cast<int>(kWidth * pixelsPerUnit), static_cast<int>(kHeight * pixelsPerUnit), pixelsPerUnit,
                 kAppCanvasFormat),
          layer(canvas.root().add<Group>()) {
        fill(layer, folder, canvas.textures());
        if (cached) layer.cacheBottomChildren(canvas.textures(), SIZE_MAX);
    }
    std::vector<Pixel> render(double nowMs) {
        canvas.render(Color::black(), nowMs);
        return canvas.pixels();
    }
    std::uint64_t redraws() const { return layer.layerCache() ? layer.layerCache()->redraws() : 0; }
    ScratchFolder folder;
    Canvas canvas;
    Group& layer;
};

/// The same layer twice, moved and changed alike: one drawn live, one through its cache.
struct Pair {
    explicit Pair(float pixelsPerUnit) : live(pixelsPerUnit, false), cached(pixelsPerUnit, true) {}
    template <class Change>
    void change(Change&& change) {
        change(live.layer);
        change(cached.layer);
    }
    Scene live, cached;
};

int differingPixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b, int tolerance) {
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        Pixel p = a[i], q = b[i];
        p.a = q.a = 255;  // the canvas's own alpha is never seen
        differing += !near(p, q, tolerance);
    }
    return differing;
}

struct PlaceCase {
    const char* name;
    float pixelsPerUnit;
    Vec2 at;  ///< where the group stands, content units
    /// The software renderer rounds a shape's edge by where it lies on the canvas, so at
    /// a sub-pixel place the layer's outermost column and row may come out a pixel apart.
    bool outerEdgeMayDiffer = false;
};

class LayerCachePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(LayerCachePlaceTest, AtRestItShowsWhatTheChildrenDrawnLiveShow) {
    const PlaceCase& c = GetParam();
    Pair scene(c.pixelsPerUnit);
    scene.change([&](Group& layer) { layer.setPosition(c.at); });
    std::vector<Pixel> live = scene.live.render(0);
    std::vector<Pixel> cached = scene.cached.render(0);
    // Translucent pixels pass through the target's premultiplied form: rounding only.
    const int edge = c.outerEdgeMayDiffer ? scene.live.canvas.width() + scene.live.canvas.height() : 0;
    EXPECT_LE(differingPixels(live, cached, 2), edge);
    EXPECT_EQ(scene.cached.redraws(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Places, LayerCachePlaceTest,
                         ::testing::Values(PlaceCase{"Origin", 1, {0, 0}}, PlaceCase{"OriginAt2x", 2, {0, 0}},
                                           PlaceCase{"SubPixel", 1, {3.3f, -1.6f}, true},
                                           PlaceCase{"SubPixelAt2x", 2, {-7.45f, 2.2f}, true}),
                         caseName<PlaceCase>);

TEST(LayerCacheTest, AChangedChildShowsInTheSameFrameAndAStillOneCostsNoRedraw) {
    Pair scene(2);
    scene.cached.render(0);
    scene.cached.render(kFrameMs);
    EXPECT_EQ(scene.cached.redraws(), 1u) << "nothing changed: the pixels are reused";

    scene.change([](Group& layer) { layer.child(0).setFillColor({0, 1, 0, 1}); });
    std::vector<Pixel> cached = scene.cached.render(2 * kFrameMs);
    EXPECT_EQ(scene.cached.redraws(), 2u);
    EXPECT_EQ(differingPixels(scene.live.render(2 * kFrameMs), cached, 2), 0) << "the new colour shows at once";
}

TEST(LayerCacheTest, SlidingReusesThePixelsAndStandingStillPlacesThemExactly) {
    Pair scene(2);
    scene.cached.render(0);
    double now = 0;
    for (int i = 1; i <= 10; ++i) {
        now += kFrameMs;
        scene.change([&](Group& layer) { layer.setPosition({0.37f * static_cast<float>(i), 0.11f * static_cast<float>(i)}); });
        std::vector<Pixel> cached = scene.cached.render(now);
        // Moved by whole pixels while it slides: the picture is at most half a pixel off.
        EXPECT_LT(differingPixels(scene.live.render(now), cached, 2), static_cast<int>(cached.size()) / 4);
    }
    EXPECT_EQ(scene.cached.redraws(), 1u) << "a slide reuses the first drawing";

    // The next frame finds it where it was: drawn once more, in its sub-pixel place.
    now += kFrameMs;
    std::vector<Pixel> atRest = scene.cached.render(now);
    EXPECT_EQ(scene.cached.redraws(), 2u);
    const int edge = scene.live.canvas.width() + scene.live.canvas.height();
    EXPECT_LE(differingPixels(scene.live.render(now), atRest, 2), edge);
}

TEST(LayerCacheTest, AFadedGroupIsDrawnLiveAsOverlappingChildrenFadeOneByOne) {
    Pair scene(1);
    scene.change([](Group& layer) { layer.alpha = 0.5f; });
    EXPECT_EQ(differingPixels(scene.live.render(0), scene.cached.render(0), 0), 0);
    EXPECT_EQ(scene.cached.redraws(), 0u);
}

TEST(LayerCacheTest, OnlyTheBottomChildrenAreCachedAndTheRestDrawLiveAbove) {
    Pair scene(1);
    scene.change([](Group& layer) {
        auto& marker = layer.add<RectShape>(6, 6);
        marker.setPosition({10, 40});
        marker.setFillColor({1, 1, 1, 1});
    });
    scene.cached.layer.cacheBottomChildren(scene.cached.canvas.textures(), 4);
    std::vector<Pixel> first = scene.cached.render(0);
    scene.change([](Group& layer) { layer.child(4).x += 20; });
    std::vector<Pixel> moved = scene.cached.render(kFrameMs);
    EXPECT_EQ(scene.cached.redraws(), 1u) << "the moving child above is not cached";
    EXPECT_EQ(differingPixels(scene.live.render(kFrameMs), moved, 2), 0);
    EXPECT_NE(first, moved);
}

// A backdrop cached under a sliding strip whose own cache holds an opaque panel and a
// translucent disc, as the picture strip stands over its backdrop: 256 x 192 pixels.
struct StripOverBackdrop {
    explicit StripOverBackdrop(TextureCache& textures, Group& root, bool cached)
        : scene(root.add<Group>()) {
        writePng(folder / "backdrop.png", 100, 75, [](int x, int y) {
            return Pixel{(x * 7) % 256, (y * 5) % 256, (x * y) % 256, 255};
        });
        auto& backdrop = scene.add<Image>(textures.load(folder / "backdrop.png"), 256, 192);  // scaled: filtered
        backdrop.setAnchor(0, 0);
        auto& box = scene.add<Container>(256.0f, 192.0f);
        box.setAnchor(0, 0);
        strip = &box.add<Group>();
        auto& panel = strip->add<RectShape>(150, 100);
        panel.setAnchor(0, 0);
        panel.setPosition({40, 30});
        panel.setFillColor({0.9f, 0.5f, 0.1f, 1});
        auto& disc = strip->add<Circle>(30);
        disc.setPosition({200, 150});
        disc.setFillColor({0, 0, 1, 0.5f});
        if (cached) {
            scene.cacheBottomChildren(textures, 1);
            strip->cacheBottomChildren(textures, SIZE_MAX);
        }
    }
    ScratchFolder folder;
    Group& scene;
    Group* strip = nullptr;
};

TEST(LayerCacheTest, WhatAStripAboveCoversIsLeftOutOfTheBackdropAndTheScreenStaysTheSame) {
    WindowedScreen live(256, 192), cached(256, 192);
    if (!live.ready() || !cached.ready()) GTEST_SKIP() << "no accelerated renderer for a window here: " << SDL_GetError();
    StripOverBackdrop a(live.textures(), live.stage().root(), false), b(cached.textures(), cached.stage().root(), true);
    // At rest, then sliding by whole pixels, then at rest again at the far place.
    for (int frame = 0; frame < 5; ++frame) {
        const double now = frame * kFrameMs;
        if (frame > 0 && frame < 4) {
            a.strip->x -= 7;
            b.strip->x -= 7;
        }
        std::vector<Pixel> expected = live.render(now), shown = cached.render(now);
        int differing = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) differing += !near(expected[i], shown[i], 1);
        EXPECT_EQ(differing, 0) << "frame " << frame;
    }
}

TEST(LayerCacheTest, OnlyCellsWhollyUnderOpaquePixelsOfTheStripAreHidden) {
    WindowedScreen screen(256, 192);
    if (!screen.ready()) GTEST_SKIP() << "no accelerated renderer for a window here: " << SDL_GetError();
    StripOverBackdrop scene(screen.textures(), screen.stage().root(), true);
    screen.render(0);
    RenderContext context(RendererHandle(&screen.renderer()), 1);
    context.textures = &screen.textures();
    HiddenCells cells;
    cells.columns = 256 / HiddenCells::kCell;
    cells.rows = 192 / HiddenCells::kCell;
    cells.cells.assign(static_cast<std::size_t>(cells.columns * cells.rows), false);
    scene.strip->layerCache()->addCover(context, *scene.strip, Affine{}, Rect{0, 0, 256, 192}, cells);
    // The panel covers pixels 40..190 x 30..130 and starts the strip's target, whose
    // whole opaque tiles span 40..168 x 30..126: cells 2..4 across and 1..2 down lie
    // wholly inside them. Nothing under the disc or the panel's rim is hidden.
    for (int row = 0; row < cells.rows; ++row) {
        for (int column = 0; column < cells.columns; ++column) {
            const bool inside = column >= 2 && column <= 4 && row >= 1 && row <= 2;
            EXPECT_EQ(cells.cells[static_cast<std::size_t>(row * cells.columns + column)], inside)
                << "cell " << column << "," << row;
        }
    }
    EXPECT_TRUE(cells.hides(Rect{64, 32, 160, 96}));
    EXPECT_FALSE(cells.hides(Rect{63, 32, 160, 96})) << "a pixel outside the hidden cells";
    EXPECT_FALSE(cells.hides(Rect{-10, -10, 5, 5}));
}

}  // namespace
}  // namespace engine::displaytest

namespace engine::displaytest {
namespace {

// A picture magnified far past the canvas is cut to the texels that land on it: what
// lands must be what the whole picture shows there, drawn on a canvas that holds it all.
TEST(MagnifiedTextureTest, ATextureCutToTheCanvasShowsWhatTheWholeOneShows) {
    ScratchFolder folder;
    writePng(folder / "grid.png", 8, 8, [](int x, int y) { return Pixel{x * 30, y * 30, (x + y) % 2 * 255, 255}; });
    constexpr float kSide = 320;
    constexpr int kLeft = 95, kTop = 130;
    Canvas whole(320, 320, 1, kAppCanvasFormat);
    auto& all = whole.root().add<Image>(whole.textures().load(folder / "grid.png"), kSide, kSide);
    all.setAnchor(0, 0);
    whole.render();

    Canvas small(64, 48, 1, kAppCanvasFormat);
    auto& cut = small.root().add<Image>(small.textures().load(folder / "grid.png"), kSide, kSide);
    cut.setAnchor(0, 0);
    cut.setPosition({-kLeft, -kTop});
    small.render();
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) differing += !near(small.at(x, y), whole.at(x + kLeft, y + kTop), 1);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace engine::displaytest
