#pragma once
// GameScene: the screen on which a picture is coloured. A blurred background, the
// home, restart and save-photo buttons, and the session manager, which runs one
// colouring session: whether an interstitial is due, the board for `levelId`,
// restarts, and the end of the session when the scene is left. The save-photo
// button puts the picture, as coloured, into the device's photo gallery.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ads/ad_type.h"
#include "app/coloring/coloring_book.h"
#include "app/screens/scene_names.h"
#include "app/shell/global_state.h"
#include "engine/core/subscription.h"
#include "engine/runtime/engine.h"
#include "engine/sys/photo_gallery.h"

namespace app {

class App;


/// When the next interstitial is due; lives as long as the process, never stored.
struct AdSchedule {
    static constexpr double kAdDelaySeconds = 90;  ///< `adDelay`
    std::optional<double> nextAdTime;               ///< seconds since the epoch

    /// A session starts at `now`: sets the first due time, and answers whether an
    /// interstitial is to be shown (it then moves the due time on). `adsOn` is false
    /// while there is no ad manager or its ads are off; the due time then stays.
    bool sessionStarts(double now, bool adsOn);
    /// Seconds from `now` to the due time (negative when overdue).
    double delay(double now) const { return nextAdTime.value_or(now) - now; }
};

/// What the session manager asks of the ad manager, once there is one.
struct AdHooks {
    std::function<bool()> areAdsEnabled;
    std::function<void(AdType adType)> show;
};

/// `Manager`: one colouring session inside the game scene's group.
class SessionManager {
public:
    SessionManager(App& app, AdSchedule& schedule, const AdHooks& ads);
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    /// Starts the session in `group` for the picture `levelConfig` (its id in `levelId`).
    void initWithLevelConfig(engine::Group& group, const CatalogueEntry& levelConfig);
    /// Closes the board (saving it) and opens the picture again, white and without its drawing.
    void restart();
    /// Ends the session: the board closes and saves.
    void destroy();

    bool buttonsActive = true;
    ColoringBook* board() const { return board_.get(); }

private:
    void onSystemEvent(engine::SystemEvent event);
    /// `params` for the picture in `levelId`, in the session's group.
    BoardParams boardParams(BoardParams params) const;

    App& app_;
    AdSchedule& schedule_;
    const AdHooks& ads_;
    std::optional<CatalogueEntry> levelConfig_;
    engine::ObjectRef view_;  ///< the session's group
    std::unique_ptr<ColoringBook> board_;
    engine::Subscription systemListener_;
};

/// The name a saved picture gets in the photo gallery, without the extension:
/// "colouring-book_picture-3_2026-12-24" for `appFolder` "colouring-book", picture 3
/// on that local date. The gallery adds "_2", "_3", ... when it is taken.
std::string photoFileStem(std::string_view appFolder, int levelId, std::int64_t epochSeconds);
/// What every such name starts with ("colouring-book_picture-"): the app's own files in
/// a folder it shares with the person.
std::string photoFileStemPrefix(std::string_view appFolder);

/// Registers "GameScene" and answers the ad hooks its sessions read at every start,
/// empty until an ad manager fills them in. They live as long as the registration.
/// The save-photo button writes to the engine's photo gallery.
AdHooks& registerGameScene(engine::Engine& engine, App& app);

}  // namespace app

// Why the ad schedule and the photo gallery sit outside the scene: scenes are built
// afresh on every visit, but the due time of the next interstitial and the answer to
// the gallery's permission question (the engine keeps the gallery) hold for the run. The save-photo
// button writes outside the app, so it opens the parental gate first.
// The board is owned by the session, so a restart is simply a new board.
//
//     app::AdHooks& ads = app::registerGameScene(engine, app);
//     ads.areAdsEnabled = [&] { return adManager.areAdsEnabled(); };  // once there is an ad manager
//     state.levelId = 2;
//     engine.scenes().gotoScene(app::kGameSceneName);
