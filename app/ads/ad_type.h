#pragma once
// The kinds of ad the networks serve. The configuration names them by text; those
// texts are read once, where the ad configuration is read, and everything after it
// carries the type. name() gives back the text the log lines, analytics and the
// state dump print.

#include <optional>
#include <string_view>

namespace app {

enum class AdType { Interstitial, RewardedVideo, PanelView };

/// Every ad type, in the order the networks are started and cached.
inline constexpr AdType kAdTypes[] = {AdType::Interstitial, AdType::RewardedVideo, AdType::PanelView};

/// "interstitial", "rewardedVideo", "panelView".
const char* name(AdType type);
/// Orders ad types by name, as the configuration lists them.
struct AdTypeByName {
    bool operator()(AdType a, AdType b) const { return std::string_view(name(a)) < std::string_view(name(b)); }
};
/// The type `name` gives `text`; none for any other text (the configuration's
/// "rewarded" is stored as "rewardedVideo" before anything parses it).
std::optional<AdType> parseAdType(std::string_view text);
/// The configuration's promotion entries: the house tile of a scene, no network's ad.
enum class AdPromotion { LevelScene, MenuScene };

/// Interstitials and rewarded videos cover the app while they play; panels do not.
inline bool fullScreen(AdType type) { return type != AdType::PanelView; }

}  // namespace app
