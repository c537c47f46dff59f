// The promo document accessor and the rotation state file.

#include "app/promo/promo_info.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/app/promo/promo_fixture.h"

namespace app::test {
namespace {

using nlohmann::json;

class PromoInfoTest : public ::testing::Test, public PromoFixture {};

// A hit is kept under its full path, whatever document is set later. A miss is not kept, so a path
// asked too early is still found once a document has it.
TEST_F(PromoInfoTest, PathAnswersAreRememberedOnceFoundButMissesAskAgain) {
    info->setConfig(json::parse(R"({"mainmenu": {"apps": [1]}})"));
    EXPECT_EQ(info->getValue("moregames.apps", "none"), "none");

    info->setConfig(json::parse(R"({"moregames": {"apps": [5, 1]}})"));
    EXPECT_EQ(info->getValue("moregames.apps"), json::parse("[5, 1]"));

    info->setConfig(json::parse(R"({"moregames": {"apps": [9]}})"));
    EXPECT_EQ(info->getValue("moregames.apps"), json::parse("[5, 1]")) << "the first answer stands for the process";
    EXPECT_EQ(info->getValue("moregames"), json::parse(R"({"apps": [9]})")) << "a path not yet asked reads the new one";
}

// Each dot steps into an object, so a list or a number in the middle of the path ends the search
// with the default. The path ..mainmenu..heading reduces to mainmenu and heading, which gives 7.
TEST_F(PromoInfoTest, PathThroughAValueThatIsNotAnObjectGivesTheDefault) {
    info->setConfig(json::parse(R"({"moregames": [1, 2], "mainmenu": {"heading": 7}})"));
    EXPECT_EQ(info->getValue("moregames.apps", "d"), "d");
    EXPECT_EQ(info->getValue("mainmenu.heading.text", "d"), "d");
    EXPECT_EQ(info->getValue("..mainmenu..heading", "d"), 7) << "empty segments are skipped";
}

// One step of the rotation. The stored index counts from 1, so 2 with the list [4, 5, 6] promotes
// 5, and 0 is the value before the first step.
struct RotationCase {
    const char* name;
    bool moreGamesScene;
    const char* document;
    std::int64_t lastGameBefore;
    bool stepped;
    std::int64_t lastGameAfter;
    const char* currentId;  ///< JSON of the promoted id after the step, "" for none
};

class RotationTest : public ::testing::TestWithParam<RotationCase>, public PromoFixture {};

// The index moves even when the step fails: an empty list takes it from 1 to 2 and a missing
// mainmenu section from 0 to 1, but nothing is promoted or written.
TEST_P(RotationTest, StepsWrapsAndSaves) {
    const RotationCase& c = GetParam();
    info->settings().showMoreGamesScene = c.moreGamesScene;
    data->rotation().promoLastGame = c.lastGameBefore;
    info->setConfig(json::parse(c.document));

    EXPECT_EQ(info->selectNextPromoGame(false), c.stepped);
    EXPECT_EQ(data->rotation().promoLastGame, c.lastGameAfter);
    std::optional<json> current = info->getCurrentPromoGameId(false);
    if (*c.currentId) {
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(*current, json::parse(c.currentId));
    } else {
        EXPECT_FALSE(current.has_value());
    }
    // The documents folder is new for each case, so a file found here was written by this step.
    std::string file = read(engine::Folder::Documents, "promodata.json");
    if (c.stepped) {
        EXPECT_EQ(json::parse(file).at("promoLastGame"), c.lastGameAfter);
    } else {
        EXPECT_EQ(file, "") << "a step without a list saves nothing";
        EXPECT_TRUE(logged("'mainmenu' section not found or is empty in promo config file"));
    }
}

// With moreGamesScene off, the step goes to 1 whatever the index was. With it on and apps in the
// list, the index grows by one and starts over at 1 when out of range: 1 gives 2, while 3 with
// three apps gives 1, and so does -7. The case names become gtest names, so they must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RotationTest,
    ::testing::Values(
        RotationCase{"offAlwaysFirst", false, R"({"mainmenu": {"apps": [4, 5, 6]}})", 2, true, 1, "4"},
        RotationCase{"onMovesOnePlace", true, R"({"mainmenu": {"apps": [4, 5, 6]}})", 1, true, 2, "5"},
        RotationCase{"onWrapsAfterTheLast", true, R"({"mainmenu": {"apps": [4, 5, 6]}})", 3, true, 1, "4"},
        RotationCase{"firstStepFromZero", true, R"({"mainmenu": {"apps": [4, 5, 6]}})", 0, true, 1, "4"},
        RotationCase{"negativeFromAFileStartsOver", true, R"({"mainmenu": {"apps": [4, 5]}})", -7, true, 1, "4"},
        RotationCase{"emptyList", true, R"({"mainmenu": {"apps": []}})", 1, false, 2, ""},
        RotationCase{"listIsAnObject", false, R"({"mainmenu": {"apps": {"1": 4}}})", 0, false, 1, ""},
        RotationCase{"noMainmenu", false, R"({"apps": []})", 0, false, 1, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// Both lists are read with the same index. Position 3 gives app 3 in mainmenu, but
// gridinterstitial has two apps, so there is no answer rather than a wrap to its start.
TEST_F(PromoInfoTest, InterstitialListShorterThanTheIndexHasNoCurrentApp) {
    data->rotation().promoLastGame = 3;
    info->setConfig(json::parse(R"({"mainmenu": {"apps": [1, 2, 3]}, "gridinterstitial": {"apps": [7, 8]}})"));
    EXPECT_EQ(info->getCurrentPromoGameId(false), json(3));
    EXPECT_FALSE(info->getCurrentPromoGameId(true).has_value());
}

// The bare 7 is passed over because it is not an object. The number 8 and the text "8" name
// different apps, so a caller must pass the type the document uses.
TEST_F(PromoInfoTest, AppRecordsMatchIdsByValueAndType) {
    info->setConfig(json::parse(R"({"apps": [7, {"id": "8", "name": "text id"}, {"id": 8, "name": "number id"}]})"));
    EXPECT_EQ(info->getAppInfo(8)->at("name"), "number id");
    EXPECT_EQ(info->getAppInfo("8")->at("name"), "text id");
    EXPECT_FALSE(info->getAppInfo(9).has_value());
    EXPECT_TRUE(logged("App ID 9 not found or is empty in promo config file"));
}

TEST_F(PromoInfoTest, AppsThatIsNotAListIsMissing) {
    info->setConfig(json::parse(R"({"apps": {"id": 8}})"));
    EXPECT_FALSE(info->getAppInfo(8).has_value());
    EXPECT_TRUE(logged("'apps' section not found or is empty in promo config file"));
}

// The optional tells two cases apart: false when appconfig is an object but the key is missing or
// holds something else, even true, and no value when appconfig is not an object.
TEST_F(PromoInfoTest, AppConfigIsTrueOnlyForTheNumberOne) {
    info->setConfig(json::parse(R"({"appconfig": {"a": 1, "b": "1", "c": 2, "d": true}})"));
    EXPECT_EQ(info->getAppConfig("a"), true);
    for (const char* key : {"b", "c", "d", "missing"}) EXPECT_EQ(info->getAppConfig(key), false) << key;
    info->setConfig(json::parse(R"({"appconfig": [1]})"));
    EXPECT_FALSE(info->getAppConfig("a").has_value());
    EXPECT_TRUE(logged("'appconfig' section has no entry for value: a"));
}

// livePromoConfig adds c=1 at the end and promoLocalMode swaps the base URL. The market and
// package come from the fixture, and the language parts from defaults, since nothing here sets
// them.
TEST_F(PromoInfoTest, ConfigUrlCarriesTheLiveFlagAndLocalBase) {
    info->settings().configName = "index.php";
    EXPECT_EQ(info->getConfigURL(),
              "http://promo.test/xp/index.php?m=google&p=1&pn=com.example.dinocolouring&l=en&ll=en_us");
    info->settings().livePromoConfig = true;
    info->settings().promoLocalMode = true;
    EXPECT_EQ(info->getConfigURL(),
              "http://127.0.0.1:8080/xp/index.php?m=google&p=1&pn=com.example.dinocolouring&l=en&ll=en_us&c=1");
    EXPECT_TRUE(logged("URL http://127.0.0.1:8080/xp/index.php?m=google"));
}

TEST_F(PromoInfoTest, IconsUrlAppendsTheFolderSeparator) {
    info->settings().iconsFolder = "images/1/icons";
    EXPECT_EQ(info->getIconsURL(false), "http://promo.test/xp/images/1/icons/");
    EXPECT_EQ(info->getIconsURL(true), "http://promo.test/xp/images/1/icons/experiments/");
}

// App 1 has variants with a gap at icon3, app 2 an experiment with no variants, and app 3 no
// experiment. The %s is filled in by experimentDoc, not by a printf call.
const char* kExperimentDoc = R"({"apps": [
    {"id": 1, "name": "Puzzle", "package": "com.example.puzzle", "icon": "p.png",
     "experiment": {"name": "%s", "icon1": "p1.png", "icon2": "p2.png", "icon4": "p4.png"}},
    {"id": 2, "name": "Farm", "package": "com.example.farm", "icon": "f.png", "experiment": {"name": "solo"}},
    {"id": 3, "name": "Plain", "package": "com.example.plain", "icon": "x.png"}]})";

// The name goes into the JSON text unescaped, so a quote in it would break the parse.
json experimentDoc(const std::string& name) {
    std::string text = kExperimentDoc;
    text.replace(text.find("%s"), 2, name);
    return json::parse(text);
}

TEST_F(PromoInfoTest, ExperimentDrawsFromTheIconAndNumberedVariantsUntilTheFirstGap) {
    std::set<std::string> drawn;
    for (int user = 0; user < 200; ++user) {
        // Clearing the assignments makes each pass a new user. Otherwise the first draw would be
        // continued under the same experiment name and the set would hold one file name.
        state.abExperiments = json::object();
        info->setConfig(experimentDoc("round"));
        ASSERT_TRUE(info->getExperimentData(1).has_value());
        drawn.insert(state.abExperiments.at("com.example.puzzle").at("filename").get<std::string>());
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"p.png", "p1.png", "p2.png"})) << "icon4 lies after the gap";
}

