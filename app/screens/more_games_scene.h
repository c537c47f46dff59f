#pragma once
// The more-games screen: a vertically scrolling list of the maker's other apps, as
// icons with their names, either one list that starts with the app the menu promotes
// or titled groups, as the promo document says. Apps the store does not offer, the
// own app and (in Android stores) installed apps are left out. A tap opens the app's
// store page, behind the parental gate when the document asks for it.
//
// Reached from the menu's promo icon (an ordinary scene change) or shown by the house
// ad network as an overlay in place of an interstitial: the scene data then holds
// `actAsInterstitial` = true, and the scene parameters' callback runs once the
// overlay has been closed and hidden.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "app/screens/scene_names.h"
#include "engine/runtime/engine.h"
#include "engine/sys/installed_apps.h"
#include "engine/sys/launch_options.h"

namespace app {

class App;
class PromoInfo;
class Logger;
struct GlobalState;

/// Where the next icon goes: four (or two) per row, centres at 0.14, 0.38, 0.62 and
/// 0.86 of the width (0.267 and 0.733 with two), rows 1.4 icon sizes apart, a group
/// header pushing the row below it.
class PlaceCursor {
public:
    /// `startY`: the centre line of the first row when no header comes first.
    PlaceCursor(float contentWidth, int iconsPerRow, float iconSize, float startY);
    /// The centre of the next icon. With `header`, a header bar goes first; its centre
    /// line is written to `*headerY` (70 when it is the first thing placed).
    engine::Vec2 place(bool header, float* headerY = nullptr);

private:
    float step_, iconSize_;
    int perRow_;
    float x_ = 0, y_;
    int inRow_ = 0;
    bool placedAny_ = false;
};

/// One app the screen shows, in screen order.
struct MoreGamesApp {
    nlohmann::json id;
    nlohmann::json record;
    std::string icon;           ///< the record's icon, or the experiment variant assigned to this user
    bool experiment = false;    ///< the app runs an icon experiment
    int count = 0;              ///< position for the pop-in delay, from 1
    engine::Vec2 centre;        ///< icon centre in the scroll view
    std::optional<std::string> header;  ///< a group header bar put just before this app
    float headerY = 0;
};

struct MoreGamesPlan {
    bool hasList = false;   ///< false: the document has no usable list; no icons
    bool groupMode = false;
    std::vector<MoreGamesApp> apps;
    int filteredOut = 0;    ///< apps hidden because they are installed
    float scrollHeight = 0;
};

struct MoreGamesPlanDef {
    float contentWidth = 0;
    int iconsPerRow = 4;
    float iconSize = 80;
    float titleBottom = 0;  ///< the title's bottom edge before any group-mode shift
    bool actAsInterstitial = false;
    engine::Market market = engine::Market::Google;
    std::string ownPackage;
    bool simulator = true;  ///< the simulator never asks for installed apps
    const engine::InstalledApps* installed = nullptr;
};

/// Which apps the screen shows, in which order and where. Reads the document through
/// `info` (assigning experiment variants on the way); whatever of the document has
/// the wrong shape is skipped with a line under "Promo".
MoreGamesPlan planMoreGames(PromoInfo& info, GlobalState& state, const Logger& logger, const MoreGamesPlanDef& def);

/// Registers the screen under kMoreGamesSceneName; `engine` and `app` must outlive it.
void registerMoreGamesScene(engine::Engine& engine, App& app);

/// How long the overlay takes to slide up, milliseconds.
inline constexpr double kMoreGamesOverlayMs = 500;

/// Shows the screen over the current scene in place of an interstitial ad, with the
/// interstitial list and referrer. `callback` (may be empty) runs once, after the
/// overlay has been closed by its close button or the back key and has faded out.
void showMoreGamesAsInterstitial(engine::SceneManager& scenes, std::function<void()> callback);

}  // namespace app

// Why the plan is apart from the scene: which apps appear, in which order and where
// is the part the promo document steers, so it is computed as plain data first, and
// the scene only turns each entry into its icon, name and advertisement frame.
//
//     registerMoreGamesScene(engine, colouringBook);
//     engine.scenes().gotoScene(kMoreGamesSceneName,
//                               {.effect = engine::SceneEffect::FromBottom, .timeMs = app.promoInfo().settings().fadeTime});
//     showMoreGamesAsInterstitial(engine.scenes(), [&] { interstitialClosed(); });
