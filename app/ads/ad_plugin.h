#pragma once
// What the adapters need from an ad network's plug-in: a start, loads, shows and
// hides by ad type, and events carrying `phase`, `type`, `name` and `isError`.
// On a phone these are the networks' own packages; on this machine the stand-in of
// stand_in_ad_plugin.h speaks the same calls and events.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/ads/ad_type.h"

namespace app {

/// One report of a plug-in: "init", "loaded", "failed", "displayed", a reward phase
/// ("reward", "playbackEnded") or a close phase ("closed", "hidden").
struct AdEvent {
    std::string phase;
    std::optional<AdType> type;  ///< none for the network's own events (its start)
    std::string name;  ///< the plug-in's own event name
    bool isError = false;
};

using AdEventHandler = std::function<void(const AdEvent&)>;

class AdPlugin {
public:
    virtual ~AdPlugin() = default;
    /// Starts the network; events go to `handler` from then on. `options` carry the
    /// identifiers (secrets among them: a plug-in never logs its options).
    virtual void init(AdEventHandler handler, const nlohmann::json& options) = 0;
    virtual void load(AdType adType, const nlohmann::json& options) = 0;
    virtual bool isLoaded(AdType adType) const = 0;
    virtual void show(AdType adType, const nlohmann::json& options) = 0;
    /// None hides whatever the network shows (AdMob's hide takes no type).
    virtual void hide(std::optional<AdType> adType) = 0;
};

}  // namespace app

// Why the events are plain records rather than one callback per kind: the networks'
// packages report everything through one listener, and the adapters' job is to
// read those records; keeping the same shape lets a stand-in replace a package
// without the adapters noticing.
//
//     plugin.init([](const AdEvent& e) { if (e.phase == "loaded") ready(e.type); },
//                 {{"appId", appId}, {"testMode", false}});
//     plugin.load(AdType::Interstitial, {{"adUnitId", unitId}});
