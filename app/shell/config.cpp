/*
 * Writes built-in constants and settings values into the global state table and builds the records
 * the app reads later. The first two loads act through the state alone and hand back records at
 * their default values, while the per-app load also fills the record it returns. That last load
 * draws on the palette and catalogue builders, which take no input and give the same lists on each
 * call.
 */
#include "app/shell/config.h"

#include <algorithm>

namespace app {

CoreConfig CoreConfig::load(GlobalState& state, const Settings& settings) {
    state.urlAppAmazon = "https://" + settings.amazonStoreHost + "/gp/mas/dl/android?p=";
    state.googleAnalyticsTestID = settings.googleAnalyticsTestID;
    state.iconImage = {162, 108};
    state.showSettingsButton = true;
    state.showCVISettingsButton = false;
    state.showDisableRewardsButton = false;
    state.hideFacebookButton = false;
    state.offlineMode = false;
    state.immersive = true;
    state.buttonWidth = 80;
    state.buttonHeight = 80;
    return {};
}

EngineConfig EngineConfig::load(GlobalState& state) {
    // Replaces the size the core record stored, so this load has to run after CoreConfig::load.
    state.iconImage = {120, 120};
    state.engine = "coloring";
    state.backgroundImageLevel = "Resource/Images/Backgrounds/floor_levelscene.jpg";
    state.overlayImage = "Resource/Images/Backgrounds/overlay_dlc.png";
    state.staticScrollView = false;
    state.useCustomMenuItem = "customMenuItem";
    state.levelIcon = "Resource/Levels/level.png";
    return {};
}

std::vector<engine::Color> paletteColors() {
    // Exact multiples of 1/255, as the palette artwork was chosen.
    constexpr int table[16][3] = {{0, 0, 0},       {255, 255, 255}, {102, 102, 102}, {69, 45, 34},
                                  {142, 90, 69},   {101, 254, 0},   {0, 205, 1},     {0, 103, 0},
                                  {255, 255, 0},   {254, 156, 0},   {255, 0, 0},     {155, 102, 102},
                                  {255, 150, 255}, {155, 0, 155},   {0, 155, 255},   {0, 0, 150}};
    std::vector<engine::Color> colours;
    // Dividing by 255.0 keeps the fraction, where integer division would give 0 for every channel
    // below 255; 102 becomes 0.4.
    for (auto& c : table) colours.push_back({c[0] / 255.0, c[1] / 255.0, c[2] / 255.0});
    return colours;
}

std::vector<CatalogueEntry> pictureCatalogue() {
    const char* nocolor[18] = {"1_08", "2_14", "3_04", "4_06",  "5_22",  "dummy", "7_07",  "8_10",  "9_12",
                               "10_14", "11_05", "12_14", "13_07", "14_12", "15_03", "16_04", "17_20", "dummy"};
    std::vector<CatalogueEntry> levels;
    // Ids start at 1 and the array at 0, so id 6 takes nocolor[5], "dummy". The loop bound and the
    // array size must change together.
    for (int id = 1; id <= 18; ++id) levels.push_back({id, nocolor[id - 1]});
    return levels;
}

GameConfig GameConfig::load(GlobalState& state, const Settings& settings, const std::string& platformName) {
    GameConfig config;
    state.packageName = settings.packageName;
    state.appleID = settings.appleID;
    state.kidozAdConfig.publisherID = settings.kidozPublisherID;
    state.kidozAdConfig.securityToken = settings.kidozSecurityToken;
    config.googleAnalyticsID = settings.googleAnalyticsID;
    // On any other platform name both optionals stay unset; the match is exact, including case.
    if (platformName == "Android") {
        config.admobAppID = settings.admobAppID;
        config.admobInsterstitialID = settings.admobInterstitialID;
    }
    config.adConfig = {
        {"enabled", true},
        {"dff", true},
        {"interstitial", {{"enabled", true}, {"network", "admob"}}},
        {"rewarded", {{"enabled", false}, {"network", "kidoz"}}},
        {"panelView", {{"enabled", true}, {"network", "kidoz"}, {"expandAfter", 180}}},
        {"levelScene", {{"enabled", true}, {"appId", 82}}},
    };
    config.colors = paletteColors();
    config.levels = pictureCatalogue();
    // These ids must match the "dummy" entries of pictureCatalogue().
    config.blankLevels = {6, 18};
    // A copy, so later changes to the state's list leave the record's own list alone.
    state.levels = config.levels;
    return config;
}

bool isDebugDevice(const Settings& settings, const std::string& deviceId) {
    // An empty id never counts as a test device, even if the settings list holds an empty entry.
    return !deviceId.empty() &&
           std::find(settings.debugDeviceIds.begin(), settings.debugDeviceIds.end(), deviceId) != settings.debugDeviceIds.end();
}

}  // namespace app
