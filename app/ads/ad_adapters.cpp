/*
 * Translates the phase-labelled events of each network's plug-in into the callbacks the ad manager
 * works with: a start's outcome, a load's result and the close of a full-screen ad. Starting a
 * plug-in hands it an event handler, which settles the pending start result first, then acts on
 * the phase and logs last. Loads through a plug-in are refused until its "init" event has arrived.
 * AdMob and AppLovin share the bookkeeping that turns away a second load of a type in flight,
 * Kidoz keeps its own listener, and the house adapter needs no plug-in.
 */
#include "app/ads/ad_adapters.h"

#include "app/analytics/analytics_client.h"

namespace app {
namespace {

constexpr const char* kTag = "Ads";

// Showing a full-screen ad sets the flag and the close event clears it, so the two calls have to
// stay paired. Without an analytics client this does nothing.
void ignoreAnalytics(const AdapterContext& context, bool ignore) {
    if (context.analytics) context.analytics->setIgnore(ignore);
}

void logResponse(const Logger& logger, const char* prefix, const AdEvent& e) {
    const std::string line = std::string(prefix) + (e.type ? name(*e.type) : "") + " " + e.name + ": phase " + e.phase + ", isError " +
                             (e.isError ? "true" : "false");
    if (e.isError) logger.error(kTag, line);
    else logger.dump(kTag, line);
}

/// Calls `completion` once and forgets it; the callback may set a new one.
void complete(AdCompletion& completion, std::optional<bool> value) {
    if (!completion) return;
    AdCompletion once = std::move(completion);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly. Doing
    // this after the call would wipe a callback set during it.
    completion = nullptr;
    once(value);
}

/// The start's outcome, told once: an error before it fails it, the "init" event
/// marks the network started and succeeds it.
void settleStart(const AdEvent& e, AdStartResult& result, bool& started) {
    // Once the result has been told it is empty, so a later error, such as a failed load, is not
    // taken for a failed start.
    if (e.isError && result) {
        auto once = std::move(result);
        result = nullptr;
        once(false);
    }
    if (e.phase == "init") {
        // Set before the result runs, because the manager's callback asks for loads at once and
        // load() returns early while this is false.
        started = true;
        if (result) {
            auto once = std::move(result);
            result = nullptr;
            once(true);
        }
    }
}

/// A full-screen ad closed: an interstitial completes with false, a rewarded video
/// with whether its reward was skipped, which then resets for the next one.
void completeFullScreen(AdCompletion& completion, AdType adType, bool& rewardSkipped) {
    if (!completion) return;
    const bool value = adType == AdType::Interstitial ? false : rewardSkipped;
    // Back to true before the callback runs, so the next rewarded video starts out as skipped.
    // Example: "reward" makes it false, the close reports false and the flag is true again; a
    // close without "reward" reports true.
    if (adType != AdType::Interstitial) rewardSkipped = true;
    complete(completion, value);
}

}  // namespace

bool AdLoadBookkeeping::begin(AdType adType, AdLoadListener listener) {
    // A refused load leaves the listener of the running one in place.
    if (inFlight_[adType]) return false;
    inFlight_[adType] = true;
    ++outstanding_;
    // One listener serves both types: with an interstitial and a rewarded load pending, the later
    // load's listener hears both results.
    listener_ = std::move(listener);
    return true;
}

void AdLoadBookkeeping::end(const std::string& network, AdType adType, bool success) {
    inFlight_[adType] = false;
    // Every accepted load ends here once, so the count falls with each result,
    // also for the reloads after a close that have no listener.
    if (outstanding_ > 0) --outstanding_;
    if (listener_) listener_(network, adType, success);
}

void AdLoadBookkeeping::forgetListenerWhenIdle() {
    // While another type's result is still due the listener has to stay, or that result would
    // reach nobody.
    if (outstanding_ == 0) listener_ = nullptr;
}

std::string admobSampleUnit(engine::Market market, AdType adType) {
    // Any market other than Google gets the second id of each pair.
    const bool google = market == engine::Market::Google;
    if (adType == AdType::Interstitial) {
        return google ? "ca-app-pub-3940256099942544/1033173712" : "ca-app-pub-3940256099942544/4411468910";
    }
    if (adType == AdType::RewardedVideo) {
        return google ? "ca-app-pub-3940256099942544/5224354917" : "ca-app-pub-3940256099942544/1712485313";
    }
    return {};
}

// --- AdMob ------------------------------------------------------------------------------

AdMobAdapter::AdMobAdapter(std::unique_ptr<AdPlugin> plugin, AdapterContext context)
    : plugin_(std::move(plugin)), context_(std::move(context)) {}

void AdMobAdapter::init(AdMobIds ids, AdStartResult result, bool designedForFamilies) {
    ids_ = std::move(ids);
    loads_.clearInFlight();
    ready_[AdType::Interstitial] = false;
    rewardSkipped_ = true;
    result_ = std::move(result);
    // The sample units replace the configured ones after ids_ is filled, so a debug device does
    // not request live ads. The app id stays as given.
    if (context_.debugDevice) {
        ids_.interstitial = admobSampleUnit(context_.state.Market, AdType::Interstitial);
        ids_.rewardedVideo = admobSampleUnit(context_.state.Market, AdType::RewardedVideo);
        context_.logger.warning(kTag, "AdMob: Using sample ad unit id's for *" + std::string(engine::name(context_.state.Market)) + "*");
    }
    families_ = designedForFamilies;
    context_.logger.debug(kTag, std::string("AdMob: Designed for families flag is ") + (families_ ? "true" : "false"));
    // Read once per init and sent with each load, so a changed consent level takes effect at the
    // next init. Level 2 gives true, levels 1, 0 and -1 give false.
    consent_ = context_.consent.consentLevel > 1;
    context_.logger.debug(kTag, std::string("AdMob: Consent flag is ") + (consent_ ? "true" : "false"));
    if (!startRequested_) {
        startRequested_ = true;
        // The handler holds a plain pointer to this adapter, so the adapter must stay alive for as
        // long as the plug-in can deliver events.
        plugin_->init([this](const AdEvent& e) { onEvent(e); },
                      {{"appId", ids_.app}, {"testMode", context_.debugDevice}});
    }
}

void AdMobAdapter::onEvent(const AdEvent& e) {
    settleStart(e, result_, started_);
    if (e.phase == "reward") {
        rewardSkipped_ = false;
    } else if (e.phase == "closed") {
        ignoreAnalytics(context_, false);
        if (e.type) {
            ready_[*e.type] = false;
            // The reload is requested before the completion runs, so the next ad is already on its
            // way when the app continues. It passes an empty listener, which replaces the previous
            // one.
            load(*e.type, nullptr, nullptr);
            completeFullScreen(completion_, *e.type, rewardSkipped_);
        }
    } else if ((e.phase == "loaded" || e.phase == "failed") && e.type) {
        // A failure without a type is the start failing (settled above), not a load.
        const bool ok = e.phase == "loaded";
        if (ok) ready_[*e.type] = true;
        loads_.end("admob", *e.type, ok);
    }
    loads_.forgetListenerWhenIdle();
    logResponse(context_.logger, "Admob: Response ", e);
}

// Answers from the flags kept by onEvent, not from the plug-in: "loaded" sets a type's flag and
// "closed" clears it.
bool AdMobAdapter::isLoaded(AdType adType) const {
    if (!fullScreen(adType)) return false;
    auto it = ready_.find(adType);
    return it != ready_.end() && it->second;
}

void AdMobAdapter::load(AdType adType, const nlohmann::json&, AdLoadListener listener) {
    // This and the other early returns below never call the listener, so a caller cannot count on
    // hearing a result for each request.
    if (!started_) return;
    const std::string unit = adType == AdType::Interstitial    ? ids_.interstitial
                             : adType == AdType::RewardedVideo ? ids_.rewardedVideo
                                                               : std::string();
    // Checked before begin(), since a type marked in flight with no request sent would block its
    // later loads. A panel also ends here, having no unit.
    if (unit.empty()) {
        context_.logger.error(kTag, std::string("Admob: No ID found for loading ad type ") + name(adType));
        return;
    }
    if (!loads_.begin(adType, std::move(listener))) {
        context_.logger.debug(kTag, "Admob: Ignoring cache request, already in progress");
        return;
    }
    context_.logger.debug(kTag, "Admob: Loading ad unit " + unit);
    plugin_->load(adType, {{"adUnitId", unit},
                           {"childSafe", families_},
                           {"designedForFamilies", families_},
                           {"hasUserConsent", consent_}});
}

void AdMobAdapter::show(AdType adType, const nlohmann::json&) {
    ignoreAnalytics(context_, true);
    plugin_->show(adType, nullptr);
}

void AdMobAdapter::hide(AdType) { plugin_->hide(std::nullopt); }

// --- AppLovin ---------------------------------------------------------------------------

AppLovinAdapter::AppLovinAdapter(std::unique_ptr<AdPlugin> plugin, AdapterContext context, std::string sdkKey)
    : plugin_(std::move(plugin)), context_(std::move(context)), sdkKey_(std::move(sdkKey)) {}

void AppLovinAdapter::init(AdStartResult result) {
    result_ = std::move(result);
    plugin_->init([this](const AdEvent& e) { onEvent(e); }, {{"sdkKey", sdkKey_}});
}

void AppLovinAdapter::onEvent(const AdEvent& e) {
    settleStart(e, result_, started_);
    // This network's finished playback plays the part of AdMob's "reward", and "hidden" that of
    // "closed".
    if (e.phase == "playbackEnded") {
        rewardSkipped_ = false;
    } else if (e.phase == "hidden") {
        ignoreAnalytics(context_, false);
        if (e.type) {
            load(*e.type, nullptr, nullptr);
            completeFullScreen(completion_, *e.type, rewardSkipped_);
        }
    } else if ((e.phase == "loaded" || e.phase == "failed") && e.type) {
        loads_.end("applovin", *e.type, e.phase == "loaded");
    }
    loads_.forgetListenerWhenIdle();
    logResponse(context_.logger, "Applovin: Response ", e);
}

// The plug-in tracks readiness itself, so no flags are kept here.
bool AppLovinAdapter::isLoaded(AdType adType) const { return plugin_->isLoaded(adType); }

void AppLovinAdapter::load(AdType adType, const nlohmann::json&, AdLoadListener listener) {
    if (!started_) return;
    if (!loads_.begin(adType, std::move(listener))) {
        context_.logger.debug(kTag, "Applovin: Ignoring cache request, already in progress");
        return;
    }
    context_.logger.debug(kTag, std::string("Applovin: Caching ") + name(adType));
    plugin_->load(adType, nullptr);
}

void AppLovinAdapter::show(AdType adType, const nlohmann::json&) {
    ignoreAnalytics(context_, true);
    plugin_->show(adType, nullptr);
}

// --- Kidoz ------------------------------------------------------------------------------

KidozAdapter::KidozAdapter(std::unique_ptr<AdPlugin> plugin, AdapterContext context)
    : plugin_(std::move(plugin)), context_(std::move(context)) {}

void KidozAdapter::init(const std::string& publisherID, const std::string& securityToken, AdStartResult result) {
    // A new start closes the gate again: loads are refused until the next "init" event.
    started_ = false;
    inFlight_.clear();
    result_ = std::move(result);
    plugin_->init([this](const AdEvent& e) { onEvent(e); },
                  {{"publisherID", publisherID}, {"securityToken", securityToken}});
}

void KidozAdapter::onEvent(const AdEvent& e) {
    settleStart(e, result_, started_);
    if (e.phase == "closed") {
        // A closing panel neither touches analytics, which its show never paused, nor triggers a
        // reload.
        if (e.type && fullScreen(*e.type)) {
            ignoreAnalytics(context_, false);
            load(*e.type, nullptr, nullptr);
        }
        // Runs for a closing panel too. The empty value means this network says nothing about a
        // reward.
        complete(completion_, std::nullopt);
    } else if ((e.phase == "loaded" || e.phase == "failed") && e.type) {
        inFlight_[*e.type] = false;
        // Unlike the counting adapters, the listener is kept after the result, so reloads after a
        // close are reported to it as well.
        if (listener_) listener_("kidoz", *e.type, e.phase == "loaded");
    }
    logResponse(context_.logger, "Kidoz: Response ", e);
}

bool KidozAdapter::isLoaded(AdType adType) const { return plugin_->isLoaded(adType); }

void KidozAdapter::load(AdType adType, const nlohmann::json& options, AdLoadListener listener) {
    if (!started_) {
        context_.logger.warning(kTag, "Kidoz: load called before init done");
        return;
    }
    context_.logger.debug(kTag, std::string("Kidoz: Caching ") + name(adType));
    inFlight_[adType] = true;
    // A reload after a close has no listener of its own and keeps the one remembered.
    if (listener) listener_ = std::move(listener);
    // The placement options go through unchanged; the panel's position travels in them.
    plugin_->load(adType, options);
}

void KidozAdapter::show(AdType adType, const nlohmann::json& options) {
    if (fullScreen(adType)) ignoreAnalytics(context_, true);
    plugin_->show(adType, options);
}

void KidozAdapter::hide(AdType adType) {
    context_.logger.debug(kTag, std::string("Kidoz: hide(") + name(adType) + ")");
    plugin_->hide(adType);
}

// --- house ------------------------------------------------------------------------------

HouseAdapter::HouseAdapter(AdapterContext context) : context_(std::move(context)) {}

void HouseAdapter::init(const std::string&, AdStartResult result) {
    if (result) result(true);
}

void HouseAdapter::load(AdType, const nlohmann::json&, AdLoadListener listener) {
    // There is nothing to fetch, so the listener is told before load() returns, and for an
    // interstitial whichever type was asked for.
    if (listener) listener("house", AdType::Interstitial, true);
}

void HouseAdapter::show(AdType adType, const nlohmann::json&) {
    if (adType != AdType::Interstitial) return;
    if (!context_.showMoreGames) {
        context_.logger.warning(kTag, "House: no more-games screen in this build");
        // Completing at once lets a caller that waits for the close carry on although no screen
        // opened.
        complete(completion_, std::nullopt);
        return;
    }
    // The completion is looked up when the screen closes, so one set while it is open is the one
    // called. The adapter must outlive the screen.
    context_.showMoreGames([this] { complete(completion_, std::nullopt); });
}

}  // namespace app
