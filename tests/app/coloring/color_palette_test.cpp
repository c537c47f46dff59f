/*
 * Checks where the palette's sixteen tiles are placed and how touches choose among them. The
 * layout cases call paletteLayout() directly, without an engine, and work out the column lines and
 * rows again from the area and its insets. The touch cases launch a palette in a headless engine,
 * aim at centres taken from its own layout and collect the reported colours in `picked`. The
 * outline width tells which tile is marked: 3 for the chosen one, 1 for an unchosen one.
 */
#include "app/coloring/color_palette.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/anim/transitions.h"
#include "engine/display/shapes.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using engine::TouchPhase;

// `circles` decides which sizes are compared: `radius` when true, `rectWidth` and `rectHeight`
// when false. The sizes of the other shape stay 0 and are not read.
struct LayoutCase {
    const char* name;
    engine::ContentSize area;
    engine::SafeArea insets;
    bool circles;
    float radius;  // circles
    float rectWidth, rectHeight;
};
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }


class PaletteLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PaletteLayoutTest, TilesSitOnTheColumnLinesBesideTheBox) {
    const LayoutCase& c = GetParam();
    float bw = 0.75f * c.area.width, bh = 0.8f * c.area.height;
    PaletteLayout l = paletteLayout(c.area, bw, bh, c.insets);
    ASSERT_EQ(l.centres.size(), 16u);
    EXPECT_EQ(l.circles, c.circles);
    float half = c.circles ? l.radius : l.rectWidth / 2;
    if (c.circles) {
        EXPECT_NEAR(l.radius, c.radius, 0.01);
    } else {
        EXPECT_NEAR(l.rectWidth, c.rectWidth, 0.01);
        EXPECT_NEAR(l.rectHeight, c.rectHeight, 0.01);
        EXPECT_NEAR(l.cornerRadius, 0.4f * bh / 8, 0.01);
    }
    float leftLine = 0.01f * c.area.width + 0.5f * c.insets.left;
    float rightLine = 0.99f * c.area.width - 0.5f * c.insets.right;
    for (std::size_t k = 0; k < 8; ++k) {
        // Rows are a tenth of the area's height apart, as bh is 0.8 of it: at a height of 320 the
        // centres run from 72 to 296 in steps of 32.
        float y = 0.225f * c.area.height + static_cast<float>(k) * bh / 8;
        EXPECT_NEAR(l.centres[k].x - half, leftLine, 0.01) << "colour " << k + 1;
        EXPECT_NEAR(l.centres[k].y, y, 0.01);
        EXPECT_NEAR(l.centres[k + 8].x + half, rightLine, 0.01) << "colour " << k + 9;
        EXPECT_NEAR(l.centres[k + 8].y, y, 0.01);
    }
}

// At a height of 320 a row is 0.8 * 320 / 8 = 32, which gives the radius 0.425 * 32 = 13.6 and the
// rectangle height 0.8 * 32 = 25.6. 71.125 is the strip on one side of the box, (569 - 0.75 * 569)
// / 2. Insets shift the columns but leave the tile sizes alone.
INSTANTIATE_TEST_SUITE_P(
    ContentAreas, PaletteLayoutTest,
    ::testing::Values(LayoutCase{"ThreeByTwoGivesCircles", {480, 320}, {}, true, 13.6f, 0, 0},
                      LayoutCase{"SixteenByNineGivesRoundedRectangles", {569, 320}, {}, false, 0, 0.8f * 71.125f, 25.6f},
                      LayoutCase{"FourByThreeGivesCircles", {480, 360}, {}, true, 0.425f * 36, 0, 0},
                      LayoutCase{"InsetsMoveTheColumnsInwards", {569, 320}, {0, 44, 0, 30}, false, 0, 0.8f * 71.125f, 25.6f}),
    [](const auto& test) { return std::string(test.param.name); });

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.options.screen = {480, 320};
        host.start();
        group = &host.engine().sceneLayer().add<engine::Group>();
        palette = std::make_unique<ColorPalette>(host.engine(), host.app().gameConfig().colors,
                                                 PaletteParams{.group = group, .bgWidth = 360, .bgHeight = 256,
                                                               .onColorChange = [this](const engine::Color& c) { picked.push_back(c); }});
        palette->launch();
        // Lets the launch animation finish, so that the tiles are at full scale before a test
        // measures or touches them.
        for (int i = 0; i < 30; ++i) host.engine().frame();
    }
    engine::Vec2 centre(std::size_t index) { return palette->layout().centres.at(index); }
    float outline(std::size_t index) { return palette->tile(index)->strokeWidth(); }
    void touch(TouchPhase phase, engine::Vec2 at) {
        host.engine().injectTouch(phase, at);
        host.engine().frame();
    }

    test::HeadlessApp host;
    engine::Group* group = nullptr;
    std::unique_ptr<ColorPalette> palette;
    std::vector<engine::Color> picked;
};

