/*
 * Builds integer outlines, has them cut into convex pieces, and checks the pieces against the
 * original area. Direction carries meaning throughout: outer outlines run clockwise on a y-down
 * screen, which gives them a positive Clipper area, and holes run the other way. For convexPieces,
 * each shape passes through three checks that complement one another: every corner turns properly,
 * the areas add up, and the covered ground is the same. convexPartition takes a single outline and
 * is tested directly for its corner limit, for either direction and for outlines without area.
 */
#include "tools/modelc/convex.h"

#include <cmath>

#include <gtest/gtest.h>

namespace modelc {
namespace {

using ClipperLib::Path;
using ClipperLib::Paths;

// Areas are signed, so holes subtract: a 1000 square with a reversed 400 square inside gives
// 1,000,000 - 160,000 = 840,000.
double areaOf(const Paths& paths) {
    double sum = 0;
    for (const Path& p : paths) sum += ClipperLib::Area(p);
    return sum;
}

// Keeps the ground whose winding number is above zero and merges overlaps, giving the reference
// the pieces are measured against. An island in a hole winds 1 - 1 + 1 = 1 and so stays filled.
Paths normalised(const Paths& area) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(area, ClipperLib::ptSubject, true);
    Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftPositive, ClipperLib::pftPositive);
    return out;
}

// Measures the ground covered by just one of the two sets. Non-zero filling hides overlaps within
// a set, which is why the test also compares summed areas.
double xorArea(const Paths& a, const Paths& b) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(ClipperLib::ctXor, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return std::abs(areaOf(out));
}

::testing::AssertionResult convexWithin(const Path& p, int maxCorners) {
    if (int(p.size()) < 3 || int(p.size()) > maxCorners) return ::testing::AssertionFailure() << p.size() << " corners";
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        const auto& c = p[(i + 2) % p.size()];
        // The cross product of two successive edges is positive for a clockwise turn and 0 for a
        // straight corner, which is refused too. (0,0), (100,0), (100,100) gives 100 * 100 - 0 * 0
        // = 10,000.
        if ((b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X) <= 0) {
            return ::testing::AssertionFailure() << "corner " << (i + 1) % p.size() << " not strictly convex";
        }
    }
    return ::testing::AssertionSuccess();
}

// With y pointing down, growing angles run clockwise on screen and give an outer outline; passing
// false gives a hole.
Path circle(double cx, double cy, double r, int corners, bool clockwiseOnScreen = true) {
    Path p;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * i / corners * (clockwiseOnScreen ? 1 : -1);
        p.push_back({ClipperLib::cInt(std::lround(cx + r * std::cos(a))), ClipperLib::cInt(std::lround(cy + r * std::sin(a)))});
    }
    return p;
}

// Corners alternate between radius 1000 and 400, so every second one is reflex: 12 points make 24
// corners, 12 of them reflex.
Path star(int points) {
    Path p;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 ? 400 : 1000;
        const double a = M_PI * i / points;
        p.push_back({ClipperLib::cInt(std::lround(r * std::cos(a))), ClipperLib::cInt(std::lround(r * std::sin(a)))});
    }
    return p;
}

// Each round cuts a notch 100 wide and 800 deep, leaving a bar 200 high that joins the prongs.
// Nine rounds give a width of 1900, ten prongs and 18 reflex corners.
Path comb(int teeth) {
    Path p{{0, 0}};
    for (int t = 0; t < teeth; ++t) {
        p.push_back({t * 200 + 100, 0});
        p.push_back({t * 200 + 100, 800});
        p.push_back({t * 200 + 200, 800});
        p.push_back({t * 200 + 200, 0});
    }
    p.push_back({teeth * 200 + 100, 0});
    p.push_back({teeth * 200 + 100, 1000});
    p.push_back({0, 1000});
    return p;
}

