// The rules every promo placement applies: market filter, installed apps, store
// links, the link guard, and the file and image checks.

#include "app/promo/promo_utils.h"

#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/platform/native_desktop.h"
#include "tests/app/promo/promo_fixture.h"

namespace app::test {
namespace {

using nlohmann::json;

// The running app's own package name in these tests. Records that carry the same name exercise the
// own-app rule, and it also comes back as the campaign in the expected referrer links.
const char* kOwn = "com.example.dinocolouring";

// One row of the filter table. The record stays JSON text and is parsed in the test body, so a row
// can hold any JSON value, even an array where an object belongs.
struct FilterCase {
    const char* name;
    const char* record;
    engine::Market market;
    bool shown;
};

class MarketFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MarketFilterTest, DecidesPerMarket) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(passesMarketFilter(json::parse(c.record), c.market, kOwn), c.shown);
}

// The legacy rows carry no store flags such as google or amazon, and there a zero appleid does not
// hide the record from Apple. Once the flags are present, Apple needs both: apple 1 with appleid 0
// is hidden, with appleid 123 it is shown. A flag must be a number, so "1" as text hides the
// record. Samsung shows even the own app and a google 0, but a value that is no object is refused
// there too.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarketFilterTest,
    ::testing::Values(
        FilterCase{"legacyOwnHiddenInGoogle", R"({"package": "com.example.dinocolouring"})", engine::Market::Google, false},
        FilterCase{"legacyOwnShownInSamsung", R"({"package": "com.example.dinocolouring"})", engine::Market::Samsung, true},
        FilterCase{"legacyAppleIdZeroShownInApple", R"({"package": "p", "appleid": 0})", engine::Market::Apple, true},
        FilterCase{"googleAvailable", R"({"package": "p", "google": 1, "amazon": 0})", engine::Market::Google, true},
        FilterCase{"googleZero", R"({"package": "p", "google": 0, "amazon": 1})", engine::Market::Google, false},
        FilterCase{"amazonZero", R"({"package": "p", "google": 1, "amazon": 0})", engine::Market::Amazon, false},
        FilterCase{"ownHiddenInAmazon", R"({"package": "com.example.dinocolouring", "google": 1, "amazon": 1})",
                   engine::Market::Amazon, false},
        FilterCase{"appleNeedsStoreId", R"({"package": "p", "google": 1, "apple": 1, "appleid": 0})", engine::Market::Apple, false},
        FilterCase{"appleWithStoreId", R"({"package": "p", "google": 1, "apple": 1, "appleid": 123})", engine::Market::Apple, true},
        FilterCase{"samsungShowsEverything", R"({"package": "com.example.dinocolouring", "google": 0})", engine::Market::Samsung,
                   true},
        FilterCase{"textAvailabilityCountsAsZero", R"({"package": "p", "google": "1"})", engine::Market::Google, false},
        FilterCase{"notAnObject", R"([1, 2])", engine::Market::Samsung, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The third argument marks the simulator: the same farm record that counts as installed on a
// Google device does not count once it is true. On Apple the answer is false although the package
// is in the installed list.
TEST(InstalledAppsTest, AskedOnlyInGoogleAndAmazonOnADevice) {
    std::vector<std::string> lines;
    // The text arrives as a view, so the sink copies it into a string that can still be read after
    // the log call. The level is set before the first query because the line checked at the end is
    // the first one captured. Its two spaces after "name" belong to the expected text.
    Logger logger([&](std::string_view text) { lines.emplace_back(text); });
    logger.setLogLevel(LEVELS::DUMP);
    engine::InstalledApps installed({"com.example.farm"});
    json farm = {{"package", "com.example.farm"}};
    EXPECT_TRUE(isInstalled(farm, engine::Market::Google, false, installed, logger));
    EXPECT_TRUE(isInstalled(farm, engine::Market::Amazon, false, installed, logger));
    EXPECT_FALSE(isInstalled(farm, engine::Market::Apple, false, installed, logger));
    EXPECT_FALSE(isInstalled(farm, engine::Market::Google, true, installed, logger)) << "never in the simulator";
    EXPECT_FALSE(isInstalled({{"package", "com.example.other"}}, engine::Market::Google, false, installed, logger));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("App with package name  com.example.farm installed, not showing"), std::string::npos);
}

struct LinkCase {
    const char* name;
    Placement placement;
    engine::Market market;
    const char* record;
    const char* link;  ///< nullptr: no link
};

// PromoFixture supplies info. GoogleTest builds a new fixture object for each case, so a
// configuration set in one case does not reach the next.
class StoreLinkTest : public ::testing::TestWithParam<LinkCase>, public PromoFixture {};

TEST_P(StoreLinkTest, FormsTheLinkOfThePlacement) {
    const LinkCase& c = GetParam();
    // The configuration names prefixes for Google, Apple and Amazon but none for Samsung. A
    // Samsung link in the table therefore has to come from one of these or from the record's
    // override.
    info->setConfig(json::parse(R"({"moregames": {"googleprefix": "market://details?id=",
        "appleprefix": "https://apps.apple.test/app/id", "applesuffix": "?mt=8", "amazonprefix": "amzn://apps/android?p="}})"));
    std::optional<std::string> link = storeLink(json::parse(c.record), c.placement, *info, c.market, kOwn);
    if (c.link) {
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(*link, c.link);
    } else {
        // The streamed *link is evaluated only when the expectation fails, and that is just when
        // the optional holds a value to print.
        EXPECT_FALSE(link.has_value()) << *link;
    }
}

