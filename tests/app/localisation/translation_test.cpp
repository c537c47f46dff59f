#include "app/localisation/translation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/shell/logger.h"
#include "engine/core/errors.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

struct Captured {
    std::vector<std::string> lines;
    // The function holds the address of this object, so a copy would go on writing into the
    // original's lines.
    Logger logger{[this](std::string_view text) { lines.emplace_back(text); }};
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int count(std::string_view needle) const {
        int n = 0;
        for (const auto& line : lines) n += line.find(needle) != std::string::npos;
        return n;
    }
};

// --- language choice -------------------------------------------------------------------

struct LocaleCase {
    const char* identifier;
    const char* expected;
};

// One run for each pair of device identifier and expected language.
class LanguageChoice : public testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageChoice, PicksTheFirstMatchingSupportedLanguageOrEnglish) {
    Captured log;
    Translation translation(GetParam().identifier, log.logger);
    EXPECT_EQ(translation.currentLocaleShort(), GetParam().expected);
}

// Case does not matter and the region is normally ignored: de_AT gives de. Chinese is the
// exception, as only zh_TW and zh_CN have a match, while zh_HK and plain zh end in English. Empty
// and one-letter identifiers must do so too.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, LanguageChoice,
    testing::Values(LocaleCase{"de_AT", "de"}, LocaleCase{"pt_BR", "pt"}, LocaleCase{"EN_us", "en"},
                    LocaleCase{"zh_TW", "zh_tw"}, LocaleCase{"zh_CN", "zh_cn"}, LocaleCase{"zh_HK", "en"},
                    LocaleCase{"zh", "en"}, LocaleCase{"nb_NO", "en"}, LocaleCase{"no", "en"},
                    LocaleCase{"ko_KR", "ko"}, LocaleCase{"AR", "ar"}, LocaleCase{"ja", "ja"},
                    LocaleCase{"sv_FI", "sv"}, LocaleCase{"", "en"}, LocaleCase{"e", "en"},
                    LocaleCase{"x", "en"}, LocaleCase{"Zh_Tw", "zh_tw"}),
    [](const testing::TestParamInfo<LocaleCase>& p) {
        // A test name must not be empty, so the empty identifier gets a word of its own.
        std::string name = p.param.identifier[0] ? p.param.identifier : "empty";
        for (char& c : name) {
            // The cast matters because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(Translation, LowerCasesTheDeviceIdentifier) {
    Captured log;
    Translation translation("DE_at", log.logger);
    // The region survives here, whereas the chosen language drops it.
    EXPECT_EQ(translation.deviceLocale(), "de_at");
}

// --- the app's own table -----------------------------------------------------------------

const std::vector<int> ALL_NUMBERS = {1,  2,  3,  4,  5,  23, 24, 25, 27, 28, 29,  30,  31,  32, 40, 41, 50, 51, 52,
                                      53, 54, 55, 70, 71, 72, 73, 75, 76, 77, 78, 79, 80,  81,  82, 110, 111, 120};

TEST(StringTable, EveryNumberHasANonEmptyTextInEverySupportedLanguage) {
    Captured log;
    Translation translation("en_US", log.logger);
    // The order counts as well as the content, so a new text number has to be entered in the list
    // at its place.
    EXPECT_EQ(translation.numbers(), ALL_NUMBERS);
    for (int number : ALL_NUMBERS) {
        for (std::string_view language : SUPPORTED_LANGUAGES) {
            EXPECT_FALSE(translation.getString(TextId{number}, language).empty()) << number << " " << language;
        }
    }
    // A missing language falls back to English and would pass the check for empty texts; only the
    // warning gives it away.
    EXPECT_EQ(log.count("Translation not found"), 0) << "a supported language lacks a text";
}

TEST(StringTable, TextsAreTranslatedNotCopiedFromEnglish) {
    // Captions that must differ from English in every language but the ones where
    // the word is genuinely the same; a copied English text is a forgotten translation.
    Captured log;
    Translation translation("en_US", log.logger);
    for (int number : {1, 2, 30, 51, 70, 81}) {
        const std::string english = translation.getString(TextId{number}, "en");
        for (std::string_view language : SUPPORTED_LANGUAGES) {
            if (language == "en") continue;
            EXPECT_NE(translation.getString(TextId{number}, language), english) << number << " " << language;
        }
    }
}

TEST(StringTable, EveryPackRowHasAllSupportedLanguages) {
    Captured log;
    Translation translation("en_US", log.logger);
    for (const auto& [pack, titles] : TranslationConfig::the().packs) {
        for (std::string_view language : SUPPORTED_LANGUAGES) {
            EXPECT_NE(translation.getStringFromPackage(pack, language), "???") << pack;
        }
    }
    EXPECT_EQ(log.count("Localization"), 0);
}

TEST(StringTable, DataPolicyAddressesAreWebAddresses) {
    Captured log;
    Translation translation("en_US", log.logger);
    for (std::string_view language : SUPPORTED_LANGUAGES) {
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(translation.getString(TextId::DataPolicyUrl, language).rfind("https://", 0), 0u) << language;
    }
}

// --- lookups over a small table ----------------------------------------------------------

TranslationConfig smallTable() {
    // Starts from a copy of the shipped table, so whatever is not replaced below stays real.
    TranslationConfig t = TranslationConfig::the();
    // Arabic is left out to force the fallback, and Norwegian is put in although it is not a
    // supported language.
    t.gate["title"] = {{"en", "Parents only"}, {"ko", "부모님 전용"}, {"no", "Bare for foreldre"}};
    // The second pack has no English title, so even the fallback finds nothing.
    t.packs = {{"dinos", {{"en", "Dinosaurs"}, {"de", "Dinosaurier"}}}, {"noEnglish", {{"de", "Nur Deutsch"}}}};
    return t;
}

TEST(Translation, MissingLanguageGivesEnglishAndWarnsOnEveryLookup) {
    Captured log;
    // No audio languages and no replacement addresses; only the table differs from the plain case.
    Translation translation("ar_EG", log.logger, std::nullopt, {}, smallTable());
    EXPECT_EQ(translation.getString(TextId::GateTitle), "Parents only");
    EXPECT_EQ(translation.getString(TextId::GateTitle), "Parents only");
    // Two lookups, two warnings: a repeated one is not held back.
    EXPECT_EQ(log.count("Warning: Translation not found at index: 30"), 2);
    EXPECT_EQ(translation.getString(TextId::GateTitle, "ko"), "부모님 전용");
    // Still 2, because the Korean text was found and added no line.
    EXPECT_EQ(log.count("Localization"), 2);
}

TEST(Translation, NorwegianTextsAreNeverChosen) {
    Captured log;
    Translation translation("nb_NO", log.logger, std::nullopt, {}, smallTable());
    EXPECT_EQ(translation.getString(TextId::GateTitle), "Parents only");
    // English was chosen at the start, so the lookup finds its text directly and has nothing to
    // warn about.
    EXPECT_EQ(log.count("Localization"), 0);
}

TEST(Translation, PackTitles) {
    Captured log;
    Translation translation("de_DE", log.logger, std::nullopt, {}, smallTable());
    EXPECT_EQ(translation.getStringFromPackage("dinos"), "Dinosaurier");
    EXPECT_EQ(translation.getStringFromPackage("unknown"), "???");
    EXPECT_EQ(log.count("Package name not found!"), 1);
    // A language named in the call wins over the device's German; French is missing, so English is
    // given with a warning.
    EXPECT_EQ(translation.getStringFromPackage("dinos", "fr"), "Dinosaurs");
    EXPECT_EQ(log.count("Warning: Translation not found for pack: dinos"), 1);
    // With neither French nor English to give, the pack's own name is returned.
    EXPECT_EQ(translation.getStringFromPackage("noEnglish", "fr"), "noEnglish");
}

TEST(Translation, NumbersOutsideTheIndexAreMisuse) {
    Captured log;
    Translation translation("en_US", log.logger);
    // 6 and 100 fall into gaps of the numbering and 0 and -1 lie below it; each must throw instead
    // of giving a substitute text.
    for (int number : {0, 6, 100, -1}) {
        EXPECT_THROW(translation.getString(TextId{number}), engine::ProgrammingError) << number;
    }
}

TEST(Translation, DeploymentDataPolicyAddressesReplaceTheTablesOnly) {
    Captured log;
    // Only French gets a replacement, so the German address must still come from the table.
    Translation translation("fr_FR", log.logger, std::nullopt, {{"fr", "https://maker.example/fr/privacy"}});
    EXPECT_EQ(translation.getString(TextId::DataPolicyUrl), "https://maker.example/fr/privacy");
    EXPECT_EQ(translation.getString(TextId::DataPolicyUrl, "de"), "https://www.example.com/privacy/de/");
}

TEST(Translation, DefaultAudioLocale) {
    Captured log;
    // The chosen language is used for audio when the list has it; the second case leaves French
    // out and gets English.
    Translation withFrench("fr_FR", log.logger, std::vector<std::string>{"en", "fr", "de"});
    EXPECT_EQ(withFrench.getDefaultAudioLocale(), "fr");
    Translation withoutFrench("fr_FR", log.logger, std::vector<std::string>{"en", "de"});
    EXPECT_EQ(withoutFrench.getDefaultAudioLocale(), "en");
    EXPECT_EQ(withoutFrench.supportedAudioLocales(), (std::vector<std::string>{"en", "de"}));
    Translation unconfigured("fr_FR", log.logger);
    EXPECT_TRUE(unconfigured.supportedAudioLocales().empty());
    // Having no list at all is misuse and throws, unlike a list that merely lacks the language.
    EXPECT_THROW(unconfigured.getDefaultAudioLocale(), engine::ProgrammingError);
}

// --- start-up ------------------------------------------------------------------------------

TEST(TranslationStartUp, TheAppChoosesTheDevicesLanguageAndPublishesIt) {
    test::HeadlessApp headless;
    headless.options.locale = "ja_JP";
    headless.start();
    // The choice is also copied into the app's shared state, which must agree with the translation
    // object.
    EXPECT_EQ(headless.app().state().currentLocaleShort, "ja");
    EXPECT_EQ(headless.app().translation().getString(TextId::GateTitle), "保護者の方へ");
    EXPECT_EQ(headless.app().translation().getString(TextId::DataPolicyUrl), "https://www.example.com/privacy/ja/");
}

TEST(TranslationStartUp, DataPolicyAddressesComeFromTheSettingsFile) {
    test::HeadlessApp headless;
    const auto settings = headless.dir() / "settings.json";
    {
        // The stream lives in a block of its own, so the file is closed and fully written before
        // the app reads it.
        std::ofstream out(settings);
        // The German value is a number where a text is expected; it must be passed over without
        // losing the Japanese entry beside it.
        out << R"({"dataPolicyUrls": {"ja": "https://maker.example/ja/privacy", "de": 7}})";
    }
    // The path has to be set before the start, since the addresses are in use straight after it.
    headless.options.settingsFile = settings;
    headless.options.locale = "ja_JP";
    ::testing::internal::CaptureStdout();
    headless.start();
    ::testing::internal::GetCapturedStdout();
    const Translation& translation = headless.app().translation();
    EXPECT_EQ(translation.getString(TextId::DataPolicyUrl), "https://maker.example/ja/privacy");
    EXPECT_EQ(translation.getString(TextId::DataPolicyUrl, "de"), "https://www.example.com/privacy/de/") << "a broken value keeps the table's";
}

}  // namespace
}  // namespace app
