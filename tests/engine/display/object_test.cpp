// Transforms through the display tree: local to content coordinates and content
// bounds through nested moved, scaled and turned groups, with anchorChildren and
// containers, checked against where the renderer actually puts the pixels.

#include "engine/display/object.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/display/container.h"
#include "engine/display/shapes.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Builds small display trees, maps points and bounds from a nested object to the canvas, then
// renders and compares the numbers with the pixels. A row's `build` returns the outermost object
// and a probe; the test paints the probe red, so that it can be told from the white rest. Helpers
// place squares by their top-left corner, which keeps the expected numbers easy to work out. The
// last two tests need no canvas and read the local bounds of bare groups.
struct Built {
    DisplayObject* top;  ///< the outermost object the case built
    RectShape* probe;    ///< the object whose coordinates are checked
};

struct TransformCase {
    const char* name;
    std::function<Built(Group& root)> build;
    Vec2 probeLocal;    ///< a point in the probe's local coordinates
    Vec2 probeContent;  ///< where it is in content coordinates
    Rect probeBounds;
    Rect topBounds;
};

// With the anchor at the top-left corner, `at` is that corner in the parent's coordinates; by
// default it would be the centre.
RectShape& addSquare(Group& parent, float side, Vec2 at) {
    auto& r = parent.add<RectShape>(side, side);
    r.setAnchor(0, 0);
    r.setPosition(at);
    return r;
}

// Two 10 × 10 squares whose joint bounds run from (-10, -6) to (30, 14).
RectShape& addTwoSquares(Group& group) {
    // The joint centre is (10, 4), which is not the group's origin, so rows with and without
    // anchorChildren give different results. The second square is returned as the probe.
    addSquare(group, 10, {-10, -6});
    return addSquare(group, 10, {20, 4});
}

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