Path square(ClipperLib::cInt x, ClipperLib::cInt y, ClipperLib::cInt size, bool reversed = false) {
    Path p{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    if (reversed) std::reverse(p.begin(), p.end());
    return p;
}

struct AreaCase {
    const char* name;
    Paths area;
    std::size_t maxPieces; // 0: no bound checked
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's bytes.
void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class ConvexPieces : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ConvexPieces, TileTheAreaWithConvexPiecesOfAtMostEightCorners) {
    const AreaCase& c = GetParam();
    const std::vector<Path> pieces = convexPieces(c.area, 8);
    ASSERT_FALSE(pieces.empty());
    for (const Path& piece : pieces) EXPECT_TRUE(convexWithin(piece, 8));
    const Paths area = normalised(c.area);
    // No overlap: the pieces' areas add up to the area; no gap: nothing differs.
    EXPECT_DOUBLE_EQ(areaOf(pieces), areaOf(area));
    // Exactly zero can be asked for because the coordinates are integers; a cut through a rounded
    // point would leave a sliver.
    EXPECT_EQ(xorArea(pieces, area), 0.0);
    if (c.maxPieces) {
        EXPECT_LE(pieces.size(), c.maxPieces);
    }
}

// The L has one reflex corner, so two pieces suffice. Cutting a 64-corner circle along diagonals
// into k pieces gives 64 + 2(k - 1) corners, at most 8k, so at least 11 pieces are needed and the
// bound of 16 leaves some slack.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ConvexPieces,
    ::testing::Values(AreaCase{"Square", {square(0, 0, 100)}, 1},
                      AreaCase{"LShape", {{{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}}, 2},
                      AreaCase{"Circle64", {circle(0, 0, 10000, 64)}, 16},
                      AreaCase{"Star", {star(12)}, 0},
                      AreaCase{"Comb", {comb(9)}, 0},
                      AreaCase{"SquareWithHole", {square(0, 0, 1000), square(300, 300, 400, true)}, 0},
                      AreaCase{"RingOfCircles", {circle(0, 0, 5000, 48), circle(0, 0, 3000, 40, false)}, 0},
                      AreaCase{"TwoHolesAndAnIsland",
                               {square(0, 0, 3000), square(200, 200, 1000, true), square(400, 400, 300),
                                square(1800, 1200, 900, true)},
                               0},
                      AreaCase{"TwoSquaresTouchingAtACorner", {square(0, 0, 100), square(100, 100, 100)}, 2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ConvexPartition, EveryPieceKeepsToTheCornerLimit) {
    for (int limit : {3, 4, 6, 8}) {
        for (const Path& piece : convexPartition(circle(0, 0, 10000, 40), limit)) {
            EXPECT_TRUE(convexWithin(piece, limit)) << "limit " << limit;
        }
    }
}

TEST(ConvexPartition, TakesEitherOrientationAndGivesClockwisePieces) {
    // Listed counter-clockwise, so its area is -30,000; the minus sign below turns that into the
    // pieces' positive total.
    const Path lShape{{0, 0}, {0, 200}, {100, 200}, {100, 100}, {200, 100}, {200, 0}};
    const std::vector<Path> pieces = convexPartition(lShape);
    ASSERT_EQ(pieces.size(), 2u);
    for (const Path& piece : pieces) EXPECT_TRUE(convexWithin(piece, 8));
    EXPECT_DOUBLE_EQ(areaOf(pieces), -ClipperLib::Area(lShape));
}

// A reversed square winds -1 and counts as a hole in nothing, unlike in convexPartition, which
// accepts both directions.
TEST(ConvexPieces, FillsOnlyWherePathsWindPositively) {
    EXPECT_TRUE(convexPieces({square(0, 0, 100, true)}).empty());
}

TEST(ConvexPartition, DegenerateInputGivesNothing) {
    // Three points on one line and a two-point path enclose no area; both must give an empty
    // result.
    EXPECT_TRUE(convexPartition({{0, 0}, {10, 10}, {20, 20}}).empty());
    EXPECT_TRUE(convexPartition({{0, 0}, {10, 0}}).empty());
}

} // namespace
} // namespace modelc
