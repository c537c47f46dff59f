#pragma once
// The one door between the app and its ad networks: chooses the ad configuration
// (the promo document's `adConfig`, else the built-in one, else ads off), decides
// whether ads run (offline mode, the master switch, the device locale, the market,
// consent), orders each ad type's networks into a waterfall, starts the networks,
// keeps an ad of each type cached ahead of need and shows or hides ads for the scenes.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/ads/ad_adapters.h"
#include "app/ads/ad_plugin.h"

namespace engine {
class Clock;
}

namespace app {

class GDPRManager;

/// Everything the manager reads from the rest of the app; borrowed, outlives it.
struct AdManagerSetup {
    GlobalState& state;
    const Logger& logger;
    GDPRManager& gdpr;
    const engine::Clock& clock;
    AnalyticsClient* analytics = nullptr;  ///< the app's client, told to ignore hits while an ad covers the app
    /// The promo document's `adConfig` member in its current state (null when absent).
    std::function<nlohmann::json()> remoteConfig;
    /// The built-in configuration; null when the build has none.
    nlohmann::json builtInConfig;
    /// The name of promo app `appId`, when the promo document knows it.
    std::function<std::optional<std::string>(const nlohmann::json& appId)> appName;
    std::string deviceLocale;
    bool simulator = false;
    /// The children's build: only the house network runs and no consent is asked.
    bool kidsSafe = false;
    AdMobIds admobIds;  ///< empty `app`: AdMob cannot start
    std::string applovinSdkKey;  ///< secret
    bool debugDevice = false;
    std::function<void(std::function<void()> closed)> showMoreGames;
    /// Makes the plug-in of "admob", "applovin" or "kidoz".
    std::function<std::unique_ptr<AdPlugin>(const std::string& network)> makePlugin;
};

class AdManagerNew {
public:
    explicit AdManagerNew(AdManagerSetup setup);
    ~AdManagerNew();

    /// Chooses the configuration and, when ads run, builds the waterfalls and starts
    /// the networks. `checkConsent` false skips the consent gate (after Agree).
    void init(bool checkConsent);
    /// Starts every waterfall network not started yet; false offline or in the simulator.
    bool initNetworks();
    const nlohmann::json& getAdConfig() const { return adConfig_; }
    /// The type's entry once ads run; {} before.
    nlohmann::json getConfigForAdType(AdType adType) const;
    /// The promotion's entry once ads run (or kept for the tile where third-party ads are off); {} otherwise.
    nlohmann::json getPromotionConfig(AdPromotion promotion) const;
    bool areAdsEnabled() const;
    /// The first network of the type's waterfall with an ad ready; none starts caching.
    std::optional<std::string> getNetwork(AdType adType);
    /// Loads an ad on `network`, or on the first started network of the waterfall.
    void cache(const std::optional<std::string>& network, AdType adType, const nlohmann::json& options = nullptr);
    void show(AdType adType);
    void hide(AdType adType);
    void setCallback(const std::string& network, AdCompletion callback);
    /// True when the Kidoz panel was shown.
    bool showLevelScenePanel(bool show);

    /// For tests and the state dump.
    const std::vector<std::string>& waterfall(AdType adType) const;
    const std::vector<std::string>& startedNetworks() const { return started_; }
    AdNetworkAdapter* adapter(const std::string& network) const;

private:
    void loadAdapter(const std::string& network);
    void startNetwork(const std::string& network);
    void onStarted(const std::string& network, const char* label, bool success);
    void cacheFirstChoices(const std::string& network);
    void dropNetwork(const std::string& network);
    void onLoaded(const std::string& network, AdType adType, bool success);
    void report(AdType adType, const char* label, const char* unknownLabel);
    void reportPromotion(const char* key, const char* label);
    bool started(const std::string& network) const;

    AdManagerSetup setup_;
    nlohmann::json adConfig_ = nlohmann::json::object();
    nlohmann::json interstitialConfig_ = nlohmann::json::object();
    nlohmann::json rewardedConfig_ = nlohmann::json::object();
    nlohmann::json panelConfig_ = nlohmann::json::object();
    nlohmann::json levelSceneConfig_ = nlohmann::json::object();
    nlohmann::json menuSceneConfig_ = nlohmann::json::object();
    /// Walked in name order, as the configuration's entries are.
    std::map<AdType, std::vector<std::string>, AdTypeByName> waterfall_;
    std::vector<std::string> started_{"house"};
    std::unique_ptr<AdMobAdapter> admob_;
    std::unique_ptr<AppLovinAdapter> applovin_;
    std::unique_ptr<KidozAdapter> kidoz_;
    std::unique_ptr<HouseAdapter> house_;
    /// Cleared on destruction so that a late plug-in event reaches no dead manager.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app

// Why the adapters are typed members rather than a map of one interface: each
// network starts with different identifiers, and only the manager knows them; the
// waterfalls name networks by their fixed strings and reach the common interface
// through adapter(). Everything runs on the event thread; nothing is locked.
//
//     AdManagerNew ads({.state = state, .logger = logger, .gdpr = gdpr, .clock = clock,
//                       .remoteConfig = [&] { return promo.getInfo().value("adConfig", json()); },
//                       .builtInConfig = gameConfig.adConfig, .makePlugin = makeStandIn});
//     ads.init(true);
//     ads.show(AdType::Interstitial);   // nothing happens when no ad is ready
