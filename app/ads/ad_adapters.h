#pragma once
// One adapter per ad network over that network's plug-in, all with the operations
// the ad manager uses: isLoaded, load, show, hide, setCallback, plus a start whose
// arguments differ per network. "house" serves the app's own more-games screen.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/ads/ad_plugin.h"
#include "app/ads/gdpr_manager.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"

namespace app {

class AnalyticsClient;

/// Called with (network, ad type, success) when a load ends.
using AdLoadListener = std::function<void(const std::string& network, AdType adType, bool success)>;
/// Called once when the next full-screen ad closes: false for an interstitial, whether
/// the reward was skipped for a rewarded video, nothing (Kidoz, house).
using AdCompletion = std::function<void(std::optional<bool> rewardSkipped)>;
/// Called once with the outcome of a network's start.
using AdStartResult = std::function<void(bool success)>;

/// What every adapter reads besides its plug-in; borrowed, outlives the adapters.
struct AdapterContext {
    GlobalState& state;  ///< `Market`
    const Logger& logger;
    const ConsentState& consent;
    AnalyticsClient* analytics = nullptr;  ///< the app's client; null without one
    bool debugDevice = false;
    /// Opens the more-games screen as an interstitial; it calls the function it gets when it closes.
    std::function<void(std::function<void()> closed)> showMoreGames;
};

/// The loads a counting network has asked for: which ad types are in flight, how many
/// results are still due, and the listener of the latest load, dropped once none is due.
class AdLoadBookkeeping {
public:
    /// False when a load of `adType` is already in flight; otherwise counts it and
    /// takes `listener` (possibly empty) as the one told of results from now on.
    bool begin(AdType adType, AdLoadListener listener);
    /// A load of `adType` ended; tells the listener as `network`.
    void end(const std::string& network, AdType adType, bool success);
    /// Drops the listener when no result is due; called after every plug-in event.
    void forgetListenerWhenIdle();
    /// Forgets which types are in flight (a new start), keeping the count and listener.
    void clearInFlight() { inFlight_.clear(); }

private:
    std::map<AdType, bool> inFlight_;
    AdLoadListener listener_;
    int outstanding_ = 0;
};

class AdNetworkAdapter {
public:
    virtual ~AdNetworkAdapter() = default;
    virtual bool isLoaded(AdType adType) const = 0;
    /// `options` are placement options (Kidoz panel only); `listener` may be empty.
    virtual void load(AdType adType, const nlohmann::json& options, AdLoadListener listener) = 0;
    /// `options` only for the Kidoz panel: {"open": true} shows it opened out.
    virtual void show(AdType adType, const nlohmann::json& options = nullptr) = 0;
    virtual void hide(AdType adType) = 0;
    void setCallback(AdCompletion callback) { completion_ = std::move(callback); }

protected:
    AdCompletion completion_;
};

struct AdMobIds {
    std::string app;            ///< "ca-app-pub-<16 digits>~<10 digits>"
    std::string interstitial;   ///< "ca-app-pub-<16 digits>/<10 digits>"; empty: not served
    std::string rewardedVideo;  ///< empty: not served
};

class AdMobAdapter : public AdNetworkAdapter {
public:
    AdMobAdapter(std::unique_ptr<AdPlugin> plugin, AdapterContext context);
    /// Starts the plug-in once per process; a later call only refreshes ids and flags.
    void init(AdMobIds ids, AdStartResult result, bool designedForFamilies);
    bool isLoaded(AdType adType) const override;
    void load(AdType adType, const nlohmann::json& options, AdLoadListener listener) override;
    void show(AdType adType, const nlohmann::json& options = nullptr) override;
    void hide(AdType adType) override;
    AdPlugin& plugin() { return *plugin_; }

private:
    void onEvent(const AdEvent& event);
    std::unique_ptr<AdPlugin> plugin_;
    AdapterContext context_;
    AdMobIds ids_;
    std::map<AdType, bool> ready_;
    AdLoadBookkeeping loads_;
    bool rewardSkipped_ = true;
    bool families_ = false;
    bool consent_ = false;
    bool started_ = false;
    bool startRequested_ = false;
    AdStartResult result_;
};

class AppLovinAdapter : public AdNetworkAdapter {
public:
    /// `sdkKey` is a secret: handed to the plug-in, never logged.
    AppLovinAdapter(std::unique_ptr<AdPlugin> plugin, AdapterContext context, std::string sdkKey);
    void init(AdStartResult result);
    bool isLoaded(AdType adType) const override;
    void load(AdType adType, const nlohmann::json& options, AdLoadListener listener) override;
    void show(AdType adType, const nlohmann::json& options = nullptr) override;
    void hide(AdType) override {}
    AdPlugin& plugin() { return *plugin_; }

private:
    void onEvent(const AdEvent& event);
    std::unique_ptr<AdPlugin> plugin_;
    AdapterContext context_;
    std::string sdkKey_;
    AdLoadBookkeeping loads_;
    bool rewardSkipped_ = true;
    bool started_ = false;
    AdStartResult result_;
};

class KidozAdapter : public AdNetworkAdapter {
public:
    KidozAdapter(std::unique_ptr<AdPlugin> plugin, AdapterContext context);
    /// `securityToken` is a secret: handed to the plug-in, never logged.
    void init(const std::string& publisherID, const std::string& securityToken, AdStartResult result);
    bool isLoaded(AdType adType) const override;
    void load(AdType adType, const nlohmann::json& options, AdLoadListener listener) override;
    void show(AdType adType, const nlohmann::json& options = nullptr) override;
    void hide(AdType adType) override;
    AdPlugin& plugin() { return *plugin_; }

private:
    void onEvent(const AdEvent& event);
    std::unique_ptr<AdPlugin> plugin_;
    AdapterContext context_;
    std::map<AdType, bool> inFlight_;
    bool started_ = false;
    AdStartResult result_;
    AdLoadListener listener_;
};

class HouseAdapter : public AdNetworkAdapter {
public:
    explicit HouseAdapter(AdapterContext context);
    void init(const std::string& ignoredKey, AdStartResult result);
    bool isLoaded(AdType adType) const override { return adType == AdType::Interstitial; }
    void load(AdType adType, const nlohmann::json& options, AdLoadListener listener) override;
    void show(AdType adType, const nlohmann::json& options = nullptr) override;
    void hide(AdType) override {}

private:
    AdapterContext context_;
};

/// Google's published sample unit for a full-screen `adType` in `market`; "" for a panel.
std::string admobSampleUnit(engine::Market market, AdType adType);

}  // namespace app

// Why each adapter has its own start: the networks need different identifiers, and
// the manager is the one place that knows which; everything after the start is the
// common interface. Adapters are owned by the ad manager, one per network.
//
//     AdMobAdapter admob(std::move(plugin), {.state = state, .logger = logger});
//     admob.init({.app = appId, .interstitial = unitId}, [](bool ok) { ... }, true);
//     admob.load(AdType::Interstitial, nullptr, [](auto&, AdType, bool ok) { ... });
