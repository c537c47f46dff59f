#pragma once
// The prompt that asks for a store rating: a seasonal character with a bubble
// (yes / no), or a native alert on a portrait screen, and the rules that say when
// the scenes show it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/rating/bubble_popup.h"
#include "engine/sys/launch_options.h"

namespace engine {
class Engine;
}

namespace app {

class App;
struct GlobalState;

/// The character of the season: an image sheet of two frames, their size and a sound.
struct RatingCharacter {
    std::string sheet;
    float frameWidth = 0;
    float frameHeight = 0;
    std::string sound;
};

/// December: Santa; 10 October to 3 November: the Halloween cat; else the unicorn.
/// `month` from 1, `day` from 1.
RatingCharacter ratingCharacter(int month, int day);
/// The character for the local date at `epochSeconds`.
RatingCharacter ratingCharacterAt(std::int64_t epochSeconds);

/// What the rules read: the globals of the rating prompt and where it belongs.
struct RatingFacts {
    std::int64_t now = 0;              ///< seconds since the epoch
    std::int64_t ratingTimeStamp = 0;  ///< the launch, or the last No
    double noRatingSecondsPlayed = 0;  ///< play counted over earlier launches; -300 after No
    std::int64_t numberOfLaunches = 0;
    bool rateApp = false;
    engine::Market market = engine::Market::Google;
    bool offlineMode = false;
    std::string popupScene = "menuScene";  ///< the scene that shows the popup
};

/// The facts as the app holds them now: its globals, its clock, and the configured
/// `ratingPopup` ("menuScene" when none is configured).
RatingFacts ratingFacts(engine::Engine& engine, App& app);

inline constexpr double kRatingUnratedSeconds = 300;
inline constexpr std::int64_t kRatingElapsedSeconds = 120;

struct RatingDecision {
    bool show = false;
    std::int64_t elapsedSeconds = 0;
    double unratedSeconds = 0;
    std::string conditions;  ///< the seven lines the level scene logs, joined by line feeds
};

/// The level scene's rule: shown when unrated seconds reach 300, more than 120
/// seconds have passed in this run (or since the last No), the user has not rated,
/// the market is not "apple", the app is online and the popup belongs to the level scene.
RatingDecision levelSceneRatingDue(const RatingFacts& facts);

/// The menu's rule: the fourth launch, not rated, not the Apple market, and the popup
/// belongs to the menu.
bool menuRatingDue(const RatingFacts& facts);

/// The store page link for `market` (empty where no page is opened, as on Samsung).
std::string ratingStoreUrl(const GlobalState& state);

/// Makes the rating popup for the current local date; the caller inserts it into its
/// scene's view. Yes rates (store page per market) and ends all asking; No postpones.
std::unique_ptr<BubblePopup> createRatingPopup(engine::Engine& engine, App& app);

/// The level scene's use of the prompt on an entry (not the one from the menu's play
/// button while the scroll preview runs): logs the conditions under "Rating Popup"
/// and, when due, dims `view` and brings the popup in; `ready` runs once it has gone.
/// Null when not due: the caller goes on at once. The scene calls cancel() on it when left.
BubblePopup* showLevelSceneRatingIfDue(engine::Engine& engine, App& app, engine::Group& view,
                                       std::function<void()> ready);

/// The platform's own review prompt, once, when start-up flagged it (iOS); clears the flag.
void askPlatformReviewIfFlagged(engine::Engine& engine, GlobalState& state);

}  // namespace app

// Why the rules are plain functions over a facts record: both scenes ask the same
// two functions, the level scene logs every condition, and tests pin the boundaries
// (120 s elapsed, 300 s unrated) without a clock or a scene.
//
//     // the level scene, on an entry that runs no scroll preview:
//     ratingPopup_ = showLevelSceneRatingIfDue(engine, app, view(), [this] { ready(); });
//     if (!ratingPopup_) ready();
//     // the menu, when it is built:
//     ratingDue_ = menuRatingDue(ratingFacts(engine, app));
