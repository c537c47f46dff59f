// The kids-safe build: how settings.json switches it on (and why a wrong value counts
// as on), then the whole app, headless on a device run, against a collector and a
// promo server on this machine and the stand-in ad plug-ins: with the switch on no
// hit arrives unless the collector is named as the maker's own, no third-party ad
// network starts, the consent prompt stays away and the settings window has no
// ad control; with it off all of these behave as in the ordinary build.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ads/ad_manager.h"
#include "app/ads/consent_popup.h"
#include "app/screens/setting_scene.h"
#include "app/shell/settings.h"
#include "engine/display/object.h"
#include "engine/net/http.h"
#include "engine/scene/scene.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/analytics/collector.h"
#include "tests/app/promo/promo_fixture.h"
#include "tests/app/promo/promo_server.h"
#include "tests/app/shell/headless_app.h"
#include "tests/engine/sys/temp_folder.h"
#include "tests/test_names.h"

namespace app::test {
namespace {

using nlohmann::json;

constexpr const char* kEndpoint = "http://collector.example.com/collect";

struct SettingCase {
    std::string name;
    std::string extra;  ///< members added to a settings file whose endpoint is kEndpoint
    bool kidsSafe;
    bool hitsMayLeave;
    bool warns;
};

class KidsSafeSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(KidsSafeSetting, ComesFromTheFileAndAWrongValueCountsAsOn) {
    const SettingCase& c = GetParam();
    engine::testing::TempFolder root;
    root.write("settings.json", std::string(R"({"analyticsEndpoint": ")") + kEndpoint + "\"" + c.extra + "}");
    std::vector<std::string> warnings;
    Settings settings = readSettings(root / "settings.json", [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(settings.kidsSafe, c.kidsSafe);
    EXPECT_EQ(analyticsHitsMayLeave(settings), c.hitsMayLeave);
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("kidsSafe") != std::string::npos || w.find("ownAnalyticsEndpoints") != std::string::npos;
    });
    EXPECT_EQ(warned, c.warns);
}

const std::string kOwn = std::string(R"(, "ownAnalyticsEndpoints": [")") + kEndpoint + "\"]";

INSTANTIATE_TEST_SUITE_P(
    Table, KidsSafeSetting,
    ::testing::Values(
        // Absent: the ordinary build, unless the build option made kids-safe the default.
        SettingCase{"absent", "", Settings::kKidsSafeDefault, !Settings::kKidsSafeDefault, false},
        SettingCase{"off", R"(, "kidsSafe": false)", false, true, false},
        SettingCase{"offWithOwnCollector", R"(, "kidsSafe": false)" + kOwn, false, true, false},
        SettingCase{"on", R"(, "kidsSafe": true)", true, false, false},
        SettingCase{"onWithOwnCollector", R"(, "kidsSafe": true)" + kOwn, true, true, false},
        SettingCase{"onWithAnotherCollector", R"(, "kidsSafe": true, "ownAnalyticsEndpoints": ["http://other/collect"])",
                    true, false, false},
        SettingCase{"onWithTheEndpointByPrefixOnly",
                    R"(, "kidsSafe": true, "ownAnalyticsEndpoints": ["http://collector.example.com/"])", true, false,
                    false},
        SettingCase{"textFalse", R"(, "kidsSafe": "false")", true, false, true},
        SettingCase{"numberZero", R"(, "kidsSafe": 0)", true, false, true},
        SettingCase{"null", R"(, "kidsSafe": null)", true, false, true},
        SettingCase{"ownAsOneText", std::string(R"(, "kidsSafe": true, "ownAnalyticsEndpoints": ")") + kEndpoint + "\"",
                    true, false, true},
        SettingCase{"ownWithAStrayEntry",
                    std::string(R"(, "kidsSafe": true, "ownAnalyticsEndpoints": [7, ")") + kEndpoint + "\"]", true,
                    true, true}),
    [](const auto& row) { return row.param.name; });

TEST(KidsSafeSettingFile, TheShippedSampleIsTheOrdinaryBuild) {
    Settings settings =
        readSettings(std::filesystem::path(TEST_SOURCE_DIR) / "res" / "settings.json", [](const std::string&) {});
    EXPECT_FALSE(settings.kidsSafe);
    EXPECT_TRUE(settings.ownAnalyticsEndpoints.empty());
}

/// The app on an Android device run (where ad networks start) with the sample
/// settings, the collector as its endpoint and `extra` on top; the promo document
/// cached by an earlier run names the local promo server and an ad configuration
/// with every network and the house network.
class KidsSafeApp : public ::testing::Test {
protected:
    void start(const json& extra, const std::string& locale = "en_US") {
        std::ifstream sample(std::filesystem::path(TEST_SOURCE_DIR) / "res" / "settings.json");
        json settings = json::parse(sample);
        settings["analyticsEndpoint"] = collector.endpoint();
        settings.update(extra);
        run.useSettings(settings);
        run.options.platform = engine::Platform::Android;
        run.options.runAs = engine::RunAs::Device;
        run.options.locale = locale;
        json document = promoDocument(server.urlBase());
        document["adConfig"] = {
            {"enabled", true},
            {"interstitial", {{"enabled", true}, {"network", {"admob", "house"}}}},
            {"rewarded", {{"enabled", true}, {"network", {"applovin", "house"}}}},
            {"panelView", {{"enabled", true}, {"network", "kidoz"}}},
            {"levelScene", {{"enabled", true}, {"appId", 1}}}};
        std::filesystem::create_directories(*run.options.cache);
        std::ofstream(*run.options.cache / "promoConfig.json") << document.dump();
        server.document(document.dump());
        server.image("one.png", tinyPng());
        run.start();
        run.engine().raiseSystemEvent(engine::SystemEvent::Start);
    }
    /// Frames until the promo server has been asked for its document and image and
    /// nothing is in flight; bounded, so a hang fails instead of waiting for ever.
    bool settle() {
        for (int i = 0; i < 3000; ++i) {
            run.engine().frame();
            if (server.documentRequests() >= 1 && server.imageRequests("one.png") >= 1 &&
                run.engine().http().inFlight() == 0) {
                for (int j = 0; j < 60; ++j) run.engine().frame();  // the stand-ins' starts and loads
                return run.engine().http().inFlight() == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    PromoServer server;
    Collector collector;
    HeadlessApp run;
};

struct RunCase {
    std::string name;
    json extra;  ///< `own` in ownAnalyticsEndpoints stands for the collector's endpoint
    bool hitsArrive;
    bool thirdPartyAds;
};

class KidsSafeRun : public KidsSafeApp, public ::testing::WithParamInterface<RunCase> {};

TEST_P(KidsSafeRun, HitsAndAdNetworksFollowTheSwitch) {
    json extra = GetParam().extra;
    if (extra.contains("ownAnalyticsEndpoints")) extra["ownAnalyticsEndpoints"] = {collector.endpoint()};
    start(extra);
    ASSERT_TRUE(settle());
    // Both clients exist either way: the scenes keep calling them.
    ASSERT_NE(run.app().analytics(), nullptr);
    ASSERT_NE(run.app().promoAnalytics(), nullptr);
    EXPECT_EQ(!collector.arrived().empty(), GetParam().hitsArrive);

    const AdManagerNew& ads = run.app().adManager();
    const std::vector<std::string> started = ads.startedNetworks();
    for (const char* network : {"admob", "applovin", "kidoz"}) {
        const bool isStarted = std::find(started.begin(), started.end(), network) != started.end();
        EXPECT_EQ(isStarted, GetParam().thirdPartyAds) << network;
        EXPECT_EQ(ads.adapter(network) != nullptr, GetParam().thirdPartyAds) << network << " plug-in made";
    }
    EXPECT_NE(std::find(started.begin(), started.end(), "house"), started.end());
    const std::vector<std::string> interstitials =
        GetParam().thirdPartyAds ? std::vector<std::string>{"admob", "house"} : std::vector<std::string>{"house"};
    EXPECT_EQ(ads.waterfall(AdType::Interstitial), interstitials) << "the house network's promotion stays";
    EXPECT_EQ(ads.waterfall(AdType::PanelView).empty(), !GetParam().thirdPartyAds);
    EXPECT_FALSE(run.app().adManager().getPromotionConfig(AdPromotion::LevelScene).empty()) << "the promotion tile stays";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KidsSafeRun,
    ::testing::Values(RunCase{"ordinary", json::object(), true, true},
                      RunCase{"switchedOff", {{"kidsSafe", false}}, true, true},
                      RunCase{"kidsSafe", {{"kidsSafe", true}}, false, false},
                      RunCase{"kidsSafeWithOwnCollector", {{"kidsSafe", true}, {"ownAnalyticsEndpoints", "own"}}, true,
                              false},
                      RunCase{"mistyped", {{"kidsSafe", "yes"}}, false, false}),
    [](const auto& row) { return row.param.name; });

struct PromptCase {
    std::string name;
    bool kidsSafe;
};

class KidsSafePrompt : public KidsSafeApp, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(KidsSafePrompt, ARegionUserWithoutADecisionIsAskedOnlyInTheOrdinaryBuild) {
    start({{"kidsSafe", GetParam().kidsSafe}}, "de_DE");
    ASSERT_TRUE(settle());
    engine::Group view;
    const bool shown = showConsentPromptIfDue(run.engine(), run.app(), view, [] {});
    EXPECT_EQ(shown, !GetParam().kidsSafe);
    EXPECT_EQ(view.numChildren() > 0, !GetParam().kidsSafe) << "prompt and dark box";
    EXPECT_EQ(run.app().gdpr().consent().consentLevel, -1) << "no decision is made for the user either way";
    // Without consent the ordinary build starts nothing; the children's build starts
    // no network that would need it and keeps the house promotion.
    const std::vector<std::string> expected =
        GetParam().kidsSafe ? std::vector<std::string>{"house"} : std::vector<std::string>{};
    EXPECT_EQ(run.app().adManager().waterfall(AdType::Interstitial), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, KidsSafePrompt,
                         ::testing::Values(PromptCase{"ordinary", false}, PromptCase{"kidsSafe", true}),
                         [](const auto& row) { return row.param.name; });

class KidsSafeSettingsWindow : public KidsSafeApp, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(KidsSafeSettingsWindow, HasNoAdControl) {
    start({{"kidsSafe", GetParam().kidsSafe}});
    GlobalState& state = run.app().state();
    // The rewards switch is the window's one control about ads; a configuration may add it.
    state.showDisableRewardsButton = true;
    engine::SceneManager& scenes = run.engine().scenes();
    scenes.registerScene("MenuScene", [] { return std::make_unique<engine::Scene>(); });
    registerSettingScene(run.engine(), run.app());
    scenes.gotoScene("MenuScene");
    run.engine().frame();
    scenes.gotoScene(kSettingSceneName);
    for (int i = 0; i < 30; ++i) run.engine().frame();
    ASSERT_EQ(scenes.currentName(), kSettingSceneName);
    engine::WidgetKit& kit = run.app().widgetKit();
    for (const char* name : {"contrastLabel", "contrastButton"}) {
        EXPECT_EQ(kit.widget(name) != nullptr, !GetParam().kidsSafe) << name;
    }
    // The data-policy page stays: both stores want the privacy policy reachable.
    for (const char* name : {"musicSwitch", "soundSwitch", "rateButton", "okButton", "consentButton"}) {
        EXPECT_NE(kit.widget(name), nullptr) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KidsSafeSettingsWindow,
                         ::testing::Values(PromptCase{"ordinary", false}, PromptCase{"kidsSafe", true}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace app::test
