#pragma once
// Stands in for the device service that an ad network's plug-in is (AdMob, AppLovin,
// Kidoz): this machine has none of them. It answers the same calls with the same
// events, after configurable delays and with configurable outcomes, and shows a
// full-screen placeholder while an interstitial or rewarded video "plays".

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ads/ad_plugin.h"
#include "engine/core/id.h"

namespace engine {
class Timers;
}

namespace app {

/// What the stand-in does. Delays are milliseconds on the engine's clock.
struct StandInBehaviour {
    bool initSucceeds = true;
    double initDelayMs = 200;
    bool loadSucceeds = true;
    double loadDelayMs = 500;
    /// A shown full-screen ad closes by itself after this long (a tap on the placeholder closes it sooner).
    double adDurationMs = 3000;
    /// A rewarded video reports its reward phase before closing.
    bool rewardEarned = true;
    std::string rewardPhase = "reward";  ///< "playbackEnded" for AppLovin
    std::string closePhase = "closed";   ///< "hidden" for AppLovin
};

/// Shows the full-screen placeholder with `caption`; calls `close` when it is tapped.
/// Returns a function that removes it (called when the ad closes by itself).
using AdPlaceholder = std::function<std::function<void()>(const std::string& caption, std::function<void()> close)>;

class StandInAdPlugin : public AdPlugin {
public:
    /// `timers` is borrowed; `placeholder` may be empty (nothing is drawn).
    StandInAdPlugin(std::string network, StandInBehaviour behaviour, engine::Timers& timers,
                    AdPlaceholder placeholder = {});
    ~StandInAdPlugin() override;

    void init(AdEventHandler handler, const nlohmann::json& options) override;
    void load(AdType adType, const nlohmann::json& options) override;
    bool isLoaded(AdType adType) const override;
    void show(AdType adType, const nlohmann::json& options) override;
    void hide(std::optional<AdType> adType) override;

    StandInBehaviour behaviour;
    /// Every call, in order: {"init"|"load"|"show"|"hide", type name ("" for none), options}.
    struct Call {
        std::string op;
        std::string type;
        nlohmann::json options;
    };
    const std::vector<Call>& calls() const { return calls_; }
    /// Calls of one kind and type; "" matches every type.
    std::size_t count(const std::string& op, const std::string& type = "") const;
    /// Ends the full-screen ad on screen, as the user closing it would.
    void closeShownAd();
    bool showing() const { return shownType_.has_value(); }

private:
    void emit(AdEvent event);
    void later(double delayMs, std::function<void()> step);

    std::string network_;
    engine::Timers& timers_;
    AdPlaceholder placeholder_;
    AdEventHandler handler_;
    std::map<AdType, bool> loaded_;
    std::optional<AdType> shownType_;
    std::function<void()> removePlaceholder_;
    std::vector<engine::TimerId> pending_;
    std::vector<Call> calls_;
};

}  // namespace app

// Why one configurable stand-in for three networks: the adapters differ in which
// phases they read, not in what a network does, so the phase names are part of the
// behaviour. Tests drive it through the engine's timers like the real event loop.
//
//     StandInAdPlugin admob("admob", {.loadSucceeds = false}, engine.timers());
//     adapter.load(AdType::Interstitial, {}, listener);   // "failed" arrives 500 ms later
