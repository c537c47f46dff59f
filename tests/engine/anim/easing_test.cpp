// The named easings: where they start and end, and the shapes their names promise.

#include "engine/anim/easing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include "tests/test_names.h"

namespace engine {
namespace {

// Samples 1001 evenly spaced points, both ends included, so the result can lie slightly below the
// true peak. From 0 to 1 the step is 0.001.
float maxOver(const Easing& f, float from, float to) {
    float best = f(from);
    for (int i = 0; i <= 1000; ++i) best = std::max(best, f(from + (to - from) * static_cast<float>(i) / 1000));
    return best;
}

// The counterpart of maxOver: the result can lie slightly above the true lowest point.
float minOver(const Easing& f, float from, float to) {
    float best = f(from);
    for (int i = 0; i <= 1000; ++i) best = std::min(best, f(from + (to - from) * static_cast<float>(i) / 1000));
    return best;
}

class NamedEasing : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedEasing, StartsAtZeroAndEndsAtOne) {
    Easing f = easing::byName(GetParam());
    EXPECT_FLOAT_EQ(f(0), 0);
    EXPECT_FLOAT_EQ(f(1), 1);
}

// The easing names double as test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, NamedEasing,
                         ::testing::Values("linear", "inQuad", "outQuad", "inOutQuad", "inOutExpo", "inBack",
                                           "outBack", "outElastic"),
                         [](const auto& testCase) { return std::string(testCase.param); });

TEST(Easing, ByNameFindsTheNamedFunctionAndFallsBackToLinear) {
    // Exact comparison is right here: the same function with the same argument gives the same
    // float.
    EXPECT_EQ(easing::byName("outBack")(0.3f), easing::outBack(0.3f));
    EXPECT_EQ(easing::byName("inOutExpo")(0.3f), easing::inOutExpo(0.3f));
    EXPECT_EQ(easing::byName("noSuchEasing")(0.3f), 0.3f);
    EXPECT_EQ(easing::byName("")(0.8f), 0.8f);
}

TEST(Easing, QuadraticsAreTheUsualCurves) {
    EXPECT_FLOAT_EQ(easing::inQuad(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(easing::outQuad(0.5f), 0.75f);
    // The first half is 2t², so 2 × 0.0625 = 0.125; the second half mirrors it, 1 − 0.125 = 0.875.
    EXPECT_FLOAT_EQ(easing::inOutQuad(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(easing::inOutQuad(0.75f), 0.875f);
}

TEST(Easing, BackOvershootsByTenPercent) {
    // The usual overshoot constant 1.70158 gives a 10 % swing past the end.
    EXPECT_NEAR(maxOver(easing::outBack, 0, 1), 1.1f, 0.001f);
    // inBack swings the other way, below the start, before it sets off.
    EXPECT_NEAR(minOver(easing::inBack, 0, 1), -0.1f, 0.001f);
}

TEST(Easing, OutElasticSwingsPastOneAndSettlesThere) {
    EXPECT_GT(maxOver(easing::outElastic, 0, 0.3f), 1.3f);
    EXPECT_LT(minOver(easing::outElastic, 0.2f, 0.5f), 1.0f) << "it swings back below the end, too";
    // From 0.7 on the remaining swings stay within 1 % of the end value.
    for (float t : {0.7f, 0.8f, 0.9f, 0.99f}) EXPECT_NEAR(easing::outElastic(t), 1, 0.01f) << "t = " << t;
}

TEST(Easing, InOutExpoIsPointSymmetricAboutTheMiddle) {
    EXPECT_FLOAT_EQ(easing::inOutExpo(0.5f), 0.5f);
    for (float t : {0.01f, 0.1f, 0.25f, 0.4f, 0.49f}) {
        EXPECT_NEAR(easing::inOutExpo(t) + easing::inOutExpo(1 - t), 1, 1e-6f) << "t = " << t;
    }
    // The usual formula gives 2^(20 × 0.1 − 10) / 2 ≈ 0.00195, just under the bound.
    EXPECT_LT(easing::inOutExpo(0.1f), 0.002f) << "slow start";
}

}  // namespace
}  // namespace engine