TEST_F(PaletteTest, StartsOnColorEightMarked) {
    EXPECT_EQ(palette->getColor(), host.app().gameConfig().colors[7]);
    EXPECT_EQ(outline(7), 3);
    EXPECT_EQ(outline(0), 1);
    EXPECT_EQ(palette->tile(0)->xScale, 1.0f) << "launched";
}

TEST_F(PaletteTest, TheTileWhereTheFingerIsLiftedIsPickedAndMarkedOnlyThen) {
    touch(TouchPhase::Began, centre(2));
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(outline(2), 1) << "the mark waits for the release";
    EXPECT_TRUE(host.engine().audio().isPlaying(2)) << "the click plays on the first free channel from 2";
    touch(TouchPhase::Moved, centre(11));
    touch(TouchPhase::Ended, centre(11));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], host.app().gameConfig().colors[11]);
    EXPECT_EQ(palette->getColor(), picked[0]);
    EXPECT_EQ(outline(11), 3);
    EXPECT_EQ(outline(7), 1);
    EXPECT_EQ(outline(2), 1);
}

TEST_F(PaletteTest, TheChosenTileIsDrawnLargerButTakesNoMoreTouchesThanBefore) {
    const engine::Rect chosen = palette->tile(7)->contentBounds(), other = palette->tile(6)->contentBounds();
    EXPECT_NEAR(chosen.height(), ColorPalette::kSelectedScale * other.height(), 0.01f);
    // Inside the larger drawing of tile 8 but outside its laid-out circle, short of tile 7.
    const float radius = palette->layout().radius;
    // With a radius of 13.6 this is 14.96 above the centre of tile 8. Tile 7, a row of 32 higher,
    // ends 18.4 above it, so the point lies in the gap between both circles.
    const engine::Vec2 edge = centre(7) - engine::Vec2{0, radius * 1.1f};
    touch(TouchPhase::Began, edge);
    touch(TouchPhase::Ended, edge);
    EXPECT_TRUE(picked.empty()) << "the lifted tile took a touch from the gap beside it";
    touch(TouchPhase::Began, centre(7) - engine::Vec2{0, radius * 0.9f});
    touch(TouchPhase::Ended, centre(7) - engine::Vec2{0, radius * 0.9f});
    EXPECT_EQ(picked.size(), 1u) << "its own circle still picks it";
}

TEST_F(PaletteTest, PickingTheSelectedColorAgainStillReportsIt) {
    touch(TouchPhase::Began, centre(7));
    touch(TouchPhase::Ended, centre(7));
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(PaletteTest, LaunchAfterDestroyDoesNothing) {
    palette->destroy();
    EXPECT_EQ(group->numChildren(), 0u);
    palette->launch();
    // Counts every transition in the engine, so none may remain from the launch in SetUp() either.
    EXPECT_EQ(host.engine().transitions().count(), 0u);
    EXPECT_EQ(palette->tile(0), nullptr);
}

}  // namespace
}  // namespace app
