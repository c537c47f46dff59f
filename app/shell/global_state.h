#pragma once
// The app's one global state table. Every subsystem reads and writes the fields it
// owns here, under the names the rest of the app uses for them. Values that may be
// missing are std::optional; data whose shape belongs to a later subsystem (ad
// experiments, collections) is kept as JSON exactly as stored.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/display/object.h"
#include "engine/sys/launch_options.h"

namespace app {

/// One picture of the catalogue: `id` equals its position (from 1).
struct CatalogueEntry {
    int id = 0;
    std::string nocolor;  ///< the frame never coloured; "dummy" for blank pictures
    friend bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};

/// One piece of a free drawing: a "circle" (dot) or a "line" (segment).
struct DrawingRecord {
    enum class Type { Circle, Line } type = Type::Circle;
    double x = 0, y = 0, radius = 0;                          ///< circle
    double startX = 0, startY = 0, endX = 0, endY = 0, strokeWidth = 0;  ///< line
    engine::Color fill{0, 0, 0, 1};  ///< saved as red, green, blue; alpha is always 1
    friend bool operator==(const DrawingRecord&, const DrawingRecord&) = default;
};

struct IconSize {
    double width = 0;
    double height = 0;
};

struct KidozAdConfig {
    std::string publisherID;    ///< a setting
    std::string securityToken;  ///< a secret setting: never logged
    std::string adPosition = "bottom";
    std::string handlePosition = "right";
};

/// What data.json holds, under the names the file and the state dump use (key
/// "uuid" for `UUID`). Defaults, fallbacks and the file's form of each field are in
/// one table, app/persistence/saved_fields.cpp, whose rows point into this struct;
/// UserData::init sets them all before any use.
struct SavedState {
    std::vector<CatalogueEntry> levels;
    std::map<int, std::vector<engine::Color>> fillData;  ///< picture id → every frame's fill
    std::map<int, std::vector<DrawingRecord>> drawData;
    /// picture id → the picture box its drawing was drawn in (content units); a picture
    /// without one was drawn in today's box (files written before the key existed).
    std::map<int, engine::Rect> drawBox;
    bool musicSetting{};
    bool soundSetting{};
    bool rewardSetting{};
    bool cviSetting{};
    double sizeSetting{};
    double speedSetting{};
    double cardFlipDelaySetting{};
    std::optional<std::string> audioLocale;
    std::int64_t numberOfLaunches{};
    std::int64_t sessions{};
    double cumulativeSecondsPlayed{};
    double noRatingSecondsPlayed{};
    bool rateApp{};
    std::optional<bool> adsDisabledByLocale;
    nlohmann::json abExperiments;  ///< package → experiment record
    std::string UUID;

    // Carried: written and read back, used by no screen of this app.
    std::optional<bool> userConsent;
    std::optional<double> gameMode;
    std::optional<double> difficulty;
    std::optional<double> levelToggle;
    std::optional<bool> didEnterGameScene;
    std::optional<std::int64_t> appLaunchTimeStamp;
    nlohmann::json completionPercentages;
    nlohmann::json highestPieces;
    nlohmann::json downloadedAppIDs;
    std::optional<bool> didShowVideoPrompt;
    nlohmann::json dinosCollected;
    nlohmann::json cardsCollected;
    std::optional<double> lastDino, lastDrop1, lastDrop2;
    nlohmann::json dinoTrophies;
    nlohmann::json dropTrophies;
    std::optional<double> puzzlesCompleted;
    std::vector<int> playedLevels;
};

/// The app's state table: the saved state, the values the configuration records and
/// start-up set, and the few the screens share while the app runs.
struct GlobalState : SavedState {
    // --- set by the configuration records ------------------------------------------
    std::string urlAppAmazon;
    std::string googleAnalyticsTestID;
    IconSize iconImage{120, 120};
    std::string backgroundImageLevel;
    std::string overlayImage;
    bool showSettingsButton = true;
    bool showCVISettingsButton = false;
    bool showDisableRewardsButton = false;
    bool showSlidersOnSettingsMenu = false;  ///< the settings' speed and size sliders
    bool hideFacebookButton = false;
    bool offlineMode = false;
    bool immersive = true;
    std::string engine;  ///< the kind of app, sent in crash reports
    double buttonWidth = 80;
    double buttonHeight = 80;
    bool staticScrollView = false;
    std::string useCustomMenuItem;
    std::string levelIcon;
    KidozAdConfig kidozAdConfig;
    std::string packageName;
    std::string appleID;

    // --- set by start-up -------------------------------------------------------------
    engine::Market Market = engine::Market::Google;  ///< never None: a build for no store follows Google's rules
    int LOG_LEVEL = 2;
    std::int64_t sessionTimeStamp = 0;  ///< seconds since the epoch
    std::int64_t ratingTimeStamp = 0;
    std::optional<std::int64_t> panelTimeStamp;
    bool shouldPromptForIosReview = false;
    bool reduceSize = false;           ///< an iPad: smaller promo heading and icon, shallower toasts

    // --- kept in memory only -------------------------------------------------------------
    double scrollPositionX = 0;
    double scrollPositionY = 0;
    std::optional<int> levelId;
    std::vector<engine::ObjectRef> items;  ///< the picture grid's items in build order; empty without a grid
    std::function<void()> parentLockCallback;
    std::optional<std::string> currentLocaleShort;
    /// Audio languages the language selector offers; unset: no screen offers a choice.
    std::optional<std::vector<std::string>> supportedAudioLocales;

    // --- ads ---------------------------------------------------------------------------
    engine::ObjectRef adPrompt;  ///< the menu's consent popup while the menu stands
};

}  // namespace app
