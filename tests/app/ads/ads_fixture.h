/*
 * make() first builds and initialises the consent manager, then the ad manager that refers to it,
 * and hands out the latter ready to use. Whatever a test wants different, such as builtIn,
 * behaviours or debugDevice, it sets before that call, since initialisation runs inside it.
 * Afterwards time moves through run(), log text gathers in logText, and the plug-ins made so far
 * can be reached by network name.
 */
#pragma once
// An ad manager over stand-in plug-ins on a virtual clock, with the log collected,
// for the manager's and the adapters' tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/ads/ad_manager.h"
#include "app/ads/gdpr_manager.h"
#include "app/ads/stand_in_ad_plugin.h"
#include "engine/anim/timers.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/sys/files.h"

namespace app::test {

// The process id keeps test processes running side by side apart, and the counter keeps folders
// within one process apart: process 4711 gets ads_test_4711_0, then ads_test_4711_1.
inline std::filesystem::path freshAdsFolder() {
    static std::atomic<int> counter{0};
    auto d = std::filesystem::temp_directory_path() /
             ("ads_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(d);
    return d;
}

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture() {
        logger.setLogLevel(LEVELS::DUMP);
        state.Market = engine::Market::Google;
        state.kidozAdConfig.publisherID = "12345";
        state.kidozAdConfig.securityToken = "SECRETtoken0123456789abcdefABCDEF";
        // Taken from the virtual clock, so the stamp has an age of zero until run() moves the
        // time.
        state.panelTimeStamp = clock.epochWholeSeconds();
    }
    ~AdsFixture() override {
        // The manager goes before its folder, so nothing it does while being destroyed finds the
        // files already removed.
        manager.reset();
        std::filesystem::remove_all(dir);
    }

    /// A manager with `remote` as the promo document's adConfig (null: none).
    AdManagerNew& make(nlohmann::json remote = nullptr, std::string locale = "en_US") {
        // Texts are made from the id's number, so id 51 reads "text 51" and no translation files
        // are needed.
        gdpr = std::make_unique<GDPRManager>(state, files, clock, logger, locale,
                                             [](TextId id) { return "text " + std::to_string(number(id)); });
        gdpr->init();
        manager = std::make_unique<AdManagerNew>(AdManagerSetup{
            .state = state,
            .logger = logger,
            .gdpr = *gdpr,
            .clock = clock,
            .remoteConfig = [remote] { return remote; },
            .builtInConfig = builtIn,
            .appName = [](const nlohmann::json& id) -> std::optional<std::string> {
                // 82 is the appId of levelScene in builtIn; any other id has no name and yields
                // nullopt.
                if (id == 82) return "Dino Puzzle";
                return std::nullopt;
            },
            .deviceLocale = locale,
            .simulator = false,
            .admobIds = admobIds,
            .applovinSdkKey = "SDKKEYsecret_0123456789",
            .debugDevice = debugDevice,
            .showMoreGames = [this](std::function<void()> closed) {
                // The closed callback is kept, not run, so the test decides when the games view
                // closes by calling moreGamesClosed.
                ++moreGamesShown;
                moreGamesClosed = std::move(closed);
            },
            .makePlugin = [this](const std::string& network) -> std::unique_ptr<AdPlugin> {
                // A network without an entry gets a default one here. Working on a copy keeps the
                // applovin phases below out of the map, but they do replace phases a test has set
                // for that network.
                StandInBehaviour b = behaviours[network];
                if (network == "applovin") {
                    b.rewardPhase = "playbackEnded";
                    b.closePhase = "hidden";
                }
                auto p = std::make_unique<StandInAdPlugin>(network, b, timers);
                // Only a borrowed pointer: the caller owns the plug-in, so the entry is good no
                // longer than that owner keeps it. A second plug-in for the same network replaces
                // the entry.
                plugins[network] = p.get();
                return p;
            },
        });
        manager->init(true);
        return *manager;
    }
    /// Lets `ms` pass and fires what became due.
    void run(double ms = 1000) {
        // The clock moves first, so that the timers compare their due times with the new time; the
        // whole span is one step with one update.
        clock.advanceBy(ms);
        timers.update();
    }
    bool logged(const std::string& text) const { return logText.find(text) != std::string::npos; }

    // Members are built in this order and destroyed in reverse: the folder precedes the files, the
    // clock and errors precede the timers, and the manager comes last because it refers to most of
    // the others.
    std::filesystem::path dir = freshAdsFolder();
    engine::Files files{engine::FolderPaths{.resource = dir, .documents = dir, .temporary = dir, .cache = dir}};
    engine::Clock clock{engine::ClockMode::Virtual, 1766000000};
    engine::UnhandledErrors errors;
    engine::Timers timers{clock, errors};
    std::string logText;
    // Pieces are joined without a separator, so logged() can also find text that spans two of
    // them.
    Logger logger{[this](std::string_view t) { logText += t; }};
    GlobalState state;
    nlohmann::json builtIn = {
        {"enabled", true},
        {"dff", true},
        {"interstitial", {{"enabled", true}, {"network", "admob"}}},
        {"rewarded", {{"enabled", false}, {"network", "kidoz"}}},
        {"panelView", {{"enabled", true}, {"network", "kidoz"}, {"expandAfter", 180}}},
        {"levelScene", {{"enabled", true}, {"appId", 82}}},
    };
    AdMobIds admobIds{.app = "ca-app-pub-1234567890123456~1234567890",
                      .interstitial = "ca-app-pub-1234567890123456/1111111111",
                      .rewardedVideo = "ca-app-pub-1234567890123456/2222222222"};
    bool debugDevice = false;
    std::map<std::string, StandInBehaviour> behaviours;
    std::map<std::string, StandInAdPlugin*> plugins;
    int moreGamesShown = 0;
    std::function<void()> moreGamesClosed;
    std::unique_ptr<GDPRManager> gdpr;
    std::unique_ptr<AdManagerNew> manager;
};

}  // namespace app::test
