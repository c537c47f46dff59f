#pragma once
// The three configuration records, loaded in this order: the core record, the
// framework-kind record and the per-app record. Loading one copies some of its
// values into the global state (a later record may overwrite an earlier one: the
// grid icon size ends as 120 × 120) and keeps the others as fields.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/shell/global_state.h"
#include "app/shell/settings.h"

namespace app {

struct CoreConfig {
    /// Copies the core values into `state` (`iconImage` 162 × 108 among them).
    static CoreConfig load(GlobalState& state, const Settings& settings);
};

struct EngineConfig {
    int iconsPerPage = 8;
    bool runScrollPreview = true;
    std::string ratingPopup = "levelScene";
    bool scrollToLastLevel = false;      ///< the level scene opens at the last chosen picture
    bool showProgressIndicator = false;  ///< grid items carry progress badges
    /// The settings' card-turn delays, four durations in milliseconds; empty: no delay slider.
    std::vector<double> cardFlipTimes;
    /// Copies the framework-kind values into `state` (`iconImage` becomes 120 × 120).
    static EngineConfig load(GlobalState& state);
};

struct LevelFrameBox {
    double w = 0, h = 0, x = 0, y = 0;
};

struct LevelFrameConfig {
    LevelFrameBox image{50, 50, 0, 0};
    LevelFrameBox frame{131.4, 121.2, 0, 0};
    LevelFrameBox whiteBg{87.6, 80.8, 0, 0};
};

struct GameConfig {
    std::string googleAnalyticsID;
    std::optional<std::string> admobAppID;  ///< Android only
    std::optional<std::string> admobInsterstitialID;
    nlohmann::json adConfig;  ///< the built-in ad configuration
    std::vector<engine::Color> colors;
    std::vector<CatalogueEntry> levels;
    LevelFrameConfig levelFrameConfig;
    std::vector<int> blankLevels;

    /// Copies the per-app values into `state`; `platformName` decides the AdMob ids.
    static GameConfig load(GlobalState& state, const Settings& settings, const std::string& platformName);
};

/// The sixteen palette colours, in palette order.
std::vector<engine::Color> paletteColors();
/// The eighteen pictures of the catalogue.
std::vector<CatalogueEntry> pictureCatalogue();

/// True when `deviceId` is one of the maker's test devices.
bool isDebugDevice(const Settings& settings, const std::string& deviceId);

}  // namespace app
