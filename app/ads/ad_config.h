#pragma once
// The ad configuration as the ad manager keeps it, made from the `adConfig` section
// of the promo document (or the built-in one). The section comes from outside: an
// entry of the wrong shape counts as a disabled entry, with a log line.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ads/ad_type.h"
#include "app/shell/logger.h"

namespace app {

/// True when `network` may serve `adType` (only "kidoz" serves panels).
bool networkSupports(AdType adType, const std::string& network);

/// The manager's copy of `source`: `rewarded` is stored as `rewardedVideo`, an entry
/// of the wrong shape (a `network` that is a number, an `expandAfter` that is text)
/// becomes {"enabled": false}, a top-level `enabled` that is not a boolean becomes
/// false, and a `noAdLocales` that is not a list of texts keeps only its texts.
nlohmann::json adConfigCopy(const nlohmann::json& source, const Logger& logger);

/// True when `entry` is an object whose `enabled` is true.
bool entryEnabled(const nlohmann::json& entry);
/// The networks of an entry in order of preference (a name or a list of names).
std::vector<std::string> entryNetworks(const nlohmann::json& entry);

}  // namespace app
