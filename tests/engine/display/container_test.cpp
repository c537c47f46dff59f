// Containers hide what lies outside their box, nested boxes intersect, and what is
// drawn after a container is no longer clipped.

#include "engine/display/container.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/display/shapes.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Fills containers with an oversized white square, renders them and reads the pixels back to see
// where the clip lets white through. The `build` of a row sets up the root group; the test body
// then adds a red marker, renders, and compares the extent and the count of white with the row.
// The marker has to be added last, since it can only reveal a clip that is still active if it is
// drawn after the containers. A separate test checks where children are placed and what makes a
// container's bounds.
struct ClipCase {
    const char* name;
    float pixelsPerUnit;
    std::function<void(Group& root)> build;
    Box white;  ///< where the white content shows, device pixels; empty: nowhere
    int whitePixels = -1;  ///< -1: all of `white`
};

// A white square far larger than any box here.
void addBigSquare(Group& parent, Vec2 at = {0, 0}) { parent.add<RectShape>(200, 200).setPosition(at); }

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, ContentShowsOnlyInsideEveryEnclosingBox) {
    const ClipCase& c = GetParam();
    Canvas canvas(64, 48, c.pixelsPerUnit);
    c.build(canvas.root());
    // Drawn after the containers, outside all of them: clipping must be over by then.
    auto& marker = canvas.root().add<RectShape>(2, 2);
    // Left anchored at its centre, the marker would sit on the canvas corner with three quarters
    // of it outside, and the red count would be wrong.
    marker.setAnchor(0, 0);
    marker.setFillColor({1, 0, 0, 1});
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), c.white);
    // The extent is only a bounding rectangle, so the count shows that it is also filled. A row
    // sets its own count where the white leaves gaps.
    int whitePixels = c.whitePixels >= 0 ? c.whitePixels : (c.white.x1 - c.white.x0) * (c.white.y1 - c.white.y0);
    EXPECT_EQ(canvas.count(looksLike(kWhite, 0)), whitePixels);
    // Side in device pixels: 2 units at 2 pixels per unit give 4, so 16 red pixels.
    int markerSide = static_cast<int>(2 * c.pixelsPerUnit);
    EXPECT_EQ(canvas.count(looksLike(kRed, 0)), markerSide * markerSide);
}

INSTANTIATE_TEST_SUITE_P(
    Clipping, ClipTest,
    ::testing::Values(
        ClipCase{"CentredBox", 1,
                 [](Group& root) {
                     // Half of 20 × 10 on each side of (32, 24) gives 22 to 42 and 19 to 29.
                     auto& box = root.add<Container>(20, 10);
                     box.setPosition({32, 24});
                     addBigSquare(box);
                 },
                 {22, 19, 42, 29}},
        ClipCase{"TopLeftAnchoredBox", 1,
                 [](Group& root) {
                     auto& box = root.add<Container>(20, 10);
                     box.setAnchor(0, 0);
                     box.setPosition({10, 10});
                     addBigSquare(box);
                 },
                 {10, 10, 30, 20}},
        ClipCase{"BoxAt2x", 2,
                 [](Group& root) {
                     // In units the box spans (11, 9) to (21, 15); two pixels per unit double that
                     // to (22, 18) to (42, 30).
                     auto& box = root.add<Container>(10, 6);
                     box.setPosition({16, 12});
                     addBigSquare(box);
                 },
                 {22, 18, 42, 30}},
        ClipCase{"BoxInScaledGroup", 1,
                 [](Group& root) {
                     // Scale 2 makes the 10 × 5 box as large as the one in the first row, so the
                     // clip must follow the scale of the parents.
                     auto& group = root.add<Group>();
                     group.setPosition({32, 24});
                     group.setScale(2);
                     addBigSquare(group.add<Container>(10, 5));
                 },
                 {22, 19, 42, 29}},
        ClipCase{"NestedBoxesIntersect", 1,
                 [](Group& root) {
                     auto& outer = root.add<Container>(20, 10);
                     outer.setPosition({32, 24});
                     // The inner box alone would span (32, 9) to (42, 39); the outer one cuts its
                     // height to 19 to 29.
                     auto& inner = outer.add<Container>(10, 30);
                     inner.setPosition({5, 0});
                     addBigSquare(inner);
                 },
                 {32, 19, 42, 29}},
        ClipCase{"DisjointNestedBoxesShowNothing", 1,
                 [](Group& root) {
                     auto& outer = root.add<Container>(20, 10);
                     outer.setPosition({32, 24});
                     // Spans x from 57 to 67, while the outer box ends at 42, so the intersection
                     // is empty.
                     auto& inner = outer.add<Container>(10, 10);
                     inner.setPosition({30, 0});
                     addBigSquare(inner);
                 },
                 {}},
        ClipCase{"InnerBoxEndsBeforeOuterContent", 1,
                 [](Group& root) {
                     auto& outer = root.add<Container>(30, 20);
                     outer.setPosition({32, 24});
                     // Spans (24, 21) to (30, 27) and shows 36 pixels. The sibling shows 4 × 20
                     // more at x 40 to 44, which only the outer clip, y 14 to 34, cuts.
                     auto& inner = outer.add<Container>(6, 6);
                     inner.setPosition({-5, 0});
                     addBigSquare(inner);
                     // A sibling drawn after the inner box is clipped by the outer one only.
                     outer.add<RectShape>(4, 40).setPosition({10, 0});
                 },
                 {24, 14, 44, 34},
                 6 * 6 + 4 * 20}),
    caseName<ClipCase>);

// The anchor moves the box, not the origin of its children: the box centre is at (20, 15), so the
// centred 4 × 4 child spans (18, 13) to (22, 17).
TEST(ContainerTest, ChildrenArePlacedFromTheBoxCentre) {
    Canvas canvas(64, 48);
    auto& box = canvas.root().add<Container>(20, 10);
    box.setAnchor(0, 0);
    box.setPosition({10, 10});
    box.add<RectShape>(4, 4);
    canvas.render();
    EXPECT_EQ(canvas.extent(looksLike(kWhite, 0)), (Box{18, 13, 22, 17}));
    EXPECT_EQ(box.contentBounds(), (Rect{10, 10, 30, 20})) << "the box, not the children, makes the bounds";
}

}  // namespace
}  // namespace engine::displaytest
