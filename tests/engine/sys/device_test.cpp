/*
 * Checks how readDeviceInfo combines parsed launch options, the settings file and the host into
 * one DeviceInfo. The fixture tests prepare a temporary root, build a Files over it, call
 * readDeviceInfo and compare single facts. Whatever a test wants read, settings or a stored
 * identifier, must be on disk before that call. The identifier tests call it on the same or
 * another documents folder to see what persists. languageOf is also checked alone on plain
 * strings.
 */
#include "engine/sys/device.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "tests/engine/sys/temp_folder.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

// GoogleTest constructs a new fixture object for each test, so every test works with its own root
// member.
class DeviceTest : public ::testing::Test {
protected:
    // Writes to the same path that filesIn passes as settingsFile; the two must change together,
    // or the tests would see only default names and versions.
    Files filesWithSettings(const std::string& settings) {
        root.write("res/settings.json", settings);
        return filesIn("docs");
    }
    // Only the documents folder varies, so two Files from one test share their settings but not
    // their stored identifier.
    Files filesIn(const std::string& documents) {
        return Files(FolderPaths{.resource = root / "res",
                                 .documents = root / documents,
                                 .temporary = root / "tmp",
                                 .cache = root / "cache",
                                 .settingsFile = root / "res" / "settings.json"});
    }

    TempFolder root;
};

TEST_F(DeviceTest, TheCommandLineDecidesEveryFact) {
    // Platform, market, screen, safe area and run mode all differ from the LaunchOptions defaults,
    // so an ignored option shows up as a wrong fact.
    auto parsed = parseLaunchOptions(std::vector<std::string_view>{
        "--platform", "ios", "--platform-version", "10.3", "--model", "iPad7,5", "--device-id", "ABC-123",
        "--arch", "arm64", "--build", "2018.3326", "--locale", "de_AT", "--market", "apple", "--device",
        "--safe-area", "1,2,3,4", "--screen", "2048x1536"});
    ASSERT_TRUE(parsed) << parsed.error();
    Files files = filesWithSettings(R"({"appName": "Dino Colours", "appVersion": "2.1.0"})");
    DeviceInfo device = readDeviceInfo(parsed.value(), files);

    EXPECT_EQ(device.platform, Platform::IOS);
    EXPECT_EQ(device.platformName, "iOS");
    EXPECT_EQ(device.platformVersion, "10.3");
    EXPECT_EQ(device.model, "iPad7,5");
    EXPECT_EQ(device.deviceId, "ABC-123");
    EXPECT_EQ(device.architecture, "arm64");
    EXPECT_EQ(device.build, "2018.3326");
    EXPECT_EQ(device.locale, "de_AT");
    // No option sets the language: it follows from the locale, de_AT giving de.
    EXPECT_EQ(device.language, "de");
    EXPECT_EQ(device.market, Market::Apple);
    EXPECT_FALSE(device.isSimulator());
    EXPECT_EQ(device.safeArea, (SafeArea{1, 2, 3, 4}));
    EXPECT_EQ(device.screen, (PixelSize{2048, 1536}));
    EXPECT_EQ(device.appName, "Dino Colours");
    EXPECT_EQ(device.appVersion, "2.1.0");
    // A given identifier is not written down.
    EXPECT_FALSE(std::filesystem::exists(root / "docs" / ".device-id"));
}

TEST_F(DeviceTest, TheDesktopDefaultsComeFromTheHost) {
    Files files = filesWithSettings("{}");
    DeviceInfo device = readDeviceInfo(LaunchOptions{}, files);
    // The expected values come from uname at run time, which keeps the test independent of the
    // system it runs on.
    utsname host{};
    ASSERT_EQ(::uname(&host), 0);
    EXPECT_EQ(device.platformName, host.sysname);
    EXPECT_EQ(device.platformVersion, host.release);
    EXPECT_EQ(device.architecture, host.machine);
    EXPECT_EQ(device.model, "Desktop");
    EXPECT_EQ(device.build, "");
    EXPECT_TRUE(device.isSimulator());
    EXPECT_EQ(device.market, Market::Google);
    // No locale was given, so only its form and its agreement with the language are checked, not a
    // fixed value.
    EXPECT_TRUE(isLocaleIdentifier(device.locale)) << device.locale;
    EXPECT_EQ(device.language, languageOf(device.locale));
}

TEST_F(DeviceTest, PhonePlatformsGetTheirNamesAndModels) {
    Files files = filesWithSettings("{}");
    LaunchOptions options;
    options.platform = Platform::Android;
    DeviceInfo android = readDeviceInfo(options, files);
    EXPECT_EQ(android.platformName, "Android");
    EXPECT_EQ(android.model, "Android");
    EXPECT_EQ(android.platformVersion, "");  // unknown unless given; not the host's kernel
    options.platform = Platform::IOS;
    DeviceInfo ios = readDeviceInfo(options, files);
    EXPECT_EQ(ios.platformName, "iOS");
    // Only the prefix is fixed, so an iPhone or an iPad model would pass.
    EXPECT_TRUE(ios.model.starts_with("iP"));
}

