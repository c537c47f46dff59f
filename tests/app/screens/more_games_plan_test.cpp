// Which apps the more-games screen shows, in which order and where.

#include <gtest/gtest.h>

#include "app/screens/more_games_scene.h"
#include "tests/app/promo/promo_fixture.h"
#include "tests/test_names.h"

namespace app::test {
namespace {

using nlohmann::json;

// Chosen content width; the shares below turn into round positions, such as 0.14 * 500 = 70.
constexpr float kWidth = 500;

// The promo info, the state, the logger and the logged() check come from PromoFixture. A test sets
// the document and the state first and calls plan() last, since the plan is worked out from what
// they hold at that moment.
class MoreGamesPlanTest : public ::testing::Test, public PromoFixture {
protected:
    /// Apps 1 to 9, each in the google store, package "com.example.app<id>".
    static json apps() {
        json list = json::array();
        for (int id = 1; id <= 9; ++id) {
            list.push_back({{"id", id}, {"name", "App " + std::to_string(id)},
                            {"package", "com.example.app" + std::to_string(id)}, {"icon", "icon.png"}, {"google", 1}});
        }
        return list;
    }
    // Fixes the layout at icons of 80 units and a title ending at 30, the numbers behind the
    // expected positions below. The market is read from the state at each call, so a test can
    // switch stores between two plans.
    MoreGamesPlan plan(bool interstitial = false, int perRow = 4) {
        return planMoreGames(*info, state, logger,
                             {.contentWidth = kWidth, .iconsPerRow = perRow, .iconSize = 80, .titleBottom = 30,
                              .actAsInterstitial = interstitial, .market = state.Market,
                              .ownPackage = state.packageName, .simulator = false, .installed = &installed});
    }
    // The ids are kept as JSON values, which lets a test compare them directly with a list parsed
    // from text.
    static std::vector<json> ids(const MoreGamesPlan& p) {
        std::vector<json> out;
        for (const MoreGamesApp& a : p.apps) out.push_back(a.id);
        return out;
    }
    engine::InstalledApps installed;
};

struct OrderCase {
    const char* name;
    const char* sections;  ///< merged into a document that holds apps 1 to 9
    bool interstitial;
    // Position, counted from one, of the promoted app in its rotation list: 2 in [3, 5] means app
    // 5.
    std::int64_t rotation;
    const char* order;     ///< JSON list of the ids shown
};

class MoreGamesOrderTest : public MoreGamesPlanTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MoreGamesOrderTest, PromotedAppFirstThenTheList) {
    const OrderCase& c = GetParam();
    json document = json::parse(c.sections);
    document["apps"] = apps();
    info->setConfig(document);
    data->rotation().promoLastGame = c.rotation;
    EXPECT_EQ(json(ids(plan(c.interstitial))), json::parse(c.order));
}

// In the first row app 5 leaves its place in [1, 3, 5, 7] and goes to the front, without appearing
// twice. The interstitial takes both list and rotation from its own section: position 2 of [4, 6,
// 8] is 6, giving [6, 4, 8]. With groups, neither the plain list nor the promotion counts: app 1
// is absent and the promoted 3 stays last.
INSTANTIATE_TEST_SUITE_P(
    Lists, MoreGamesOrderTest,
    ::testing::Values(
        OrderCase{"promoted_app_moves_to_the_front",
                  R"({"mainmenu": {"apps": [3, 5]}, "moregames": {"apps": [1, 3, 5, 7]}})", false, 2, "[5, 1, 3, 7]"},
        OrderCase{"promoted_app_not_in_the_list_is_added",
                  R"({"mainmenu": {"apps": [9]}, "moregames": {"apps": [1, 3]}})", false, 1, "[9, 1, 3]"},
        OrderCase{"interstitial_without_its_section_keeps_the_order",
                  R"({"mainmenu": {"apps": [3, 5]}, "moregames": {"apps": [1, 3, 5, 7]}})", true, 2, "[1, 3, 5, 7]"},
        OrderCase{"interstitial_uses_its_own_list_and_rotation",
                  R"({"mainmenu": {"apps": [3]}, "moregames": {"apps": [1, 3]},
                      "gridinterstitial": {"apps": [4, 6, 8]}})", true, 2, "[6, 4, 8]"},
        OrderCase{"groups_in_their_own_order",
                  R"({"mainmenu": {"apps": [3]}, "moregames": {"apps": [1, 3],
                      "groups": [[{"group": "A", "id": 8}, {"group": "A", "id": 2}], [{"group": "B", "id": 3}]]}})",
                  false, 1, "[8, 2, 3]"}),
    [](const auto& p) { return test_names::readable(p.param.name); });

