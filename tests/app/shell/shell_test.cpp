// Content area, configuration records, the iOS review rule and the settings file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/app.h"
#include "app/shell/config.h"
#include "app/shell/content_area.h"
#include "app/shell/settings.h"
#include "tests/test_names.h"

namespace app {
namespace {

// Pins down the app's start-up rules with fixed inputs: the content size for a screen, when the
// iOS review is due, the configuration records, the palette, the settings reader and the debug
// device check. The first two are tables of cases run through one function each. The configuration
// test loads several records into one shared GlobalState, where the order of loading decides which
// values remain. The settings tests write real files to the system's temporary folder and collect
// the reader's warnings through a callback.
struct ContentCase {
    int pixelWidth, pixelHeight;
    float width, height;
};

class ContentAreaTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentAreaTest, LongSideBecomesTheWidth) {
    auto c = GetParam();
    engine::ContentSize size = contentAreaFor(c.pixelWidth, c.pixelHeight);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, ContentAreaTest,
                         ::testing::Values(ContentCase{960, 640, 480, 320},    // ratio exactly 1.5
                                           ContentCase{640, 960, 480, 320},    // either orientation
                                           ContentCase{1920, 1080, 569, 320},  // 16:9
                                           ContentCase{1136, 640, 568, 320},
                                           ContentCase{2048, 1536, 480, 360},  // 4:3
                                           ContentCase{2732, 2048, 480, 360}),
                         [](const auto& testCase) { return std::to_string(testCase.param.pixelWidth) + "x" + std::to_string(testCase.param.pixelHeight); });

struct ReviewCase {
    const char* version;
    std::int64_t sessions;
    bool due;
};

class IosReviewTest : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(IosReviewTest, VersionAndSessionsDecide) {
    auto c = GetParam();
    EXPECT_EQ(iosReviewDue(c.version, c.sessions), c.due) << c.version << " with " << c.sessions << " sessions";
}

// The version rows fit a reading of the first four characters as a number: "12.4.1" gives 12.4,
// "10.10" gives 10.1, which is below 10.3, and "9.3.5" gives "9.3.", which is refused. Among the
// sessions, 5, 15 and 25 are not due while 6, 16 and 26 are.
INSTANTIATE_TEST_SUITE_P(Versions, IosReviewTest,
                         ::testing::Values(ReviewCase{"10.3", 6, true}, ReviewCase{"10.3", 5, false},
                                           ReviewCase{"10.3", 14, true}, ReviewCase{"10.3", 15, false},
                                           ReviewCase{"10.3", 16, true}, ReviewCase{"10.3", 25, false},
                                           ReviewCase{"10.3", 26, true}, ReviewCase{"12.4.1", 40, true},
                                           ReviewCase{"10.10", 6, false},  // reads as 10.1
                                           ReviewCase{"9.3.5", 6, false},  // "9.3." is no number
                                           ReviewCase{"", 6, false}, ReviewCase{"abc", 6, false},
                                           ReviewCase{"11", 6, true}),
                         [](const auto& testCase) { return test_names::readable(testCase.param.version) + "_sessions" + std::to_string(testCase.param.sessions); });

TEST(ConfigRecords, LaterRecordWinsAndCatalogueIsComplete) {
    GlobalState state;
    Settings settings;
    CoreConfig::load(state, settings);
    // Checked before GameConfig::load, which replaces this 162 with 120 in the same state.
    EXPECT_EQ(state.iconImage.width, 162);
    EngineConfig engineConfig = EngineConfig::load(state);
    GameConfig game = GameConfig::load(state, settings, "Linux");
    EXPECT_EQ(state.iconImage.width, 120);
    EXPECT_EQ(state.iconImage.height, 120);
    EXPECT_EQ(engineConfig.iconsPerPage, 8);
    EXPECT_EQ(state.engine, "coloring");
    EXPECT_EQ(state.packageName, settings.packageName);
    ASSERT_EQ(game.levels.size(), 18u);
    // Ids run from 1 without gaps, so the level with id n sits at index n - 1; index 5 below is
    // level 6, which is also listed in blankLevels.
    for (std::size_t i = 0; i < game.levels.size(); ++i) EXPECT_EQ(game.levels[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(game.levels[5].nocolor, "dummy");
    EXPECT_EQ(game.levels[16].nocolor, "17_20");
    EXPECT_EQ(state.levels, game.levels);
    EXPECT_FALSE(game.admobAppID.has_value()) << "AdMob ids exist only on Android";
    // This second load writes to the same state, so the checks of state after it see the Android
    // load's result, while game still holds the Linux one.
    EXPECT_TRUE(GameConfig::load(state, settings, "Android").admobAppID.has_value());
    EXPECT_EQ(game.adConfig["levelScene"]["appId"], 82);
    EXPECT_EQ(game.blankLevels, (std::vector<int>{6, 18}));
    // The searched text is 21 characters long, so finding it at size - 21 means the address ends
    // there, with no package name after "p=".
    EXPECT_EQ(state.urlAppAmazon.find("/gp/mas/dl/android?p="), state.urlAppAmazon.size() - 21);
}

TEST(ConfigRecords, PaletteIsExactMultiplesOf255) {
    auto colours = paletteColors();
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[0], (engine::Color{0, 0, 0}));
    EXPECT_EQ(colours[1], (engine::Color{1, 1, 1}));
    // 0.4 is 102 / 255.
    EXPECT_DOUBLE_EQ(colours[2].r, 0.4);
    EXPECT_DOUBLE_EQ(colours[9].g, 156 / 255.0);
    EXPECT_EQ(colours[15], (engine::Color{0, 0, 150 / 255.0}));
}

TEST(Settings, BrokenFileKeepsSamplesAndNeverLogsValues) {
    auto dir = std::filesystem::temp_directory_path() / "shell_settings_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "settings.json";
    {
        // The inner scope closes the stream, so the text is on disk before readSettings opens the
        // file.
        std::ofstream out(file);
        out << R"({"packageName": "com.test.app", "kidozSecurityToken": 42, "applovinSdkKey": "SECRET-KEY-123"})";
    }
    std::vector<std::string> warnings;
    Settings s = readSettings(file, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(s.packageName, "com.test.app");
    EXPECT_EQ(s.applovinSdkKey, "SECRET-KEY-123");
    EXPECT_EQ(s.kidozSecurityToken, Settings{}.kidozSecurityToken) << "a mistyped key keeps the sample value";
    // Just the mistyped key is reported, by name; the valid key beside it is read without its
    // value reaching the log.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("kidozSecurityToken"), std::string::npos);
    EXPECT_EQ(warnings[0].find("SECRET"), std::string::npos);

    {
        std::ofstream out(file);
        out << R"({"applovinSdkKey": "SECRET-KEY-123", )";
    }
    // The callback appends to the same vector, so the first read's warning has to go before the
    // count is checked again.
    warnings.clear();
    s = readSettings(file, [&](const std::string& w) { warnings.push_back(w); });
    // The earlier "com.test.app" is gone because s is replaced as a whole and the cut-off file
    // yields nothing but samples.
    EXPECT_EQ(s.packageName, Settings{}.packageName);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("SECRET"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Values the parser cannot hold, or nesting past the reader's limit, are a broken
// file like any other: the samples and a warning, never an exit.
TEST(Settings, NumbersOutOfRangeAndDeepNestingKeepTheSamples) {
    auto dir = std::filesystem::temp_directory_path() / "shell_settings_range_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "settings.json";
    // Each file begins with a valid packageName, so a reader that kept the keys parsed before the
    // failure would be noticed. 1e999 is valid JSON but exceeds the range of a double; the second
    // file nests 1000 arrays inside the object, well past 256.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"packageName": "com.test.app", "appleID": 1e999})", "out of range"},
        {R"({"packageName": "com.test.app", "x": )" + std::string(1000, '[') + std::string(1000, ']') + "}",
         "256 levels"},
    };
    for (const auto& [content, why] : cases) {
        SCOPED_TRACE(why);
        // The temporary stream is destroyed at the end of this statement, which flushes the file
        // before it is read; opening it also discards the previous case's content.
        std::ofstream(file) << content;
        std::vector<std::string> warnings;
        Settings s = readSettings(file, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_EQ(s.packageName, Settings{}.packageName);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(why), std::string::npos) << warnings[0];
    }
    std::filesystem::remove_all(dir);
}

TEST(ConfigRecords, DebugDevicesAreMatchedExactly) {
    Settings s;
    s.debugDeviceIds = {"0123456789abcdef", "00000000000000000000000000000001"};
    EXPECT_TRUE(isDebugDevice(s, "0123456789abcdef"));
    // Letter case counts, and an empty id matches no entry.
    EXPECT_FALSE(isDebugDevice(s, "0123456789ABCDEF"));
    EXPECT_FALSE(isDebugDevice(s, ""));
}

}  // namespace
}  // namespace app
