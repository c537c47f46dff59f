// What a texture from a file covers: the renderer skips its clear tiles and copies
// opaque ones without blending, so a tile marked clear must hold nothing that could
// show, filtering's reach into the next tile included.

#include <gtest/gtest.h>

#include "engine/display/texture.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

constexpr int T = Texture::kTile;

struct CoverageCase {
    const char* name;
    int width, height;
    std::vector<std::pair<int, int>> inked;  ///< texels with alpha
    bool opaque;
    std::vector<std::pair<int, int>> showing;  ///< tiles (column, row) that must show; the rest must not
};

class CoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageTest, ClearTilesAreThoseThatNothingReaches) {
    const CoverageCase& c = GetParam();
    SurfacePtr surface = makeSurface(c.width, c.height, c.opaque ? Pixel{10, 20, 30, 255} : Pixel{0, 0, 0, 0});
    for (auto [x, y] : c.inked) setPixel(*surface, x, y, {200, 0, 0, 128});
    Texture::Coverage coverage = coverageOf(*surface);
    EXPECT_EQ(coverage.opaque, c.opaque);
    if (c.opaque) return;
    ASSERT_EQ(coverage.columns, (c.width + T - 1) / T);
    ASSERT_EQ(coverage.rows, (c.height + T - 1) / T);
    for (int row = 0; row < coverage.rows; ++row) {
        for (int column = 0; column < coverage.columns; ++column) {
            bool expected = std::find(c.showing.begin(), c.showing.end(), std::pair{column, row}) != c.showing.end();
            EXPECT_EQ(coverage.tileShows(column, row), expected) << "tile " << column << "," << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CoverageTest,
    ::testing::Values(CoverageCase{"AllClear", 3 * T, 2 * T, {}, false, {}},
                      CoverageCase{"Opaque", 40, 40, {}, true, {}},
                      // A texel in the middle tile reaches every tile around it.
                      CoverageCase{"OneTexelInTheMiddle",
                                   3 * T,
                                   3 * T,
                                   {{T + 5, T + 7}},
                                   false,
                                   {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
                      // A corner texel: its tile and the three beside it; the far ones stay clear.
                      CoverageCase{"OneTexelInACorner", 4 * T, 3 * T, {{0, 0}}, false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
                      // A texel in the narrow tile after the last whole one.
                      CoverageCase{"ATexelPastTheLastWholeTile", T + 3, T, {{T + 2, 0}}, false, {{0, 0}, {1, 0}}}),
    caseName<CoverageCase>);

// A render target's coverage comes from the part drawn into, placed in the whole texture.
TEST(CoverageTest, APlacedSurfaceGivesTilesOfTheWholeTextureAndOnlyWholeOpaqueTilesAreSolid) {
    // Opaque texels over 40 x 70 at (20, 10) of a 4 x 4-tile texture: tile (1, 1) only lies wholly inside.
    SurfacePtr surface = makeSurface(50, 80, Pixel{10, 20, 30, 255});
    Texture::Coverage coverage = coverageOf(*surface, 20, 10, 4 * T, 4 * T);
    ASSERT_EQ(coverage.columns, 4);
    ASSERT_EQ(coverage.rows, 4);
    EXPECT_FALSE(coverage.opaque) << "the texels around the surface are clear";
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(coverage.tileSolid(column, row), column == 1 && row == 1) << "tile " << column << "," << row;
        }
    }
    EXPECT_TRUE(coverage.tileShows(3, 3)) << "next to a tile with texels";
    setPixel(*surface, 30, 30, {0, 0, 0, 254});
    EXPECT_FALSE(coverageOf(*surface, 20, 10, 4 * T, 4 * T).tileSolid(1, 1)) << "one texel short of opaque";
    EXPECT_TRUE(coverageOf(*makeSurface(T, T, Pixel{1, 2, 3, 255}), 0, 0, T, T).opaque);
    EXPECT_EQ(coverageOf(*surface, 100, 0, 4 * T, 4 * T).columns, 0) << "a surface that does not fit: unknown";
}

}  // namespace
}  // namespace engine::displaytest