TEST_F(PromoInfoTest, AssignmentLastsUntilTheExperimentIsRenamed) {
    info->setConfig(experimentDoc("round"));
    // kept.png is not among the variants, so seeing it afterwards proves the stored assignment was
    // used, and a new draw cannot return it by chance.
    state.abExperiments = {{"com.example.puzzle", {{"experimentName", "round"}, {"filename", "kept.png"}}}};
    info->getExperimentData(1);
    EXPECT_EQ(state.abExperiments["com.example.puzzle"]["filename"], "kept.png");
    EXPECT_TRUE(logged("A/B test: Continuing experiment: 'round'"));

    info->setConfig(experimentDoc("square"));
    info->getExperimentData(1);
    EXPECT_EQ(state.abExperiments["com.example.puzzle"]["experimentName"], "square");
    EXPECT_NE(state.abExperiments["com.example.puzzle"]["filename"], "kept.png");
    EXPECT_TRUE(logged("A/B test: New experiment: square"));
}

// With no icon1 the regular icon is the sole candidate, so the result is certain. Apps 3 and 42
// must leave no entry, hence the size of 1.
TEST_F(PromoInfoTest, ExperimentWithoutVariantsAssignsTheRegularIcon) {
    info->setConfig(experimentDoc("round"));
    ASSERT_TRUE(info->getExperimentData(2).has_value());
    EXPECT_EQ(state.abExperiments["com.example.farm"],
              json::parse(R"({"experimentName": "solo", "filename": "f.png"})"));
    EXPECT_FALSE(info->getExperimentData(3).has_value()) << "no experiment";
    EXPECT_FALSE(info->getExperimentData(42).has_value());
    EXPECT_EQ(state.abExperiments.size(), 1u);
}