const char* kFarm = R"({"package": "com.example.farm", "appleid": 42, "apple": 1})";
const char* kOverride = R"({"package": "com.example.farm", "appleid": 42, "apple": 1, "override": "https://x.test/farm"})";
const char* kNoApple = R"({"package": "com.example.farm", "appleid": 0, "apple": 1})";

// A Google link is prefix, package and, except for the menu button, a referrer whose inner = and &
// are escaped as %3D and %26, so they stay inside that one parameter. Apple puts the numeric id
// between prefix and suffix: 42 gives id42?mt=8. Long expected links are split in mid-word, and
// the compiler joins the adjacent literals. Ids or packages of the wrong JSON type, and an id like
// 1e300 that fits no integer, give no link.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLinkTest,
    ::testing::Values(
        LinkCase{"moreGamesGoogle", Placement::MoreGames, engine::Market::Google, kFarm,
                 "market://details?id=com.example.farm&referrer=utm_source%3DLunnick%26utm_medium%3DMoreGames%26utm_"
                 "campaign%3Dcom.example.dinocolouring"},
        LinkCase{"interstitialGoogle", Placement::MoreGamesInterstitial, engine::Market::Google, kFarm,
                 "market://details?id=com.example.farm&referrer=utm_source%3DLunnickInterstitial%26utm_medium%"
                 "3DMoreGamesInterstitial%26utm_campaign%3Dcom.example.dinocolouring"},
        LinkCase{"tileGoogle", Placement::InlineTile, engine::Market::Google, kFarm,
                 "market://details?id=com.example.farm&referrer=utm_source%3DLunnickInline%26utm_campaign%3Dcom."
                 "example.dinocolouring"},
        LinkCase{"menuGoogle", Placement::MenuButton, engine::Market::Google, kFarm, "market://details?id=com.example.farm"},
        LinkCase{"moreGamesApple", Placement::MoreGames, engine::Market::Apple, kFarm, "https://apps.apple.test/app/id42?mt=8"},
        LinkCase{"moreGamesAmazon", Placement::MoreGames, engine::Market::Amazon, kFarm, "amzn://apps/android?p=com.example.farm"},
        LinkCase{"moreGamesSamsungGoesToGoogle", Placement::MoreGames, engine::Market::Samsung, kFarm,
                 "market://details?id=com.example.farm"},
        LinkCase{"tileSamsungHasNone", Placement::InlineTile, engine::Market::Samsung, kFarm, nullptr},
        LinkCase{"overrideEverywhereOnMoreGames", Placement::MoreGames, engine::Market::Apple, kOverride, "https://x.test/farm"},
        LinkCase{"overrideOnMenu", Placement::MenuButton, engine::Market::Samsung, kOverride, "https://x.test/farm"},
        LinkCase{"overrideOnTileOutsideTheStores", Placement::InlineTile, engine::Market::Samsung, kOverride, "https://x.test/farm"},
        LinkCase{"tileAppleWithoutStoreIdHasNoLink", Placement::InlineTile, engine::Market::Apple, kNoApple, nullptr},
        LinkCase{"tileAppleWithoutStoreIdEmptyOverride", Placement::InlineTile, engine::Market::Apple,
                 R"({"package": "p", "appleid": 0, "override": ""})", ""},
        LinkCase{"appleIdAsTextGivesNoLink", Placement::MoreGames, engine::Market::Apple, R"({"package": "p", "appleid": "42"})",
                 nullptr},
        LinkCase{"hugeAppleIdGivesNoLink", Placement::MoreGames, engine::Market::Apple, R"({"package": "p", "appleid": 1e300})",
                 nullptr},
        LinkCase{"packageAsNumberGivesNoLink", Placement::MoreGames, engine::Market::Google, R"({"package": 5})", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });


