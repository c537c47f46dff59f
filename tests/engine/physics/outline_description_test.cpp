/*
 * Checks the reader of JSON shape descriptions from both sides. One test parses a good document,
 * takes a copy scaled by a half and compares its fixtures with the numbers in the text. A table of
 * faulty documents must each fail with a message that contains a given phrase. Both tests look at
 * whether the parse succeeded before they read its value or its error.
 */
#include "engine/physics/outline_description.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr const char* kTwoShapes = R"({"data": {
    "1_01": [{"pe_fixture_id": "left", "density": 2, "friction": 0, "bounce": 0,
              "filter": {"categoryBits": 1, "maskBits": 65535, "groupIndex": 0},
              "shape": [-10, -10, 10, -10, 10, 10, -10, 10]},
             {"pe_fixture_id": "", "density": 2, "shape": [0, 0, 4, 0, 0, 4]}],
    "1_02": [{"radius": 3}]}})";

TEST(OutlineDescription, ScalesShapesAndRadiiOnACopy) {
    auto d = parseOutlineDescription(kTwoShapes);
    ASSERT_TRUE(d) << d.error();
    OutlineDescription scaled = d.value().physicsData(0.5f);
    auto fixtures = scaled.get("1_01");
    ASSERT_EQ(fixtures.size(), 2u);
    EXPECT_EQ(fixtures[0].shape, (std::vector<float>{-5, -5, 5, -5, 5, 5, -5, 5}));
    // Only lengths are scaled. Density and the mask bits come through as written, and a friction
    // of 0 in the text stays 0 and is not taken for an absent value.
    EXPECT_EQ(fixtures[0].density, 2);
    EXPECT_EQ(fixtures[0].friction, 0);
    EXPECT_EQ(fixtures[0].maskBits, 65535);
    EXPECT_EQ(fixtures[1].friction, FixtureDef{}.friction) << "absent material values take the defaults";
    EXPECT_EQ(scaled.get("1_02").at(0).radius, 1.5f);
    EXPECT_EQ(d.value().get("1_01")[0].shape[0], -10) << "the original stays";
    EXPECT_EQ(scaled.fixtureId("1_01", 0), "left");
    // The shape has two fixtures, so index 5 lies past its end and gives an empty id. In the same
    // way an unknown shape gives an empty list.
    EXPECT_EQ(scaled.fixtureId("1_01", 5), "");
    EXPECT_TRUE(scaled.get("1_03").empty());
}

struct Broken {
    const char* name;
    const char* text;
    const char* says;
};
// GoogleTest finds this function by its argument type and uses it to show a failing case by name.
void PrintTo(const Broken& c, std::ostream* out) { *out << c.name; }


class BrokenOutlineDescription : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenOutlineDescription, FailsNamingTheShape) {
    auto d = parseOutlineDescription(GetParam().text);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().find(GetParam().says), std::string::npos) << d.error();
}

// Shape numbers are x, y pairs: 4 of them make two corners, 18 make nine, and 5 leave a corner
// without its y. Messages count fixtures from 1, so the faulty second entry is called fixture 2.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenOutlineDescription,
    ::testing::Values(
        Broken{"NotJson", "[", "not a JSON object"},
        Broken{"NoData", R"({"shapes": {}})", "no \"data\""},
        Broken{"ShapeNotAList", R"({"data": {"1_01": {}}})", "\"1_01\" is not a list"},
        Broken{"TwoCorners", R"({"data": {"1_01": [{"shape": [0, 0, 1, 1]}]}})", "3 to 8 corners"},
        Broken{"NineCorners", R"({"data": {"1_01": [{"shape": [0,0,1,0,2,0,3,0,4,0,5,0,6,0,7,0,8,1]}]}})", "3 to 8 corners"},
        Broken{"OddCount", R"({"data": {"1_01": [{"shape": [0, 0, 1, 0, 1]}]}})", "3 to 8 corners"},
        Broken{"HugeCorner", R"({"data": {"1_01": [{"shape": [0, 0, 1e30, 0, 1, 1]}]}})", "not a finite number"},
        Broken{"TextCorner", R"({"data": {"1_01": [{"shape": [0, 0, "1", 0, 1, 1]}]}})", "not a finite number"},
        Broken{"NegativeRadius", R"({"data": {"1_01": [{"radius": -2}]}})", "radius"},
        Broken{"MaskOutOfRange", R"({"data": {"1_01": [{"filter": {"maskBits": 70000}, "radius": 1}]}})", "filter"},
        Broken{"SecondFixture", R"({"data": {"1_01": [{"radius": 1}, 5]}})", "fixture 2"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace engine