// Each app has one wrong type: the experiment is text, its name is a number, or the package is a
// number. The package is the key in abExperiments, so it has to be text.
TEST_F(PromoInfoTest, ExperimentOfTheWrongShapeIsIgnored) {
    info->setConfig(json::parse(R"({"apps": [
        {"id": 1, "package": "a", "icon": "a.png", "experiment": "round"},
        {"id": 2, "package": "b", "icon": "b.png", "experiment": {"name": 5}},
        {"id": 3, "package": 17, "icon": "c.png", "experiment": {"name": "x"}}]})"));
    for (int id : {1, 2, 3}) EXPECT_FALSE(info->getExperimentData(id).has_value()) << id;
    EXPECT_TRUE(state.abExperiments.empty());
}

// lastLaunch is json because the field may hold a number or text, and the form in the file is
// kept. A case without a file must set fileRewritten, since the other branch compares the content
// with file and cannot take a null pointer.
struct DataFileCase {
    const char* name;
    const char* file;  ///< nullptr: no file
    std::int64_t lastGame;
    json lastLaunch;
    double frequency;
    bool fileRewritten;
};

class PromoDataTest : public ::testing::TestWithParam<DataFileCase>, public PromoFixture {};

TEST_P(PromoDataTest, LoadsEachFieldOnItsOwn) {
    const DataFileCase& c = GetParam();
    if (c.file) write(engine::Folder::Documents, "promodata.json", c.file);
    // No case expects 99, so a load that left the old index in place would show. A broken file
    // must reset it to 0 as well.
    data->rotation().promoLastGame = 99;
    data->init();
    EXPECT_EQ(data->rotation().promoLastGame, c.lastGame);
    EXPECT_EQ(data->rotation().promoLastLaunch, c.lastLaunch);
    EXPECT_EQ(data->rotation().promoFrequency, c.frequency);
    std::string now = read(engine::Folder::Documents, "promodata.json");
    if (c.fileRewritten) {
        EXPECT_EQ(json::parse(now), json::parse(R"({"promoLastGame": 0, "promoLastLaunch": 1, "promoFrequency": 1})"));
    } else {
        EXPECT_EQ(now, c.file);
    }
}

