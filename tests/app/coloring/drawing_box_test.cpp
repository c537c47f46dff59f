/*
 * Checks how a saved drawing is carried from one screen's box to another's. A picture is first
 * fitted into the old and the new box, and the records are then expected to keep their relative
 * place between those two fitted rectangles and to scale by the ratio of their widths. Boxes that
 * are equal or unusable must hand the records back exactly as they came.
 */
#include "app/coloring/drawing_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app {
namespace {

using engine::Rect;
using engine::Vec2;

DrawingRecord dot(double x, double y, double radius) {
    return {.type = DrawingRecord::Type::Circle, .x = x, .y = y, .radius = radius, .fill = {0, 0, 1}};
}
DrawingRecord segment(double x0, double y0, double x1, double y1, double width) {
    return {.type = DrawingRecord::Type::Line, .startX = x0, .startY = y0, .endX = x1, .endY = y1,
            .strokeWidth = width, .fill = {0, 0, 1}};
}

// The phone's box (1136 × 640) and picture 2's canvas in it.
const Rect kPhoneBox{71, 56, 497, 312};
const Vec2 kCanvas{694, 1060};

// The box is 426 by 256 and the canvas is taller than wide, so height is the limit: the scale is
// 256 / 1060 and the width about 167.6, centred on x = (71 + 497) / 2 = 284.
TEST(DrawingBox, APictureFittedIntoABoxIsCentredAndKeepsItsShape) {
    const Rect p = fittedInto(kCanvas, kPhoneBox);
    EXPECT_NEAR(p.height(), 256, 1e-3);
    EXPECT_NEAR(p.width(), 694 * 256.0 / 1060, 1e-3);
    EXPECT_NEAR(p.centre().x, 284, 1e-3);
    EXPECT_EQ(fittedInto({0, 10}, kPhoneBox), kPhoneBox) << "no shape: the box itself";
}

struct MappingCase {
    const char* name;
    Rect from, to;
    // When set, no canvas is passed to mapDrawing and the old box itself gives the shape to keep.
    bool blank;
};

class DrawingBoxMapping : public ::testing::TestWithParam<MappingCase> {};

// Whatever the boxes, a point keeps its share of the picture (or of the old page),
// and sizes scale with it.
TEST_P(DrawingBoxMapping, APointKeepsItsPlaceOnThePicture) {
    const MappingCase& c = GetParam();
    std::optional<Vec2> canvas;
    if (!c.blank) canvas = kCanvas;
    const Vec2 shape = c.blank ? Vec2{c.from.width(), c.from.height()} : kCanvas;
    const Rect before = fittedInto(shape, c.from), after = fittedInto(shape, c.to);
    auto at = [](Rect r, float fx, float fy) { return Vec2{r.x0 + fx * r.width(), r.y0 + fy * r.height()}; };
    const Vec2 a = at(before, 0.25f, 0.5f), b = at(before, 0.9f, 0.1f);
    auto mapped = mapDrawing({dot(a.x, a.y, 2.5), segment(a.x, a.y, b.x, b.y, 10)}, c.from, c.to, canvas);
    ASSERT_EQ(mapped.size(), 2u);
    const Vec2 a2 = at(after, 0.25f, 0.5f), b2 = at(after, 0.9f, 0.1f);
    // Fitting keeps the shape, so the ratio of widths serves for radius and stroke width alike.
    const double k = after.width() / before.width();
    EXPECT_NEAR(mapped[0].x, a2.x, 1e-3);
    EXPECT_NEAR(mapped[0].y, a2.y, 1e-3);
    EXPECT_NEAR(mapped[0].radius, 2.5 * k, 1e-4);
    EXPECT_NEAR(mapped[1].startX, a2.x, 1e-3);
    EXPECT_NEAR(mapped[1].endX, b2.x, 1e-3);
    EXPECT_NEAR(mapped[1].endY, b2.y, 1e-3);
    EXPECT_NEAR(mapped[1].strokeWidth, 10 * k, 1e-4);
}

// With the canvas, both boxes are 256 high and k is 1, so records only shift. BlankPhoneToTablet
// is the row that scales: 426 by 256 fitted into a width of 320 gives k of about 0.75.
INSTANTIATE_TEST_SUITE_P(
    Boxes, DrawingBoxMapping,
    ::testing::Values(MappingCase{"PhoneToTablet", kPhoneBox, {53.33f, 56, 373.33f, 312}, false},
                      MappingCase{"PhoneToWidePhone", kPhoneBox, {88.89f, 56, 622.22f, 312}, false},
                      MappingCase{"TabletToPhone", {53.33f, 56, 373.33f, 312}, kPhoneBox, false},
                      MappingCase{"BlankPhoneToTablet", kPhoneBox, {53.33f, 56, 373.33f, 312}, true},
                      MappingCase{"BlankPhoneToWidePhone", kPhoneBox, {88.89f, 56, 622.22f, 312}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DrawingBox, TheSameBoxOrAnUnusableOneLeavesTheRecordsAlone) {
    const std::vector<DrawingRecord> records{dot(100, 120, 5), segment(1, 2, 3, 4, 10)};
    EXPECT_EQ(mapDrawing(records, kPhoneBox, kPhoneBox, kCanvas), records);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: empty, left edge beyond the right one, a NaN edge, and a size too large to be a
    // box.
    for (Rect bad : {Rect{}, Rect{10, 10, 5, 20}, Rect{0, 0, nan, 10}, Rect{0, 0, 1e30f, 10}}) {
        EXPECT_FALSE(usableBox(bad));
        EXPECT_EQ(mapDrawing(records, bad, kPhoneBox, kCanvas), records);
    }
}

}  // namespace
}  // namespace app
