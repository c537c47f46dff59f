#pragma once
// The screen on which the child chooses a picture: the picture grid, a back arrow
// to the menu, the settings cogwheel behind the parental gate, and the moment that
// decides whether to ask for a store rating. Entered from the menu (scene parameter
// `fromMenu` true: the strip glides in), from the game scene's home button and from
// the settings scene; leads to the game scene, the menu and the settings scene.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/ads/ad_type.h"
#include "app/screens/scene_names.h"
#include "app/widgets/page_view.h"

namespace app {

class App;

/// The ad manager's calls this scene makes. Absent until the ad manager exists.
class LevelSceneAds {
public:
    virtual ~LevelSceneAds() = default;
    /// The configuration of an ad type (the panel); absent when none.
    virtual std::optional<nlohmann::json> getConfigForAdType(AdType adType) = 0;
    /// The configuration of a promotion (the level scene's promo tile); absent when none.
    virtual std::optional<nlohmann::json> getPromotionConfig(AdPromotion promotion) = 0;
    virtual bool areAdsEnabled() = 0;
    /// true: show the panel (true when it could be shown); false: hide it.
    virtual bool showLevelScenePanel(bool show) = 0;
};

/// The scene's neighbours that other work brings; each may be absent.
struct LevelSceneServices {
    LevelSceneAds* adManager = nullptr;   ///< borrowed; must outlive the scene
    std::function<void()> openParentLock;  ///< opens the parental gate, which runs `parentLockCallback`
    PromoTileMaker promoTile;              ///< makes the grid's promo tile
};

/// The panel ad: first attempt after the check, further attempts while it fails.
inline constexpr double kPanelFirstAttemptMs = 1000;
inline constexpr double kPanelRetryMs = 6000;
inline constexpr int kPanelRetries = 3;

/// Registers "LevelScene" with the app's scene manager. The grid module it uses
/// lives as long as the registration.
void registerLevelScene(App& app, LevelSceneServices services = {});

}  // namespace app

// Why it is shaped this way: the scene is rebuilt on every visit (entering any scene
// discards the others), so everything that must survive a visit lives in the global
// state (`levelId`, the saved scroll offset) or in the grid module. The ad manager,
// the parental gate and the promo tile are handed in, not looked up, so the scene
// works, and is tested, before they exist: without a gate the cogwheel stays shut.
//
//     app::registerLevelScene(app);
//     engine.scenes().gotoScene(app::kLevelSceneName, {.params = {.data = {{"fromMenu", true}}}});
