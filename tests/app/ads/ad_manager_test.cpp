#include "app/ads/ad_manager.h"

#include <gtest/gtest.h>

#include "tests/app/ads/ads_fixture.h"
#include "tests/test_names.h"

namespace app {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

class AdManagerTest : public test::AdsFixture {};

TEST_F(AdManagerTest, WithoutARemoteConfigurationTheBuiltInOneApplies) {
    auto& ads = make();
    EXPECT_TRUE(logged("Did not find remote configuration"));
    EXPECT_TRUE(logged("Found GameConfig configuration"));
    EXPECT_EQ(ads.waterfall(AdType::Interstitial), Strings{"admob"});
    EXPECT_EQ(ads.waterfall(AdType::PanelView), Strings{"kidoz"});
    EXPECT_TRUE(ads.waterfall(AdType::RewardedVideo).empty());
    EXPECT_EQ(ads.getConfigForAdType(AdType::PanelView).at("expandAfter"), 180);
    EXPECT_EQ(ads.getPromotionConfig(AdPromotion::LevelScene).at("appId"), 82);
    // The section is kept under the type's name, rewardedVideo, even where a configuration spells
    // it "rewarded", as one of the waterfall cases does.
    EXPECT_TRUE(ads.getAdConfig().contains("rewardedVideo"));
    EXPECT_FALSE(ads.getAdConfig().contains("rewarded"));
    EXPECT_TRUE(logged("LevelScene ads enabled, target is Dino Puzzle (ID 82)"));
    EXPECT_TRUE(logged("Rewarded ads are disabled in config"));
}

TEST_F(AdManagerTest, NeitherSourceSwitchesAdsOff) {
    builtIn = nullptr;
    // An empty object counts as no remote configuration, just as a null built-in one counts as
    // none.
    auto& ads = make(json::object());
    EXPECT_TRUE(logged("Did not find any configuration, disabling ads"));
    EXPECT_EQ(ads.getAdConfig(), json({{"enabled", false}}));
    EXPECT_FALSE(ads.areAdsEnabled());
    EXPECT_TRUE(plugins.empty());
}

struct WaterfallCase {
    const char* name;
    json config;
    AdType adType;
    Strings expected;
    // Several faults end in the same empty waterfall, so the log line shows that the expected one
    // was the cause.
    const char* logLine;  ///< a line that must be in the log
};

class AdWaterfall : public test::AdsFixture, public ::testing::WithParamInterface<WaterfallCase> {};

TEST_P(AdWaterfall, IsBuiltFromTheConfiguration) {
    const WaterfallCase& c = GetParam();
    auto& ads = make(c.config);
    EXPECT_EQ(ads.waterfall(c.adType), c.expected);
    EXPECT_TRUE(logged(c.logLine)) << logText;
}

const json kOn = true;

// "network" may be one name or a list, and logged positions count from 1: "unknown", third in its
// list, is at position 3, and a lone "admob" is at position 1. Values of the wrong kind are not
// converted: the text "yes" does not enable ads, and the text "180" as expandAfter switches the
// panel off.
INSTANTIATE_TEST_SUITE_P(
    Configs, AdWaterfall,
    ::testing::Values(
        WaterfallCase{"UnsupportedNameSkipped",
                      {{"enabled", true}, {"interstitial", {{"enabled", true}, {"network", {"kidoz", "admob", "unknown"}}}}},
                      AdType::Interstitial, {"kidoz", "admob"},
                      "Unknown interstitial network found: unknown at table position 3"},
        WaterfallCase{"PanelOnlyFromKidoz",
                      {{"enabled", true}, {"panelView", {{"enabled", true}, {"network", "admob"}}}},
                      AdType::PanelView, {},
                      "Unknown panelView network found: admob at table position 1"},
        WaterfallCase{"RewardedStoredUnderItsTypeName",
                      {{"enabled", true}, {"rewarded", {{"enabled", true}, {"network", {"applovin", "house"}}}}},
                      AdType::RewardedVideo, {"applovin", "house"}, "Rewarded ads enabled, provider 2 is: house"},
        WaterfallCase{"DisabledEntry",
                      {{"enabled", true}, {"interstitial", {{"enabled", false}, {"network", "admob"}}}},
                      AdType::Interstitial, {}, "Interstitial ads are disabled in config"},
        WaterfallCase{"NetworkThatIsANumber",
                      {{"enabled", true}, {"interstitial", {{"enabled", true}, {"network", 7}}}},
                      AdType::Interstitial, {}, "adConfig: interstitial is not a well-formed entry"},
        WaterfallCase{"ExpandAfterAsText",
                      {{"enabled", true}, {"panelView", {{"enabled", true}, {"network", "kidoz"}, {"expandAfter", "180"}}}},
                      AdType::PanelView, {}, "panelView ads are disabled in config"},
        WaterfallCase{"EnabledAsText",
                      {{"enabled", "yes"}, {"interstitial", {{"enabled", true}, {"network", "admob"}}}},
                      AdType::Interstitial, {}, "Ads disabled in config"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(AdManagerTest, RegionUserWithoutDecisionStartsNothingUntilAgree) {
    auto& ads = make(nullptr, "de_DE");
    run();
    EXPECT_TRUE(logged("EU user with undefined consent (level -1), aborting init"));
    EXPECT_EQ(gdpr->consent().consentLevel, -1);
    EXPECT_TRUE(ads.areAdsEnabled());
    // areAdsEnabled() speaks for the configuration alone. With consent undecided it is true, while
    // the entry for a type is still empty and show() does nothing.
    EXPECT_TRUE(ads.getConfigForAdType(AdType::Interstitial).empty());
    ads.show(AdType::Interstitial);
    run();
    EXPECT_TRUE(plugins.empty());

    gdpr->set_consent(1);
    // Recording the decision does not start anything here; init has to be called again.
    ads.init(false);
    run();  // the start
    run();  // the first-choice load
    ASSERT_TRUE(plugins.contains("admob"));
    // Call 0 is the start and call 1 the load. Level 1 lets ads run but sends no consent; only
    // level 2 sends true.
    EXPECT_EQ(plugins["admob"]->calls().at(1).options.at("hasUserConsent"), false);
    ads.show(AdType::Interstitial);
    EXPECT_EQ(plugins["admob"]->count("show", "interstitial"), 1u);
}

class OutsideRegion : public test::AdsFixture, public ::testing::WithParamInterface<engine::Market> {};

// Outside the region, level 2 is recorded by make() itself, without the user being asked, even in
// markets where no network will start.
TEST_P(OutsideRegion, RecordsLevelTwoInEveryMarket) {
    state.Market = GetParam();
    auto& ads = make(nullptr, "en_US");
    EXPECT_EQ(gdpr->consent().consentLevel, 2);
    const bool thirdParty = state.Market == engine::Market::Google;
    // There is no run() before this, so the plug-in must already be created while make() runs.
    EXPECT_EQ(plugins.contains("admob"), thirdParty);
    // The promotion tile keeps its entry where no network starts.
    EXPECT_EQ(ads.getPromotionConfig(AdPromotion::LevelScene).value("appId", 0), 82);
    if (!thirdParty) {
        EXPECT_TRUE(logged("App configured for " + std::string(engine::name(state.Market)) + ", third-party ads disabled!!!"));
    }
}

INSTANTIATE_TEST_SUITE_P(Markets, OutsideRegion, ::testing::Values(engine::Market::Google, engine::Market::Amazon, engine::Market::Apple),
                         [](const auto& c) { return std::string(engine::name(c.param)); });

TEST_F(AdManagerTest, NoAdLocaleOnAnEarlyLaunchSwitchesAdsOffForGood) {
    struct Case {
        std::int64_t launches;
        bool switchedOff;
    };
    json config = builtIn;
    // "EN_us" has to match the locale "en_US", so letter case is ignored. The first entry matches
    // nothing, which shows that the whole list is searched.
    config["noAdLocales"] = {"xx_YY", "EN_us"};
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        // The switch outlives a manager because it sits in the shared state. Without this reset,
        // the third pass would find the one stored by the second and see ads off at launch count
        // 2.
        state.adsDisabledByLocale.reset();
        state.numberOfLaunches = c.launches;
        plugins.clear();
        make(config, "en_US");
        EXPECT_EQ(state.adsDisabledByLocale.value_or(false), c.switchedOff) << c.launches;
        EXPECT_EQ(plugins.empty(), c.switchedOff) << c.launches;
    }
    // A later launch without the list still finds the stored switch.
    state.adsDisabledByLocale = true;
    state.numberOfLaunches = 7;
    plugins.clear();
    make(builtIn, "en_US");
    EXPECT_TRUE(plugins.empty());
}

TEST_F(AdManagerTest, PanelOpensOutOnlyAfterExpandAfterSeconds) {
    auto& ads = make();
    // One run for the start and one for the panel's load, without which isLoaded below would be
    // false.
    run();
    run();
    ASSERT_TRUE(plugins.contains("kidoz"));
    StandInAdPlugin& kidoz = *plugins["kidoz"];
    ASSERT_TRUE(kidoz.isLoaded(AdType::PanelView));
    EXPECT_EQ(kidoz.calls().at(1).options, json({{"adPosition", "bottom"}, {"handlePosition", "right"}}));
    auto opened = [&] {
        std::size_t n = 0;
        // Opening out is a show whose options are exactly open = true; ordinary shows of the panel
        // are not counted.
        for (const auto& call : kidoz.calls()) n += call.op == "show" && call.options == json({{"open", true}});
        return n;
    };
    const std::int64_t start = *state.panelTimeStamp;
    // Brings the whole seconds since the time stamp to exactly 180. If 2 had already passed, the
    // clock moves on by 180000 - 2000 = 178000 ms.
    clock.advanceBy(180000 - (clock.epochWholeSeconds() - start) * 1000.0);
    EXPECT_TRUE(ads.showLevelScenePanel(true));
    EXPECT_EQ(opened(), 0u);  // exactly 180 s is not more than 180 s
    clock.advanceBy(1000);
    EXPECT_TRUE(ads.showLevelScenePanel(true));
    EXPECT_EQ(opened(), 1u);
    // Opening out moves the stamp to that moment, second 181, so the wait begins anew. Ten seconds
    // later the panel shows without opening.
    EXPECT_EQ(*state.panelTimeStamp, start + 181);
    clock.advanceBy(10000);
    EXPECT_TRUE(ads.showLevelScenePanel(true));
    EXPECT_EQ(opened(), 1u);
    // Three calls show the panel once each, and the one that opened it out added a second show: 3
    // + 1 = 4.
    EXPECT_EQ(kidoz.count("show", "panelView"), 4u);
    ads.showLevelScenePanel(false);
    EXPECT_EQ(kidoz.count("hide", "panelView"), 1u);
}

TEST_F(AdManagerTest, AFailedLoadFallsThroughToTheNextStartedNetwork) {
    // Behaviours have to be set before make(), which creates the plug-ins.
    behaviours["admob"].loadSucceeds = false;
    auto& ads = make({{"enabled", true}, {"interstitial", {{"enabled", true}, {"network", {"admob", "kidoz", "house"}}}}});
    run();  // both networks start; admob loads
    run();  // admob fails: kidoz loads
    run();
    EXPECT_TRUE(logged("Cache fail: admob, interstitial"));
    EXPECT_EQ(plugins["kidoz"]->count("load", "interstitial"), 1u);
    // Kidoz answered, so house, third in the list, is not reached.
    EXPECT_EQ(ads.getNetwork(AdType::Interstitial), "kidoz");
}

TEST_F(AdManagerTest, HouseKeepsAnInterstitialWaterfallFromRunningDry) {
    behaviours["admob"].loadSucceeds = false;
    auto& ads = make({{"enabled", true}, {"interstitial", {{"enabled", true}, {"network", {"admob", "house"}}}}});
    run();
    run();
    // House has no plug-in to load from, so it is ready as soon as admob's failure has come in.
    EXPECT_EQ(ads.getNetwork(AdType::Interstitial), "house");
    bool closed = false;
    ads.setCallback("house", [&](std::optional<bool>) { closed = true; });
    ads.show(AdType::Interstitial);
    // The callback belongs to closing, not to showing: it must run only once the more-games screen
    // reports that it was closed.
    ASSERT_EQ(moreGamesShown, 1);
    moreGamesClosed();
    EXPECT_TRUE(closed);
}

TEST_F(AdManagerTest, NetworksThatCannotStartAreDropped) {
    // Two ways to drop out: admob lacks its app id and is refused before its init is called, while
    // applovin is started and answers with a failure. Kidoz, last in the list, is what remains.
    admobIds.app.clear();
    behaviours["applovin"].initSucceeds = false;
    auto& ads = make({{"enabled", true},
                      {"interstitial", {{"enabled", true}, {"network", {"admob", "applovin", "kidoz"}}}}});
    run();
    EXPECT_TRUE(logged("No AdMob app ID set, cannot call init!"));
    EXPECT_TRUE(logged("Init fail: Applovin"));
    EXPECT_TRUE(logged("Removed applovin from waterfall interstitial table."));
    EXPECT_EQ(ads.waterfall(AdType::Interstitial), Strings{"kidoz"});
    // House counts as started although this configuration does not name it.
    EXPECT_EQ(ads.startedNetworks(), (Strings{"house", "kidoz"}));
}

TEST_F(AdManagerTest, NothingStartsOfflineOrInTheSimulator) {
    state.offlineMode = true;
    auto& ads = make();
    EXPECT_FALSE(ads.initNetworks());
    // The same built-in configuration gives true when online, so being offline overrides it.
    EXPECT_FALSE(ads.areAdsEnabled());
    EXPECT_FALSE(ads.showLevelScenePanel(true));
    EXPECT_EQ(ads.startedNetworks(), Strings{"house"});
}

TEST_F(AdManagerTest, SecretsNeverReachTheLog) {
    auto& ads = make({{"enabled", true},
                      {"interstitial", {{"enabled", true}, {"network", {"applovin", "kidoz"}}}},
                      {"panelView", {{"enabled", true}, {"network", "kidoz"}}}});
    run();
    run();
    ads.show(AdType::Interstitial);
    // Start, load, show and close have all happened by now, so the log covers a whole round of an
    // ad's life.
    run(5000);
    // Shows first that the key did reach the plug-in. Otherwise its absence from the log would
    // prove nothing.
    ASSERT_EQ(plugins["applovin"]->calls().front().options.at("sdkKey"), "SDKKEYsecret_0123456789");
    EXPECT_FALSE(logged("SDKKEYsecret_0123456789"));
    EXPECT_FALSE(logged(state.kidozAdConfig.securityToken));
}

}  // namespace
}  // namespace app