// A prefix of the wrong type, here the number 7, is treated like a missing one. The Apple prefix
// is absent altogether, and only the start of its fallback is checked: rfind with position 0 can
// match nowhere but at the beginning.
TEST(StoreLinkDefaultsTest, PrefixesFallBackWhenTheDocumentHasNone) {
    PromoFixture f;
    f.info->setConfig(json::parse(R"({"moregames": {"googleprefix": 7}})"));
    json farm = json::parse(kFarm);
    EXPECT_EQ(storeLink(farm, Placement::MenuButton, *f.info, engine::Market::Google, kOwn), "market://details?id=com.example.farm");
    EXPECT_EQ(storeLink(farm, Placement::MenuButton, *f.info, engine::Market::Apple, kOwn)->rfind("https://", 0), 0u);
}

struct SchemeCase {
    const char* url;
    bool opened;
};

class PromoLinkTest : public ::testing::TestWithParam<SchemeCase> {};

// One expectation drives three checks that must agree: the scheme test, what reaches the platform,
// and the log. A refused link leaves a log line, while an opened one leaves none.
TEST_P(PromoLinkTest, OnlyStoreAndWebSchemesLeaveTheApp) {
    std::vector<std::string> lines;
    Logger logger([&](std::string_view text) { lines.emplace_back(text); });
    engine::UnhandledErrors errors;
    engine::DesktopNativeServices native(engine::RunMode::Headless, errors);
    EXPECT_EQ(isPromoLinkScheme(GetParam().url), GetParam().opened);
    openPromoLink(GetParam().url, native, logger);
    bool opened = false;
    // Entries with another outcome do not count as opened, so the length of the list alone would
    // not answer the question.
    for (const auto& r : native.recorded()) opened |= r.outcome == engine::NativeOutcome::Recorded;
    EXPECT_EQ(opened, GetParam().opened) << "store and web links reach the platform and open";
    EXPECT_EQ(lines.empty(), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, PromoLinkTest,
    ::testing::Values(SchemeCase{"http://x.test/a", true}, SchemeCase{"HTTPS://x.test/a", true},
                      SchemeCase{"market://details?id=p", true}, SchemeCase{"itms-apps://itunes.test/app/id1", true},
                      SchemeCase{"amzn://apps/android?p=p", true}, SchemeCase{"file:///etc/passwd", false},
                      SchemeCase{"javascript:alert(1)", false}, SchemeCase{"intent://x#Intent;end", false},
                      SchemeCase{"tel:123", false}, SchemeCase{"//x.test/a", false}, SchemeCase{"market", false}),
    [](const auto& param) {
        // GoogleTest allows only letters, digits and underscores in these names, so other
        // characters become underscores: tel:123 at index 8 turns into tel_123_8. The index keeps
        // two links apart that differ only in punctuation. The cast is needed because isalnum is
        // undefined for negative char values.
        std::string name;
        for (char c : std::string(param.param.url)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::to_string(param.index);
    });

TEST(ImageNameTest, OnlyBareNamesAreUsable) {
    // The expected answer is computed for each name. Two dots in a row rule a name out even
    // between letters, so a..b.png_no is expected to be refused while icon.png and x pass.
    for (const char* good : {"icon.png", "a..b.png_no", "x"}) {
        EXPECT_EQ(isBareImageName(good), std::string(good).find("..") == std::string::npos) << good;
    }
    for (const char* bad : {"", ".", "..", "../x.png", "a/b.png", "a\\b.png", "/etc/passwd", "x/../y"}) {
        EXPECT_FALSE(isBareImageName(bad)) << bad;
    }
}

TEST(PromoFilesTest, ImagesMustDecodeAndNamesMustBeGiven) {
    PromoFixture f;
    f.write(engine::Folder::Resource, "Promo/Bundle/Images/good.png", tinyPng());
    // An HTML error page stored under an image name. It passes the plain file check but not the
    // image check, which shows that the latter looks at the content and not at the extension.
    f.write(engine::Folder::Resource, "Promo/Bundle/Images/page.png", "<html><body>Not found</body></html>");
    EXPECT_TRUE(androidImageFileExists(f.files, "Promo/Bundle/Images/good.png"));
    EXPECT_FALSE(androidImageFileExists(f.files, "Promo/Bundle/Images/page.png"));
    EXPECT_FALSE(androidImageFileExists(f.files, "Promo/Bundle/Images/none.png"));
    EXPECT_TRUE(fileExists(f.files, "Promo/Bundle/Images/page.png"));
    EXPECT_FALSE(fileExists(f.files, "Promo/Bundle/Images", engine::Folder::Resource)) << "a folder is no file";
    EXPECT_FALSE(fileExists(f.files, "../outside.png", engine::Folder::Cache));
    EXPECT_THROW(fileExists(f.files, ""), engine::ProgrammingError);
    EXPECT_THROW(androidImageFileExists(f.files, ""), engine::ProgrammingError);
}

}  // namespace
}  // namespace app::test