// Checks the arithmetic first and the picture second, so a failure shows whether the coordinates
// or the drawing went wrong.
TEST_P(TransformTest, CoordinatesAndBoundsFollowEveryParent) {
    const TransformCase& c = GetParam();
    Canvas canvas(64, 48);
    Built built = c.build(canvas.root());
    built.probe->setFillColor({1, 0, 0, 1});

    Vec2 content = built.probe->localToContent(c.probeLocal);
    // A turn in floating point need not land exactly on a whole number, hence the tolerance.
    EXPECT_NEAR(content.x, c.probeContent.x, 1e-4);
    EXPECT_NEAR(content.y, c.probeContent.y, 1e-4);
    // Starts from the computed point, not the one in the row, so this checks that the two
    // conversions undo each other.
    Vec2 back = built.probe->contentToLocal(content);
    EXPECT_NEAR(back.x, c.probeLocal.x, 1e-4);
    EXPECT_NEAR(back.y, c.probeLocal.y, 1e-4);
    EXPECT_EQ(built.probe->contentBounds(), c.probeBounds);
    EXPECT_EQ(built.top->contentBounds(), c.topBounds);

    canvas.render();
    // Every row has whole-numbered bounds, so the casts cut nothing off.
    auto px = [](Rect r) {
        return Box{static_cast<int>(r.x0), static_cast<int>(r.y0), static_cast<int>(r.x1), static_cast<int>(r.y1)};
    };
    EXPECT_EQ(canvas.extent(looksLike(kRed, 0)), px(c.probeBounds)) << "drawn where the bounds say";
    // The other shapes are white and the background black, so all that is not black belongs to the
    // tree.
    EXPECT_EQ(canvas.extent([](Pixel p) { return p != kBlack; }), px(c.topBounds));
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, TransformTest,
    ::testing::Values(
        TransformCase{"NestedScaledAndTurnedGroups",
                      [](Group& root) {
                          // Innermost first: the turn takes (10, 0) to (0, 10), the inner position
                          // makes it (5, 10), the scale (10, 20) and the outer position (30, 30).
                          // Any other order of turn, scale and move would give another point.
                          auto& outer = root.add<Group>();
                          outer.setPosition({20, 10});
                          outer.setScale(2);
                          auto& inner = outer.add<Group>();
                          inner.setPosition({5, 0});
                          inner.rotation = 90;
                          auto& bar = inner.add<RectShape>(10, 4);
                          bar.setAnchor(0, 0);
                          return Built{&outer, &bar};
                      },
                      {10, 0},
                      {30, 30},
                      {22, 10, 30, 30},
                      {22, 10, 30, 30}},
        TransformCase{"AnchorChildrenTurnsAboutTheChildrensCentre",
                      [](Group& root) {
                          // The joint centre (10, 4) lands on (32, 24). The probe's corner (20, 4)
                          // lies 10 to its right, and a quarter turn puts it 10 below, at (32,
                          // 34).
                          auto& group = root.add<Group>();
                          group.anchorChildren = true;
                          RectShape& second = addTwoSquares(group);
                          group.setPosition({32, 24});
                          group.rotation = 90;
                          return Built{&group, &second};
                      },
                      {0, 0},
                      {32, 34},
                      {22, 34, 32, 44},
                      {22, 4, 42, 44}},
        TransformCase{"AnchorChildrenAtTheTopLeftCorner",
                      [](Group& root) {
                          // Here the joint corner (-10, -6) lands on (10, 10). The probe's corner
                          // is (30, 10) away from it, halved to (15, 5), which gives (25, 15).
                          auto& group = root.add<Group>();
                          group.anchorChildren = true;
                          group.setAnchor(0, 0);
                          RectShape& second = addTwoSquares(group);
                          group.setPosition({10, 10});
                          group.setScale(0.5f);
                          return Built{&group, &second};
                      },
                      {0, 0},
                      {25, 15},
                      {25, 15, 30, 20},
                      {10, 10, 30, 20}},
        TransformCase{"WithoutAnchorChildrenTheGroupAnchorIsIgnored",
                      [](Group& root) {
                          // Same tree but for anchorChildren: now the group's own origin lands on
                          // (10, 10), and the probe's corner (20, 4) is halved to (10, 2), giving
                          // (20, 12).
                          auto& group = root.add<Group>();
                          group.setAnchor(0, 0);
                          RectShape& second = addTwoSquares(group);
                          group.setPosition({10, 10});
                          group.setScale(0.5f);
                          return Built{&group, &second};
                      },
                      {0, 0},
                      {20, 12},
                      {20, 12, 25, 17},
                      {5, 7, 25, 17}},
        TransformCase{"MirroredGroup",
                      [](Group& root) {
                          // The mirror sends local x 0 to 10 to content x 40 down to 30, so the
                          // bounds have to be put back in order with the smaller edge first.
                          auto& group = root.add<Group>();
                          group.setPosition({40, 10});
                          group.xScale = -1;
                          auto& bar = group.add<RectShape>(10, 4);
                          bar.setAnchor(0, 0);
                          return Built{&group, &bar};
                      },
                      {10, 0},
                      {30, 10},
                      {30, 10, 40, 14},
                      {30, 10, 40, 14}},
        TransformCase{"TurnedContainerPlacesChildrenFromItsBoxCentre",
                      [](Group& root) {
                          // From the anchored corner the box centre is (10, 5) away; the quarter
                          // turn makes that (-5, 10), so the children's origin lands on (25, 20).
                          // The large white square shows the whole turned box, 10 wide and 20
                          // high.
                          auto& box = root.add<Container>(20, 10);
                          box.setAnchor(0, 0);
                          box.setPosition({30, 10});
                          box.rotation = 90;
                          box.add<RectShape>(100, 100);  // fills the box, clipped
                          RectShape& square = addSquare(box, 4, {0, 0});
                          return Built{&box, &square};
                      },
                      {0, 0},
                      {25, 20},
                      {21, 20, 25, 24},
                      {20, 10, 30, 30}}),
    caseName<TransformCase>);

// An empty group has no extent, so its position must not count. If it did, the bounds would reach
// out to (-100, -100).
TEST(BoundsTest, EmptyGroupsDoNotStretchTheirParentsBounds) {
    Group root;
    root.add<Group>().setPosition({-100, -100});
    auto& square = addSquare(root, 10, {5, 5});
    EXPECT_EQ(root.localBounds(), (Rect{5, 5, 15, 15}));
    // There is no stage to flush here; the bounds must be empty as soon as the last shape is gone.
    square.removeSelf();
    EXPECT_EQ(root.localBounds(), Rect{});
}

TEST(BoundsTest, AnchorChildrenFollowsChildrenThatMove) {
    Group group;
    group.anchorChildren = true;
    addSquare(group, 10, {0, 0});
    RectShape& moving = addSquare(group, 10, {10, 0});
    // The squares jointly span 20 × 10, and the bounds are given about their centre, hence -10 to
    // 10.
    EXPECT_EQ(group.localBounds(), (Rect{-10, -5, 10, 5}));
    // A plain write to a field, which tells the group nothing, so the centre has to be worked out
    // from where the children are now: they span 0 to 40, which gives -20 to 20.
    moving.x = 30;
    EXPECT_EQ(group.localBounds(), (Rect{-20, -5, 20, 5})) << "still centred on the children";
}

}  // namespace
}  // namespace engine::displaytest
