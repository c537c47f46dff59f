/*
 * Checks how the consent record travels between memory and gdpr.json, and which locales and levels
 * count as consent. Tests write or read the file directly and look at a manager made over the same
 * folder, so a second make() stands for a relaunch. The file is parsed again for the checks, which
 * therefore depend on its content and not on its layout.
 */
#include "app/ads/gdpr_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/sys/files.h"
#include "tests/test_names.h"

namespace app {
namespace {

class GdprTest : public ::testing::Test {
protected:
    static std::filesystem::path freshFolder() {
        static std::atomic<int> counter{0};
        auto d = std::filesystem::temp_directory_path() /
                 ("gdpr_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(d);
        return d;
    }
    ~GdprTest() override { std::filesystem::remove_all(dir); }

    // The manager works on the fixture's state and files. Its text lookup reads language at the
    // moment of the call, so changing that member acts as a language switch even for managers
    // already made.
    GDPRManager make(const std::string& locale = "de_DE") {
        return GDPRManager(state, files, clock, logger, locale, [this](TextId id) { return language + std::to_string(number(id)); });
    }
    std::filesystem::path file() const { return dir / "gdpr.json"; }
    void write(const std::string& content) { std::ofstream(file()) << content; }
    // A missing file reads as an empty string, so a test expecting content fails on the comparison
    // or the parse.
    std::string read() const {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir = freshFolder();
    engine::Files files{engine::FolderPaths{.resource = dir, .documents = dir, .temporary = dir, .cache = dir}};
    engine::Clock clock{engine::ClockMode::Virtual, 1766000000};
    Logger logger;
    GlobalState state;
    std::string language = "en:";
};

TEST_F(GdprTest, FirstLaunchWritesUndecidedLevelAndEmptyTextsWithoutDate) {
    auto gdpr = make();
    gdpr.init();
    auto doc = engine::parseJson(read()).value();
    // The whole document is compared, so an additional key would fail too. Without a decision the
    // date key is left out, not written as null or empty.
    EXPECT_EQ(doc, nlohmann::json({{"consentLevel", -1}, {"consentText", ""}, {"consentBtn0", ""}, {"consentBtn1", ""}}));
    EXPECT_FALSE(doc.contains("consentDate"));
    EXPECT_EQ(gdpr.consent().consentLevel, -1);
}

TEST_F(GdprTest, SetConsentRecordsTextsOfTheLanguageInForceAndSurvivesARestart) {
    auto gdpr = make();
    gdpr.init();
    gdpr.set_consent(1);
    language = "de:";  // a later language change leaves the record alone
    // The new manager would produce "de:" texts if it looked them up again; the "en:" ones below
    // can only come from the stored record.
    auto relaunched = make();
    relaunched.init();
    const ConsentState& consent = relaunched.consent();
    EXPECT_EQ(consent.consentLevel, 1);
    EXPECT_EQ(consent.consentText, "en:51");
    EXPECT_EQ(consent.consentBtn0, "en:52");
    EXPECT_EQ(consent.consentBtn1, "en:53");
    ASSERT_TRUE(consent.consentDate.has_value());
    EXPECT_FALSE(consent.consentDate->empty());
}

TEST_F(GdprTest, MissingKeysTakeTheirDefaultsOnly) {
    // Two keys are present and keep their values; the two absent texts become empty and the date
    // stays unset. A partial file is thus valid, unlike the broken ones further down.
    write(R"({"consentLevel": 2, "consentBtn0": "Yes"})");
    auto gdpr = make();
    gdpr.init();
    EXPECT_EQ(gdpr.consent().consentLevel, 2);
    EXPECT_EQ(gdpr.consent().consentBtn0, "Yes");
    EXPECT_EQ(gdpr.consent().consentText, "");
    EXPECT_FALSE(gdpr.consent().consentDate.has_value());
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BrokenCase {
    const char* name;
    const char* content;
};

class GdprBrokenFile : public GdprTest, public ::testing::WithParamInterface<BrokenCase> {};

// One bad value rejects the record, but init() must not write over the file: its content stays
// exactly as found until set_consent() replaces it with a valid document.
TEST_P(GdprBrokenFile, KeepsDefaultsInMemoryAndLeavesTheFileUntilTheNextDecision) {
    write(GetParam().content);
    auto gdpr = make();
    gdpr.init();
    EXPECT_EQ(gdpr.consent().consentLevel, -1);
    EXPECT_FALSE(gdpr.have_consent());
    EXPECT_EQ(read(), GetParam().content);
    gdpr.set_consent(2);
    EXPECT_EQ(engine::parseJson(read()).value().at("consentLevel"), 2);
}

// The cases run from text that does not parse, through a wrong top-level type, to single values of
// the wrong type or range: 1.5 is a number but not a whole one, and 7 is whole but no known level.
INSTANTIATE_TEST_SUITE_P(Files, GdprBrokenFile,
                         ::testing::Values(BrokenCase{"NotJson", "{consentLevel: 1"},
                                           BrokenCase{"Array", "[1, 2]"},
                                           BrokenCase{"LevelAsText", R"({"consentLevel": "1"})"},
                                           BrokenCase{"LevelFraction", R"({"consentLevel": 1.5})"},
                                           BrokenCase{"LevelOutOfRange", R"({"consentLevel": 7})"},
                                           BrokenCase{"TextsOfWrongType", R"({"consentText": 3, "consentDate": []})"}),
                         [](const auto& c) { return std::string(c.param.name); });

struct RegionCase {
    const char* locale;
    bool inside;
};

class ConsentRegion : public ::testing::TestWithParam<RegionCase> {};

// The match ignores case, as de_at shows, and looks at the region, not the language: de_LI is
// inside while de_CH is not. No region counts as outside, and de_DEU must not pass by its first
// two letters.
TEST_P(ConsentRegion, ByTheRegionPartOfTheLocale) {
    EXPECT_EQ(isConsentRegion(GetParam().locale), GetParam().inside) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(Locales, ConsentRegion,
                         ::testing::Values(RegionCase{"el_GR", true}, RegionCase{"en_GB", true},
                                           RegionCase{"de_at", true}, RegionCase{"nb_NO", true},
                                           RegionCase{"de_LI", true}, RegionCase{"de_CH", false},
                                           RegionCase{"is_IS", false}, RegionCase{"en", false},
                                           RegionCase{"en_US", false}, RegionCase{"", false},
                                           RegionCase{"de_DEU", false}, RegionCase{"zh_Hans_CN", false}),
                         [](const auto& c) {
                             // One locale is empty, and googletest refuses an empty name, so the
                             // raw text cannot be used.
                             return test_names::readable(c.param.locale);
                         });

// Only undecided and online gives false. Level 0 also counts, so the question answered is whether
// a decision exists, not which one; offline mode makes even -1 pass.
TEST_F(GdprTest, HaveConsentByLevelAndOfflineMode) {
    struct Case {
        int level;
        bool offline;
        bool expected;
    };
    auto gdpr = make();
    for (Case c : {Case{-1, false, false}, Case{-1, true, true}, Case{0, false, true}, Case{1, false, true},
                   Case{2, false, true}, Case{0, true, true}, Case{2, true, true}}) {
        gdpr.set_consent(c.level);
        // Set after the decision, on one manager for all the cases, so have_consent() has to look
        // at the mode on each call.
        state.offlineMode = c.offline;
        EXPECT_EQ(gdpr.have_consent(), c.expected) << "level " << c.level << " offline " << c.offline;
    }
}

}  // namespace
}  // namespace app
