// The board's zoom: the clamp that keeps the picture in its box, the mapping of touch
// points back into the unzoomed picture, and the pinch and wheel gestures.

#include "app/coloring/board_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>


namespace app {
namespace {

using engine::Rect;
using engine::Vec2;

const Rect kBox{0, 0, 400, 200};
const Rect kTall{150, 0, 250, 200};  // 100 × 200, fits the box by its height
const Rect kWide{0, 50, 400, 150};   // 400 × 100, fits the box by its width

struct ClampCase {
    const char* name;
    Rect picture;
    float scale;
    Vec2 pan;
    float wantScale;
    Vec2 wantPan;
};

void PrintTo(const ClampCase& c, std::ostream* out) { *out << c.name; }

class ZoomClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ZoomClamp, KeepsScaleAndPanWhereThePictureCannotLeaveItsBox) {
    const ClampCase& c = GetParam();
    BoardZoom zoom(kBox, c.picture);
    zoom.set(c.scale, c.pan);
    EXPECT_FLOAT_EQ(zoom.scale(), c.wantScale);
    EXPECT_FLOAT_EQ(zoom.pan().x, c.wantPan.x);
    EXPECT_FLOAT_EQ(zoom.pan().y, c.wantPan.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomClamp,
    ::testing::Values(ClampCase{"at1xNothingMoves", kTall, 1, {30, 40}, 1, {0, 0}},
                      ClampCase{"belowOneIsOne", kTall, 0.5f, {0, 0}, 1, {0, 0}},
                      ClampCase{"aboveFourIsFour", kTall, 9, {0, 0}, 4, {0, 0}},
                      // At 2× the tall picture is 200 × 400: narrower than the box across,
                      // so it stays centred; taller, so it pans until an edge meets the box's.
                      ClampCase{"narrowAxisStaysCentred", kTall, 2, {50, 0}, 2, {0, 0}},
                      ClampCase{"tallAxisPansDown", kTall, 2, {0, 150}, 2, {0, 100}},
                      ClampCase{"tallAxisPansUp", kTall, 2, {0, -150}, 2, {0, -100}},
                      ClampCase{"panWithinReachIsKept", kTall, 2, {0, 60}, 2, {0, 60}},
                      // At 4× it is exactly as wide as the box: still no room to move across.
                      ClampCase{"asWideAsTheBoxStays", kTall, 4, {10, -290}, 4, {0, -290}},
                      ClampCase{"wideAxisPansBothWays", kWide, 3, {-500, 20}, 3, {-400, 20}},
                      ClampCase{"wideAndTallAt4x", kWide, 4, {700, -200}, 4, {600, -100}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BoardZoom, NonFiniteValuesLeaveTheZoomAsItIs) {
    BoardZoom zoom(kBox, kWide);
    zoom.set(2, {50, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto [scale, pan] : {std::pair{nan, Vec2{0, 0}}, {2.0f, Vec2{inf, 0}}, {inf, Vec2{0, 0}}, {2.0f, Vec2{0, nan}}}) {
        zoom.set(scale, pan);
        EXPECT_EQ(zoom.scale(), 2);
        EXPECT_EQ(zoom.pan(), (Vec2{50, 0}));
    }
}

TEST(BoardZoom, EveryClampedZoomKeepsThePictureOverTheWholeBoxOrInItsPlace) {
    for (Rect picture : {kTall, kWide, kBox}) {
        for (float scale = 0.5f; scale <= 5; scale += 0.25f) {
            for (float px = -900; px <= 900; px += 150) {
                for (float py = -900; py <= 900; py += 150) {
                    BoardZoom zoom(kBox, picture);
                    zoom.set(scale, {px, py});
                    Rect shown = zoom.toScreen().apply(picture);
                    auto holds = [&](float lo, float hi, float boxLo, float boxHi, float oneLo, float oneHi) {
                        if (hi - lo > boxHi - boxLo) return lo <= boxLo + 1e-3f && hi >= boxHi - 1e-3f;
                        // No larger than the box: centred where it is at 1×, so inside the box.
                        return std::abs((lo + hi) - (oneLo + oneHi)) < 1e-3f;
                    };
                    EXPECT_TRUE(holds(shown.x0, shown.x1, kBox.x0, kBox.x1, picture.x0, picture.x1))
                        << "scale " << scale << " pan " << px << "," << py;
                    EXPECT_TRUE(holds(shown.y0, shown.y1, kBox.y0, kBox.y1, picture.y0, picture.y1))
                        << "scale " << scale << " pan " << px << "," << py;
                }
            }
        }
    }
}

TEST(BoardZoom, TouchPointsMapBackToThePicturePointShownThere) {
    BoardZoom zoom(kBox, kWide);
    zoom.set(3, {-120, 0});
    for (Vec2 p : {Vec2{10, 20}, Vec2{200, 100}, Vec2{399, 180}, Vec2{-50, 300}}) {
        Vec2 back = zoom.toPicture(zoom.toScreen().apply(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
}

TEST(BoardZoom, AtRestAPointComesBackBitForBit) {
    // Drawing records made at 1× must be exactly what they were before zooming existed.
    BoardZoom zoom(kBox, kTall);
    EXPECT_TRUE(zoom.atRest());
    for (Vec2 p : {Vec2{100.3f, 7.77f}, Vec2{0.1f, 199.9f}, Vec2{123.456f, 65.4321f}}) {
        Vec2 back = zoom.toPicture(p);
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
    }
    zoom.set(2, {0, 40});
    zoom.reset();
    EXPECT_TRUE(zoom.atRest());
    EXPECT_FALSE(zoom.pinching());
}

TEST(BoardZoom, PinchScalesByTheFingersDistanceAboutThePointBetweenThem) {
    BoardZoom zoom(kBox, kWide);
    zoom.beginPinch({280, 100}, {320, 100});  // 40 apart about (300, 100)
    const Vec2 anchor = zoom.toPicture({300, 100});
    zoom.movePinch({260, 100}, {340, 100});  // 80 apart: 2×
    EXPECT_FLOAT_EQ(zoom.scale(), 2);
    Vec2 under = zoom.toPicture({300, 100});
    EXPECT_NEAR(under.x, anchor.x, 1e-3f) << "the point between the fingers stays under them";
    EXPECT_NEAR(under.y, anchor.y, 1e-3f);
    // Both fingers slide left: the picture pans with them.
    zoom.movePinch({210, 100}, {290, 100});
    under = zoom.toPicture({250, 100});
    EXPECT_NEAR(under.x, anchor.x, 1e-3f);
    EXPECT_FLOAT_EQ(zoom.scale(), 2);
    zoom.movePinch({0, 100}, {400, 100});  // 400 apart would be 10×
    EXPECT_FLOAT_EQ(zoom.scale(), 4);
    zoom.endPinch();
    zoom.movePinch({290, 100}, {310, 100});
    EXPECT_FLOAT_EQ(zoom.scale(), 4) << "no pinch, no change";
}

TEST(BoardZoom, APinchGoesOnFromTheScaleItBeganAt) {
    BoardZoom zoom(kBox, kWide);
    zoom.set(2, {0, 0});
    zoom.beginPinch({150, 100}, {250, 100});
    zoom.movePinch({125, 100}, {275, 100});  // 1.5 times as far apart
    EXPECT_FLOAT_EQ(zoom.scale(), 3);
    zoom.movePinch({190, 100}, {210, 100});  // a fifth of the distance: back to the floor
    EXPECT_FLOAT_EQ(zoom.scale(), 1);
    EXPECT_TRUE(zoom.atRest());
}

TEST(BoardZoom, FingersThatBeginOnOnePointDoNotScale) {
    BoardZoom zoom(kBox, kWide);
    zoom.beginPinch({200, 100}, {200, 100});
    zoom.movePinch({100, 100}, {300, 100});
    EXPECT_FLOAT_EQ(zoom.scale(), 1);
    EXPECT_TRUE(std::isfinite(zoom.pan().x));
}

TEST(BoardZoom, TheWheelZoomsAtTheCursor) {
    BoardZoom zoom(kBox, kWide);
    const Vec2 cursor{320, 90};
    const Vec2 anchor = zoom.toPicture(cursor);
    zoom.zoomAt(cursor, BoardZoom::kWheelStep * BoardZoom::kWheelStep);
    EXPECT_FLOAT_EQ(zoom.scale(), BoardZoom::kWheelStep * BoardZoom::kWheelStep);
    // Across the wide picture is wider than the box, so the cursor's point stays put;
    // down it is not yet taller, so it stays centred.
    EXPECT_NEAR(zoom.toPicture(cursor).x, anchor.x, 1e-3f);
    EXPECT_FLOAT_EQ(zoom.pan().y, 0);
    zoom.zoomAt(cursor, 1 / 100.0f);
    EXPECT_TRUE(zoom.atRest()) << "zooming out stops at 1×, back in its place";
}

}  // namespace
}  // namespace app
