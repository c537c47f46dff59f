/*
 * Picks a character by local date, gathers the app's globals into a facts record, and applies two
 * rules that say whether a rating prompt is due. The rules just read that record; the globals
 * change in the popup's callbacks and in the hand-off to the store. For the level scene the path
 * runs from facts to decision to log, then to a popup placed in the view. Yes passes the parental
 * gate before a store opens, while No moves the counters back. The callbacks hold the engine, the
 * app and its state by reference, so these must outlive the popup.
 */
#include "app/rating/rating_popup.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "app/analytics/analytics_client.h"
#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/core/clock.h"
#include "engine/runtime/engine.h"
#include "engine/sys/native.h"

namespace app {

RatingCharacter ratingCharacter(int month, int day) {
    if (month == 12) return {"Resource/Images/Buttons/winter_santa_256.png", 173, 256, "Resource/Sounds/santa.mp3"};
    // Both ends are inclusive: 9 October still gives the unicorn, 10 October and 3 November the
    // cat, 4 November the unicorn again.
    if ((month == 10 && day >= 10) || (month == 11 && day <= 3)) {
        return {"Resource/Images/Buttons/halloween_cat_256.png", 208, 256, "Resource/Sounds/lion1.mp3"};
    }
    return {"Resource/Images/Buttons/fairytale_unicorn_256.png", 256, 242, "Resource/Sounds/rate.mp3"};
}

RatingCharacter ratingCharacterAt(std::int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_mon counts from 0, so December arrives as 11 and is passed on as 12.
    return ratingCharacter(local.tm_mon + 1, local.tm_mday);
}

RatingFacts ratingFacts(engine::Engine& engine, App& app) {
    const GlobalState& state = app.state();
    const std::string& configured = app.engineConfig().ratingPopup;
    return {.now = engine.clock().epochWholeSeconds(),
            .ratingTimeStamp = state.ratingTimeStamp,
            .noRatingSecondsPlayed = state.noRatingSecondsPlayed,
            .numberOfLaunches = state.numberOfLaunches,
            .rateApp = state.rateApp,
            .market = state.Market,
            .offlineMode = state.offlineMode,
            .popupScene = configured.empty() ? "menuScene" : configured};
}

RatingDecision levelSceneRatingDue(const RatingFacts& f) {
    RatingDecision d;
    d.elapsedSeconds = f.now - f.ratingTimeStamp;
    // Adds the time since the stamp to the time stored earlier. After a No the stored part is -300
    // and the stamp is fresh, so 600 seconds must pass before the sum reaches 300.
    d.unratedSeconds = f.noRatingSecondsPlayed + static_cast<double>(d.elapsedSeconds);
    // The two limits differ at the edge: the sum may equal its limit, the elapsed time must exceed
    // it. With 180 stored seconds, 120 elapsed give a sum of 300 but no popup; 121 elapsed give
    // 301 and pass both.
    d.show = d.unratedSeconds >= kRatingUnratedSeconds && d.elapsedSeconds > kRatingElapsedSeconds && !f.rateApp &&
             f.market != engine::Market::Apple && !f.offlineMode && f.popupScene == "levelScene";
    // Whole numbers print without a fraction, as the counters usually are.
    auto number = [](double v) {
        // A double that survives the trip through int64 is dumped as an integer, so 300.0 prints
        // as 300 while 300.5 keeps its fraction.
        nlohmann::json j = v == static_cast<double>(static_cast<std::int64_t>(v))
                               ? nlohmann::json(static_cast<std::int64_t>(v))
                               : nlohmann::json(v);
        return j.dump();
    };
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    // Built whether or not the popup is due, so the log also shows which condition held it back.
    d.conditions = "Conditions:\nSeconds: " + number(d.unratedSeconds) + "/" + number(kRatingUnratedSeconds) +
                   "\nSession length: " + std::to_string(d.elapsedSeconds) + "/" +
                   std::to_string(kRatingElapsedSeconds) + "\nRate App: " + flag(f.rateApp) + "\nMarket: " + std::string(engine::name(f.market)) +
                   "\nOffline Mode: " + flag(f.offlineMode) + "\nPopup Scene: " + f.popupScene;
    return d;
}

bool menuRatingDue(const RatingFacts& f) {
    // Tests for exactly 4, so a higher count does not qualify. Taking the popup out sets the count
    // to 1, and it must climb to 4 again before the menu's rule holds once more. Neither play time
    // nor offline mode is looked at here.
    return f.numberOfLaunches == 4 && !f.rateApp && f.market != engine::Market::Apple && f.popupScene == "menuScene";
}

std::string ratingStoreUrl(const GlobalState& state) {
    if (state.Market == engine::Market::Amazon) return state.urlAppAmazon + state.packageName;
    if (state.Market == engine::Market::Apple) return "https://apps.apple.com/app/id" + state.appleID + "?action=write-review&mt=8";
    // Google ends here as well, because rate() opens its store page natively instead of through a
    // link.
    return {};
}

namespace {

void rate(engine::Engine& engine, App& app) {
    GlobalState& state = app.state();
    if (AnalyticsClient* analytics = app.analytics()) analytics->event("Rating", "Yes", "", 1);
    // Set before the store is opened, so both rules stop asking even when the market has no page
    // to open.
    state.rateApp = true;
    if (state.Market == engine::Market::Google) {
        engine.native().showStorePage(state.packageName, engine::Market::Google);
    } else if (const std::string url = ratingStoreUrl(state); !url.empty()) {
        engine.native().openUrl(url);
    }
}

/// Yes leads out of the app to the store, so a grown-up opens the way first, as for
/// every other way out.
void rateThroughGate(engine::Engine& engine, App& app) {
    app.parentLock().open([&engine, &app] { rate(engine, app); });
}

}  // namespace

std::unique_ptr<BubblePopup> createRatingPopup(engine::Engine& engine, App& app) {
    GlobalState& state = app.state();
    const Translation& tr = app.translation();
    const RatingCharacter character = ratingCharacterAt(engine.clock().epochWholeSeconds());
    BubblePopupDef def{
        .sheet = character.sheet,
        .frameWidth = character.frameWidth,
        .frameHeight = character.frameHeight,
        .sound = character.sound,
        .text = tr.getString(TextId::RatingTitle) + " " + tr.getString(TextId::RatingText),
        .align = engine::TextAlign::Center,
        .right = {.label = tr.getString(TextId::Yes), .fill = {0.2f, 0.7f, 0.2f, 1}, .labelColor = {1, 1, 1, 1},
                  .onPress = [&engine, &app](BubblePopup& popup) {
                      popup.show(false, true);
                      rateThroughGate(engine, app);
                  }},
        .left = {.label = tr.getString(TextId::No),
                 .onPress = [&engine, &state](BubblePopup& popup) {
                     state.noRatingSecondsPlayed = -300;
                     state.ratingTimeStamp = engine.clock().epochWholeSeconds();
                     popup.show(false);
                 }},
        .onTakeOut = [&state, &app](bool skipTracking) {
            AnalyticsClient* analytics = app.analytics();
            if (!skipTracking && analytics) analytics->event("Rating", "Yes", "", 0);
            state.numberOfLaunches = 1;
        },
        .onCancelWhileShown = [&state] { state.numberOfLaunches = 1; },
        .portrait = [&engine, &app, &tr] {
            engine.native().showAlert(tr.getString(TextId::RatingTitle), tr.getString(TextId::RatingText),
                                      {tr.getString(TextId::Yes), tr.getString(TextId::No)},
                                      [&engine, &app](int button) {
                                          // Answers follow the order of the labels, so 1 is taken
                                          // as Yes; another answer changes nothing here.
                                          if (button == 1) rateThroughGate(engine, app);
                                      });
        },
    };
    auto popup = std::make_unique<BubblePopup>(engine, std::move(def));
    popup->name = "ratingPopup";
    return popup;
}

BubblePopup* showLevelSceneRatingIfDue(engine::Engine& engine, App& app, engine::Group& view,
                                       std::function<void()> ready) {
    const RatingDecision d = levelSceneRatingDue(ratingFacts(engine, app));
    app.logger().dump("Rating Popup", d.conditions);
    if (!d.show) return nullptr;
    BubblePopup& popup = view.insert(createRatingPopup(engine, app));
    // ready is handed to hideDarkBox() instead of being called here, so the scene waits for the
    // dimming to go as well as the popup.
    popup.setOnCloseCallback([&popup, ready] { popup.hideDarkBox(ready); });
    popup.showDarkBox(view);
    popup.show(true);
    return &popup;
}

void askPlatformReviewIfFlagged(engine::Engine& engine, GlobalState& state) {
    if (!state.shouldPromptForIosReview) return;
    // Cleared before the request, so that a later entry does not ask again.
    state.shouldPromptForIosReview = false;
    engine.native().requestReview();
}

}  // namespace app