TEST_F(DeviceTest, TheDeviceIdentifierStaysWithTheDocumentsFolder) {
    Files files = filesWithSettings("{}");
    // No --device-id is given, so the identifier is a generated one: 16 lower-case hex digits. A
    // second call on the same folder must return it again, while another documents folder gets a
    // different one.
    std::string first = readDeviceInfo(LaunchOptions{}, files).deviceId;
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_EQ(readDeviceInfo(LaunchOptions{}, files).deviceId, first);
    EXPECT_NE(readDeviceInfo(LaunchOptions{}, filesIn("other-docs")).deviceId, first);
}

TEST_F(DeviceTest, AMalformedStoredIdentifierIsReplaced) {
    // Slashes, spaces and letters beyond f make this text unusable as an identifier.
    root.write("docs/.device-id", "../../not an id\n");
    Files files = filesWithSettings("{}");
    std::string id = readDeviceInfo(LaunchOptions{}, files).deviceId;
    EXPECT_EQ(id.size(), 16u);
    // The replacement is stored with a newline after it, so the file holds 17 characters for a
    // 16-character identifier.
    EXPECT_EQ(root.contentOf("docs/.device-id"), id + "\n");
}

struct SettingsCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and free of spaces
    // and punctuation.
    std::string name;
    std::optional<std::string> file;  ///< absent: no settings file
    std::string appName;
    std::string appVersion;
};

// DeviceTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsFile : public DeviceTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFile, GivesTheAppsNameAndVersionOrTheDefaults) {
    // An absent value leaves the file out, whereas an empty string writes a file of zero bytes.
    if (GetParam().file) root.write("res/settings.json", *GetParam().file);
    Files files = filesIn("docs");
    DeviceInfo device = readDeviceInfo(LaunchOptions{}, files);
    EXPECT_EQ(device.appName, GetParam().appName);
    EXPECT_EQ(device.appVersion, GetParam().appVersion);
}

// A missing or unusable field falls back alone: onlyVersion keeps 3.0 beside the default name. A
// document that cannot be parsed loses everything, so truncated drops the readable "Dinos" too.
// The same holds for 1e999, which is beyond the range of a double, and for 300 nested arrays.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    ::testing::Values(
        SettingsCase{"complete", R"({"appName": "Dinos", "appVersion": "1.2.3", "packageName": "x"})", "Dinos",
                     "1.2.3"},
        SettingsCase{"onlyVersion", R"({"appVersion": "3.0"})", "Colouring Book", "3.0"},
        SettingsCase{"missing", std::nullopt, "Colouring Book", "1.0.0"},
        SettingsCase{"empty", "", "Colouring Book", "1.0.0"},
        SettingsCase{"truncated", R"({"appName": "Dinos", "appVer)", "Colouring Book", "1.0.0"},
        SettingsCase{"notAnObject", R"(["appName", "Dinos"])", "Colouring Book", "1.0.0"},
        SettingsCase{"wrongTypes", R"({"appName": 7, "appVersion": ""})", "Colouring Book", "1.0.0"},
        SettingsCase{"numberOverflow", R"({"appName": "Dinos", "sizeSetting": 1e999})", "Colouring Book", "1.0.0"},
        SettingsCase{"nestedTooDeep", R"({"appName": "Dinos", "x": )" + std::string(300, '[') + std::string(300, ']') + "}",
                     "Colouring Book", "1.0.0"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(DeviceTest, ABrokenSettingsFileIsNotQuotedInTheLog) {
    // The token's string is never closed, so parsing fails right at the secret, where an error
    // message quoting its surroundings would reveal it.
    root.write("res/settings.json", R"({"appName": "Dinos", "kidozSecurityToken": "TOPSECRET0123456789)");
    Files files = filesIn("docs");
    ::testing::internal::CaptureStdout();
    DeviceInfo device = readDeviceInfo(LaunchOptions{}, files);
    // Capture ends before the expectations, so their failure messages reach the real output.
    std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(device.appName, "Colouring Book");
    EXPECT_NE(logged.find("settings"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("TOPSECRET"), std::string::npos) << logged;
}

// The language ends at the first "_" or "-", so zh_Hant_TW gives zh; a locale without a separator
// is returned whole.
TEST(DeviceLanguage, IsTheLowerCaseLanguagePart) {
    EXPECT_EQ(languageOf("de_AT"), "de");
    EXPECT_EQ(languageOf("EN-gb"), "en");
    EXPECT_EQ(languageOf("zh_Hant_TW"), "zh");
    EXPECT_EQ(languageOf("fr"), "fr");
}

}  // namespace
}  // namespace engine