// At a width of 500 the columns are centred at 70, 190, 310 and 430. The fifth app wraps to the
// first column, one row of 1.4 * 80 = 112 lower, at 60 + 112 = 172. The scroll height is then 172
// + 80 + 4 = 256.
TEST_F(MoreGamesPlanTest, FourPerRowSitAtFixedSharesOfTheWidthAndWrap) {
    info->setConfig({{"apps", apps()}, {"moregames", {{"apps", {1, 2, 3, 4, 5, 6}}}}});
    MoreGamesPlan p = plan();
    ASSERT_EQ(p.apps.size(), 6u);
    const float shares[] = {0.14f, 0.38f, 0.62f, 0.86f, 0.14f, 0.38f};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p.apps[i].centre.x, shares[i] * kWidth, 0.01) << i;
    EXPECT_FLOAT_EQ(p.apps[0].centre.y, 60) << "twice the title's bottom edge";
    EXPECT_FLOAT_EQ(p.apps[4].centre.y, 60 + 1.4f * 80);
    EXPECT_FLOAT_EQ(p.scrollHeight, p.apps[5].centre.y + 80 + 4);
}

// With two per row the centres are at 500 * 0.8 / 3, about 133, and 500 * 2.2 / 3, about 367; the
// third app starts the next row in the first column.
TEST_F(MoreGamesPlanTest, TwoPerRowInPortrait) {
    info->setConfig({{"apps", apps()}, {"moregames", {{"apps", {1, 2, 3}}}}});
    MoreGamesPlan p = plan(false, 2);
    ASSERT_EQ(p.apps.size(), 3u);
    EXPECT_NEAR(p.apps[0].centre.x, kWidth * 0.8f / 3, 0.01);
    EXPECT_NEAR(p.apps[1].centre.x, kWidth * 2.2f / 3, 0.01);
    EXPECT_NEAR(p.apps[2].centre.x, kWidth * 0.8f / 3, 0.01);
}

// Both apps of the first group are installed, so the group vanishes together with its header and
// leaves no gap: the next group takes the first header's place at 70. Its icons are centred at 70
// + 0.8 * 80 = 134, and the header after them lies at 134 + 1.2 * 80 = 230.
TEST_F(MoreGamesPlanTest, GroupWhoseAppsAreAllInstalledShowsNoHeaderAndTheFirstHeaderLiesAt70) {
    json document = json::parse(R"({"moregames": {"apps": [1],
        "groups": [[{"group": "Gone", "id": 1}, {"group": "Gone", "id": 2}],
                   [{"group": "Shown", "id": 3}, {"group": "Shown", "id": 4}],
                   [{"group": "Next", "id": 5}]]}})");
    document["apps"] = apps();
    info->setConfig(document);
    installed.install("com.example.app1");
    installed.install("com.example.app2");
    MoreGamesPlan p = plan();
    ASSERT_TRUE(p.groupMode);
    ASSERT_EQ(json(ids(p)), json::parse("[3, 4, 5]"));
    EXPECT_EQ(p.filteredOut, 2);
    ASSERT_EQ(p.apps[0].header, std::optional<std::string>("Shown"));
    EXPECT_FLOAT_EQ(p.apps[0].headerY, 70);
    EXPECT_FLOAT_EQ(p.apps[0].centre.y, 70 + 0.8f * 80);
    // Only the first app of a group carries the header; the others have none, so it is drawn once.
    EXPECT_FALSE(p.apps[1].header.has_value());
    ASSERT_EQ(p.apps[2].header, std::optional<std::string>("Next"));
    EXPECT_FLOAT_EQ(p.apps[2].headerY, p.apps[1].centre.y + 1.2f * 80);
    EXPECT_NEAR(p.apps[2].centre.x, 0.14f * kWidth, 0.01) << "a header starts a new row";
}

