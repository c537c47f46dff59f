// The app's display name and version from settings.json: what the window title and
// the crash reports show.

#include "app/shell/settings.h"

#include "app/promo/promo_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/engine/sys/temp_folder.h"

namespace app {
namespace {

// Checks what readSettings makes of a settings.json: the app's name and version, and the two byte
// caps on promo downloads. Each test writes its file into a fresh temporary folder, reads it back
// and compares the result with the given values or the defaults. The cap test also passes the
// settings through PromoConfig::fromSettings, so it covers both steps. Warnings arrive through a
// callback, which the name test ignores and the others collect.
struct NameCase {
    std::string name;
    std::optional<std::string> file;  ///< absent: no settings file
    std::string appName;
    std::string appVersion;
};

class SettingsNames : public ::testing::TestWithParam<NameCase> {
protected:
    engine::testing::TempFolder root;
};

TEST_P(SettingsNames, GiveTheAppsNameAndVersionOrTheDefaults) {
    // With nullopt nothing is written, so the path does not exist; "" creates a file of zero
    // bytes. The two are separate cases.
    if (GetParam().file) root.write("settings.json", *GetParam().file);
    Settings settings = readSettings(root / "settings.json", [](const std::string&) {});
    EXPECT_EQ(settings.appName, GetParam().appName);
    EXPECT_EQ(settings.appVersion, GetParam().appVersion);
}

// In a file that parses, each key falls back on its own: onlyVersion keeps 3.0 beside the default
// name. A file that does not parse is dropped whole, so truncated loses even the complete "Dinos"
// before the cut. An empty version string counts as unusable, like the number given as a name.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsNames,
    ::testing::Values(
        NameCase{"complete", R"({"appName": "Dinos", "appVersion": "1.2.3", "packageName": "x"})", "Dinos", "1.2.3"},
        NameCase{"onlyVersion", R"({"appVersion": "3.0"})", "Colouring Book", "3.0"},
        NameCase{"missing", std::nullopt, "Colouring Book", "1.0.0"},
        NameCase{"empty", "", "Colouring Book", "1.0.0"},
        NameCase{"truncated", R"({"appName": "Dinos", "appVer)", "Colouring Book", "1.0.0"},
        NameCase{"notAnObject", R"(["appName", "Dinos"])", "Colouring Book", "1.0.0"},
        NameCase{"wrongTypes", R"({"appName": 7, "appVersion": ""})", "Colouring Book", "1.0.0"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(SettingsLog, ABrokenFileIsNotQuotedInTheWarnings) {
    engine::testing::TempFolder root;
    // The token's string is not closed, so parsing fails inside it, where an error message quoting
    // the last text read would carry the value.
    root.write("settings.json", R"({"appName": "Dinos", "kidozSecurityToken": "TOPSECRET0123456789)");
    std::vector<std::string> warnings;
    Settings settings = readSettings(root / "settings.json", [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(settings.appName, "Colouring Book");
    // Without any warning the loop below would pass having checked nothing.
    ASSERT_FALSE(warnings.empty());
    for (const std::string& warning : warnings) EXPECT_EQ(warning.find("TOPSECRET"), std::string::npos) << warning;
}

struct CapCase {
    std::string name;
    std::string keys;  ///< members of the settings object, JSON text
    std::uint64_t document;
    std::uint64_t image;
    bool warned;
};

class DownloadCaps : public ::testing::TestWithParam<CapCase> {};

// The promo downloads stop at these byte counts; a slip in the file must never lift them.
TEST_P(DownloadCaps, ComeFromTheSettingsOrStayAtTheirDefaults) {
    const CapCase& c = GetParam();
    engine::testing::TempFolder root;
    root.write("settings.json", "{" + c.keys + "}");
    std::vector<std::string> warnings;
    Settings settings = readSettings(root / "settings.json", [&](const std::string& w) {
        // Warnings about other keys are left out, so they cannot decide the outcome of c.warned.
        if (w.find("MaxBytes") != std::string::npos) warnings.push_back(w);
    });
    PromoConfig promo = PromoConfig::fromSettings(settings);
    EXPECT_EQ(promo.documentMaxBytes, c.document);
    EXPECT_EQ(promo.imageMaxBytes, c.image);
    EXPECT_EQ(!warnings.empty(), c.warned);
}

// The defaults are 8388608 and 2097152 bytes. The text row spells out the default's own digits, so
// only the warning shows that the string was refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadCaps,
    ::testing::Values(
        CapCase{"absent", R"("appName": "Dinos")", 8u << 20, 2u << 20, false},
        CapCase{"given", R"("promoConfigMaxBytes": 65536, "promoImageMaxBytes": 1000)", 65536, 1000, false},
        CapCase{"zero", R"("promoConfigMaxBytes": 0)", 8u << 20, 2u << 20, true},
        CapCase{"negative", R"("promoImageMaxBytes": -1)", 8u << 20, 2u << 20, true},
        CapCase{"fraction", R"("promoImageMaxBytes": 1.5)", 8u << 20, 2u << 20, true},
        CapCase{"text", R"("promoConfigMaxBytes": "8388608")", 8u << 20, 2u << 20, true},
        CapCase{"null", R"("promoConfigMaxBytes": null)", 8u << 20, 2u << 20, true}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace app