// Decoding it whole would nest 200,000 levels deep.
const std::string kDeepData = R"({"promoLastGame": 3, "deep": )" + std::string(200000, '[') + std::string(200000, ']') + "}";

// A field of the wrong type falls back alone: the text "3" gives index 0 and "soon" gives day 1,
// while frequency 2 stands. The text "19" is accepted because it reads as a number. -1e300 does
// not fit a 64-bit integer, so that index is 0. The last case stores a pointer into kDeepData,
// which lives until the program ends.
INSTANTIATE_TEST_SUITE_P(
    Files, PromoDataTest,
    ::testing::Values(
        DataFileCase{"missingFileWritesDefaults", nullptr, 0, 1, 1, true},
        DataFileCase{"onlyLastLaunchAsText", R"({"promoLastLaunch": "19"})", 0, "19", 1, false},
        DataFileCase{"allThree", R"({"promoLastGame": 3, "promoLastLaunch": 100, "promoFrequency": 7})", 3, 100, 7,
                     false},
        DataFileCase{"brokenKeepsDefaultsAndFile", R"({"promoLastGame": 3,)", 0, 1, 1, false},
        DataFileCase{"notAnObject", R"([3, 4, 5])", 0, 1, 1, false},
        DataFileCase{"wrongTypesFallBackPerField",
                     R"({"promoLastGame": "3", "promoLastLaunch": "soon", "promoFrequency": 2})", 0, 1, 2, false},
        DataFileCase{"indexBeyondAnyIntegerFallsBack", R"({"promoLastGame": -1e300, "promoLastLaunch": 4})", 0, 4, 1,
                     false},
        DataFileCase{"nestedTooDeepKeepsDefaultsAndFile", kDeepData.c_str(), 0, 1, 1, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PromoInfoTest, SaveWritesBothFormsOfTheLastLaunchBack) {
    data->rotation().promoLastGame = 2;
    data->rotation().promoLastLaunch = "07";
    data->rotation().promoFrequency = 3;
    data->save();
    EXPECT_EQ(json::parse(read(engine::Folder::Documents, "promodata.json")),
              json::parse(R"({"promoLastGame": 2, "promoLastLaunch": "07", "promoFrequency": 3})"));
    // The whole text must be a number: "07" reads as 7, while "7th" gives no value instead of 7.
    // The save above still keeps "07" as text, with its leading zero.
    EXPECT_EQ(promoDayNumber("07"), 7);
    EXPECT_EQ(promoDayNumber(100), 100);
    EXPECT_FALSE(promoDayNumber("7th").has_value());
    EXPECT_FALSE(promoDayNumber(json::array()).has_value());
}

}  // namespace
}  // namespace app::test