TEST_F(MoreGamesPlanTest, InstalledAppsAreCountedOnlyOutsideTheSimulatorAndInAndroidStores) {
    info->setConfig({{"apps", apps()}, {"moregames", {{"apps", {1, 2}}}}});
    installed.install("com.example.app1");
    EXPECT_EQ(plan().filteredOut, 1);
    state.Market = engine::Market::Samsung;
    EXPECT_EQ(plan().filteredOut, 0);
}

// The assignment is stored under the app's package name, and its experiment name and file match
// those in the app's record. The variant then replaces the plain icon.png, and the app is marked
// as part of an experiment.
TEST_F(MoreGamesPlanTest, ExperimentShowsTheAssignedVariant) {
    json list = apps();
    list[0]["experiment"] = {{"name", "bright icon"}, {"icon1", "variant.png"}};
    info->setConfig({{"apps", list}, {"moregames", {{"apps", {1}}}}});
    state.abExperiments = {{"com.example.app1", {{"experimentName", "bright icon"}, {"filename", "variant.png"}}}};
    MoreGamesPlan p = plan();
    ASSERT_EQ(p.apps.size(), 1u);
    EXPECT_EQ(p.apps[0].icon, "variant.png");
    EXPECT_TRUE(p.apps[0].experiment);
}

// One malformed document, together with the ids that must survive it and the message that must be
// logged.
struct BadDocumentCase {
    const char* name;
    const char* document;
    const char* shown;   ///< JSON list of the ids still shown
    const char* logged;  ///< part of a line that says what was skipped
};

class MoreGamesBadDocumentTest : public MoreGamesPlanTest, public ::testing::WithParamInterface<BadDocumentCase> {};

TEST_P(MoreGamesBadDocumentTest, SkipsWhatItCannotUseAndSaysSo) {
    const BadDocumentCase& c = GetParam();
    info->setConfig(json::parse(c.document));
    // Declared outside the assertion, because a plan declared within it would be gone before the
    // checks below.
    MoreGamesPlan p;
    ASSERT_NO_THROW(p = plan());
    EXPECT_EQ(json(ids(p)), json::parse(c.shown));
    EXPECT_TRUE(logged(c.logged)) << c.logged;
}

// Ids are compared with their type: the text "1" does not match the number 1, and the message
// prints it as JSON, quotes included, to make the difference visible. A bad entry costs only
// itself: the group without an id still shows app 2, and a header that is not a text still leaves
// its app on screen.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, MoreGamesBadDocumentTest,
    ::testing::Values(
        BadDocumentCase{"apps_list_is_an_object", R"({"apps": [{"id": 1}], "moregames": {"apps": {"1": 1}}})", "[]",
                        "'moregames.apps' is not a list"},
        BadDocumentCase{"catalogue_is_an_object", R"({"apps": {"id": 1}, "moregames": {"apps": [1]}})", "[]",
                        "No app info for id '1'"},
        BadDocumentCase{"ids_as_strings", R"({"apps": [{"id": 1}, {"id": 2}], "moregames": {"apps": ["1", 2]}})",
                        "[2]", "No app info for id '\"1\"'"},
        BadDocumentCase{"record_that_is_a_number", R"({"apps": [7, {"id": 2}], "moregames": {"apps": [7, 2]}})",
                        "[2]", "No app info for id '7'"},
        BadDocumentCase{"group_entry_without_id",
                        R"({"apps": [{"id": 1}, {"id": 2}], "moregames": {"apps": [1],
                            "groups": [[{"group": "A"}, {"group": "A", "id": 2}], 5]}})",
                        "[2]", "A group entry without an id"},
        BadDocumentCase{"group_header_is_a_number",
                        R"({"apps": [{"id": 1}], "moregames": {"apps": [1], "groups": [[{"group": 4, "id": 1}]]}})",
                        "[1]", "A group header that is not a text"},
        BadDocumentCase{"groups_is_a_text", R"({"apps": [{"id": 1}], "moregames": {"apps": [1], "groups": "x"}})",
                        "[1]", "'moregames.groups' is not a list"},
        BadDocumentCase{"no_section_at_all", R"({"apps": [{"id": 1}]})", "[]",
                        "'moregames' section not found in promo config file"}),
    [](const auto& p) { return test_names::readable(p.param.name); });

}  // namespace
}  // namespace app::test
