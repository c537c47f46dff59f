#include "app/ads/ad_adapters.h"

#include <gtest/gtest.h>

#include "tests/app/ads/ads_fixture.h"

namespace app {
namespace {

using nlohmann::json;

/// Each adapter on its own stand-in plug-in, started.
class AdapterTest : public test::AdsFixture {
protected:
    AdapterContext context() {
        return {.state = state, .logger = logger, .consent = consent, .debugDevice = debugDevice};
    }
    ConsentState consent;
    // Leaves the new plug-in at the back of `owned`, from where the caller moves it into an
    // adapter. The returned pointer stays good after that move, because only the ownership changes
    // hands.
    StandInAdPlugin* plugin(const std::string& network, StandInBehaviour b = {}) {
        // AppLovin's phase names replace whatever the caller put in these two fields.
        if (network == "applovin") {
            b.rewardPhase = "playbackEnded";
            b.closePhase = "hidden";
        }
        owned.push_back(std::make_unique<StandInAdPlugin>(network, b, timers));
        return owned.back().get();
    }
    /// A started adapter of `network` ("admob", "applovin", "kidoz").
    AdNetworkAdapter& started(const std::string& network, StandInBehaviour b = {}) {
        // Starting a second adapter replaces adapterHolder and so destroys the first one. A
        // reference returned earlier must not be used after that, and `last` then points to the
        // new plug-in.
        auto p = plugin(network, b);
        last = p;
        // Takes the plug-in just added and drops the emptied slot. Each branch below calls it
        // exactly once.
        auto take = [&] {
            std::unique_ptr<AdPlugin> u = std::move(owned.back());
            owned.pop_back();
            return u;
        };
        bool ok = false;
        if (network == "admob") {
            auto a = std::make_unique<AdMobAdapter>(take(), context());
            a->init(admobIds, [&ok](bool r) { ok = r; }, true);
            adapterHolder = std::move(a);
        } else if (network == "applovin") {
            auto a = std::make_unique<AppLovinAdapter>(take(), context(), "key");
            a->init([&ok](bool r) { ok = r; });
            adapterHolder = std::move(a);
        } else {
            auto a = std::make_unique<KidozAdapter>(take(), context());
            a->init("12345", "token", [&ok](bool r) { ok = r; });
            adapterHolder = std::move(a);
        }
        // The start's answer must arrive before the return, as the callback writes to the local
        // `ok`.
        run();
        EXPECT_TRUE(ok) << network;
        return *adapterHolder;
    }
    std::vector<std::unique_ptr<StandInAdPlugin>> owned;
    std::unique_ptr<AdNetworkAdapter> adapterHolder;
    // Not owned: valid only as long as the adapter that was given the plug-in.
    StandInAdPlugin* last = nullptr;
};

// How many of two loads in a row are passed on: 1 where the adapter holds back the second, 2 where
// it forwards both.
struct InFlightCase {
    const char* network;
    std::size_t loadsReachingPlugin;
};

class AdapterInFlight : public AdapterTest, public ::testing::WithParamInterface<InFlightCase> {};

TEST_P(AdapterInFlight, SecondLoadOfATypeWhileTheFirstIsInFlight) {
    AdNetworkAdapter& a = started(GetParam().network);
    int results = 0;
    auto listener = [&](const std::string&, AdType, bool) { ++results; };
    a.load(AdType::Interstitial, nullptr, listener);
    a.load(AdType::Interstitial, nullptr, listener);
    // Counted before run(), while the first load still has no answer.
    EXPECT_EQ(last->count("load", "interstitial"), GetParam().loadsReachingPlugin);
    run();
    EXPECT_TRUE(a.isLoaded(AdType::Interstitial));
    // At least one, because this test leaves open whether a held-back load tells its listener.
    EXPECT_GE(results, 1);
    // Once the first has ended, a new load goes through everywhere.
    a.load(AdType::Interstitial, nullptr, listener);
    EXPECT_EQ(last->count("load", "interstitial"), GetParam().loadsReachingPlugin + 1);
}

INSTANTIATE_TEST_SUITE_P(Networks, AdapterInFlight,
                         ::testing::Values(InFlightCase{"admob", 1}, InFlightCase{"applovin", 1},
                                           InFlightCase{"kidoz", 2}),
                         [](const auto& c) { return std::string(c.param.network); });

// `passed` is what the callback must receive, and it is no success flag: a rewarded video closed
// early gives true, one watched to its end gives false, and Kidoz gives no value at all.
struct CloseCase {
    const char* network;
    AdType adType;
    bool closeEarly;  ///< the user closes before the reward phase
    std::optional<bool> passed;
};

class AdapterClose : public AdapterTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AdapterClose, CompletionGetsTheOutcomeAndTheTypeReloads) {
    const CloseCase& c = GetParam();
    AdNetworkAdapter& a = started(c.network);
    a.load(c.adType, nullptr, nullptr);
    run();
    ASSERT_TRUE(a.isLoaded(c.adType));
    int calls = 0;
    // Starts as true so that the cases expecting false or no value cannot pass by accident. For
    // those expecting true, the call count shows that the callback ran.
    std::optional<bool> got = true;
    a.setCallback([&](std::optional<bool> v) {
        ++calls;
        got = v;
    });
    a.show(c.adType);
    ASSERT_TRUE(last->showing());
    if (c.closeEarly) last->closeShownAd();
    else run(5000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, c.passed);
    EXPECT_EQ(last->count("load", name(c.adType)), 2u);  // asked for the next one at once
    // The callback is used once.
    run();
    // The run() above delivers the reload, so there is an ad to show again. No callback was set
    // for it, and the count must stay at 1.
    a.show(c.adType);
    run(5000);
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, AdapterClose,
    ::testing::Values(CloseCase{"admob", AdType::Interstitial, false, false},
                      CloseCase{"admob", AdType::RewardedVideo, true, true},
                      CloseCase{"admob", AdType::RewardedVideo, false, false},
                      CloseCase{"applovin", AdType::Interstitial, false, false},
                      CloseCase{"applovin", AdType::RewardedVideo, true, true},
                      CloseCase{"applovin", AdType::RewardedVideo, false, false},
                      CloseCase{"kidoz", AdType::Interstitial, false, std::nullopt}),
    [](const auto& c) {
        // Network, type and ending together keep the names unique, as in
        // "admob_interstitial_watched".
        return std::string(c.param.network) + "_" + name(c.param.adType) + (c.param.closeEarly ? "_closedEarly" : "_watched");
    });

TEST_F(AdapterTest, AdMobConsentFlagIsTrueOnlyAtLevelTwo) {
    // The level is set before each start, and a new adapter is made for each. Levels 0 and 1 must
    // both send false.
    for (int level : {0, 1, 2}) {
        consent.consentLevel = level;
        AdNetworkAdapter& a = started("admob");
        a.load(AdType::Interstitial, nullptr, nullptr);
        EXPECT_EQ(last->calls().back().options.at("hasUserConsent"), level == 2) << level;
        EXPECT_EQ(last->calls().back().options.at("designedForFamilies"), true);
    }
}

TEST_F(AdapterTest, AdMobOnADebugDeviceUsesSampleUnitsAndTestMode) {
    debugDevice = true;
    for (engine::Market market : {engine::Market::Google, engine::Market::Samsung}) {
        state.Market = market;
        AdNetworkAdapter& a = started("admob");
        EXPECT_EQ(last->calls().front().options.at("testMode"), true);
        // Only the ad units are swapped for samples; the app id stays the configured one. Call 0
        // is the start, calls 1 and 2 are the two loads in the order made.
        EXPECT_EQ(last->calls().front().options.at("appId"), admobIds.app);
        a.load(AdType::Interstitial, nullptr, nullptr);
        a.load(AdType::RewardedVideo, nullptr, nullptr);
        EXPECT_EQ(last->calls().at(1).options.at("adUnitId"), admobSampleUnit(market, AdType::Interstitial));
        EXPECT_EQ(last->calls().at(2).options.at("adUnitId"), admobSampleUnit(market, AdType::RewardedVideo));
    }
    // The loop compares the adapter with this same function, so the literal values are what pins
    // down the function itself.
    EXPECT_EQ(admobSampleUnit(engine::Market::Google, AdType::Interstitial), "ca-app-pub-3940256099942544/1033173712");
    EXPECT_EQ(admobSampleUnit(engine::Market::Google, AdType::RewardedVideo), "ca-app-pub-3940256099942544/5224354917");
}

TEST_F(AdapterTest, LoadsBeforeTheStartAreIgnored) {
    for (const char* network : {"admob", "applovin", "kidoz"}) {
        // started() cannot be used here, as it waits for the start to finish. With the long delay
        // and no run(), the start is still open when load is called.
        StandInAdPlugin* p = plugin(network, {.initDelayMs = 100000});
        std::unique_ptr<AdPlugin> u = std::move(owned.back());
        owned.pop_back();
        std::unique_ptr<AdNetworkAdapter> a;
        if (std::string(network) == "admob") {
            auto m = std::make_unique<AdMobAdapter>(std::move(u), context());
            m->init(admobIds, nullptr, false);
            a = std::move(m);
        } else if (std::string(network) == "applovin") {
            auto m = std::make_unique<AppLovinAdapter>(std::move(u), context(), "key");
            m->init(nullptr);
            a = std::move(m);
        } else {
            auto m = std::make_unique<KidozAdapter>(std::move(u), context());
            m->init("1", "2", nullptr);
            a = std::move(m);
        }
        a->load(AdType::Interstitial, nullptr, nullptr);
        EXPECT_EQ(p->count("load"), 0u) << network;
    }
    EXPECT_TRUE(logged("Kidoz: load called before init done"));
}

TEST_F(AdapterTest, APlugInErrorBeforeTheStartFailsIt) {
    StandInAdPlugin* p = plugin("admob", {.initSucceeds = false});
    (void)p;
    std::unique_ptr<AdPlugin> u = std::move(owned.back());
    owned.pop_back();
    AdMobAdapter a(std::move(u), context());
    // Left empty so that a callback that never came differs from one that reported false.
    std::optional<bool> result;
    a.init(admobIds, [&](bool ok) { result = ok; }, true);
    run();
    EXPECT_EQ(result, false);
    EXPECT_TRUE(logged("Admob: Response  adsRequest: phase failed, isError true"));
}

TEST_F(AdapterTest, AFailedRestartIsNoLoadResult) {
    // init takes different arguments for each network, so the concrete type is needed;
    // started("kidoz") did create a KidozAdapter.
    auto& kidoz = static_cast<KidozAdapter&>(started("kidoz"));
    std::vector<AdType> results;
    kidoz.load(AdType::Interstitial, nullptr, [&](const std::string&, AdType t, bool) { results.push_back(t); });
    run();
    ASSERT_EQ(results, std::vector<AdType>{AdType::Interstitial});
    // Changes the plug-in already inside the adapter, so the first start succeeds and only the
    // restart fails.
    last->behaviour.initSucceeds = false;
    std::optional<bool> restarted;
    kidoz.init("12345", "token", [&](bool ok) { restarted = ok; });
    run();
    EXPECT_EQ(restarted, false);
    EXPECT_EQ(results, std::vector<AdType>{AdType::Interstitial}) << "the start's failure told the load listener";
}

TEST_F(AdapterTest, HouseIsAlwaysReadyForInterstitials) {
    HouseAdapter house(context());
    EXPECT_TRUE(house.isLoaded(AdType::Interstitial));
    EXPECT_FALSE(house.isLoaded(AdType::RewardedVideo));
    std::string got;
    house.load(AdType::RewardedVideo, nullptr, [&](const std::string& n, AdType t, bool ok) {
        got = n + "/" + name(t) + "/" + (ok ? "ok" : "fail");
    });
    // A rewarded video was asked for, yet the listener is told of an interstitial. It is called
    // before load returns, so no run() is needed.
    EXPECT_EQ(got, "house/interstitial/ok");
}

}  // namespace
}  // namespace app
