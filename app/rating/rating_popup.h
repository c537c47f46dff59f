#pragma once
// The prompt that asks for a store rating: a seasonal character with a bubble
// (yes / no), or a native alert on a portrait screen, and the rules that say when
// the scenes show it.

#include <cstdint>
#include <memory>
#include <string>

#include "app/rating/bubble_popup.h"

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

/// What the level scene's rule reads.
struct RatingFacts {
    std::int64_t now = 0;              ///< seconds since the epoch
    std::int64_t ratingTimeStamp = 0;  ///< the launch, or the last No
    double noRatingSecondsPlayed = 0;  ///< play counted over earlier launches; -300 after No
    bool rateApp = false;
    std::string market;
    bool offlineMode = false;
};

struct RatingDecision {
    bool show = false;
    std::int64_t elapsedSeconds = 0;
    double unratedSeconds = 0;
};

/// Shown when unrated seconds reach 300, more than 120 seconds have passed in this
/// run, the user has not rated, the market is not "apple" and the app is online.
RatingDecision levelSceneRatingDue(const RatingFacts& facts);

/// The menu's rule: the fourth launch, not rated, not the Apple market.
bool menuRatingDue(std::int64_t numberOfLaunches, bool rateApp, const std::string& market);

/// The store page link for `market` (empty where no page is opened, as on Samsung).
std::string ratingStoreUrl(const GlobalState& state);

/// Makes the rating popup for the current local date; the caller inserts it into its
/// scene's view. Yes rates (store page per market) and ends all asking; No postpones.
std::unique_ptr<BubblePopup> createRatingPopup(engine::Engine& engine, App& app);

/// The level scene's use of the prompt on an entry (not the one from the menu's play
/// button while the scroll preview runs): logs the conditions under "Rating" and,
/// when due, dims `view` and brings the popup in; `ready` runs once it has gone. Null
/// when not due: the caller goes on at once. The scene calls cancel() on it when left.
BubblePopup* showLevelSceneRatingIfDue(engine::Engine& engine, App& app, engine::Group& view,
                                       std::function<void()> ready);

/// The platform's own review prompt, once, when start-up flagged it (iOS); clears the flag.
void askPlatformReviewIfFlagged(engine::Engine& engine, GlobalState& state);

}  // namespace app

// Why the rules are plain functions over a facts record: the scenes log every
// condition and tests pin the boundaries (120 s elapsed, 300 s unrated) without a
// clock or a scene.
//
//     auto decision = levelSceneRatingDue({.now = now, .ratingTimeStamp = state.ratingTimeStamp, ...});
//     if (decision.show) {
//         auto& popup = view.insert(createRatingPopup(engine, app));
//         popup.setOnCloseCallback([&] { popup.hideDarkBox([this] { ready(); }); });
//         popup.showDarkBox(view);
//         popup.show(true);
//     }
