/*
 * Plays the part of an ad network: calls are recorded, outcomes come from `behaviour`, and start
 * and load results reach the handler later through timers. A load marks its type ready, a
 * full-screen show uses that ad up, and a tap or a timer closes it. shownType_ holds the
 * full-screen ad in progress, so one runs at a time. init() comes first, since events without a
 * handler are dropped.
 */
#include "app/ads/stand_in_ad_plugin.h"

#include "engine/anim/timers.h"

namespace app {

StandInAdPlugin::StandInAdPlugin(std::string network, StandInBehaviour behaviourIn, engine::Timers& timers,
                                 AdPlaceholder placeholder)
    : behaviour(std::move(behaviourIn)), network_(std::move(network)), timers_(timers),
      placeholder_(std::move(placeholder)) {}

StandInAdPlugin::~StandInAdPlugin() {
    // The waiting steps and the placeholder's tap callback hold `this`, so neither may outlive the
    // object.
    for (auto id : pending_) timers_.cancel(id);
    if (removePlaceholder_) removePlaceholder_();
}

std::size_t StandInAdPlugin::count(const std::string& op, const std::string& type) const {
    std::size_t n = 0;
    for (const Call& c : calls_) n += (c.op == op && (type.empty() || c.type == type)) ? 1 : 0;
    return n;
}

void StandInAdPlugin::later(double delayMs, std::function<void()> step) {
    auto id = timers_.after(delayMs, std::move(step));
    // Ids of timers no longer pending are dropped on each call, so the list does not grow with
    // every load and show.
    std::erase_if(pending_, [this](engine::TimerId t) { return !timers_.pending(t); });
    pending_.push_back(id);
}

void StandInAdPlugin::emit(AdEvent event) {
    if (handler_) handler_(event);
}

void StandInAdPlugin::init(AdEventHandler handler, const nlohmann::json& options) {
    // The options hold the network's secrets: they are recorded for tests, never logged.
    calls_.push_back({"init", "", options});
    handler_ = std::move(handler);
    const bool ok = behaviour.initSucceeds;
    later(behaviour.initDelayMs, [this, ok] {
        emit({.phase = ok ? "init" : "failed", .type = std::nullopt, .name = "adsRequest", .isError = !ok});
    });
}

void StandInAdPlugin::load(AdType adType, const nlohmann::json& options) {
    calls_.push_back({"load", name(adType), options});
    const bool ok = behaviour.loadSucceeds;
    later(behaviour.loadDelayMs, [this, adType, ok] {
        // Marked ready before the event, so a handler that shows the ad at once finds it loaded. A
        // failed load leaves an earlier ready ad in place.
        if (ok) loaded_[adType] = true;
        emit({.phase = ok ? "loaded" : "failed", .type = adType, .name = "adsRequest", .isError = !ok});
    });
}

bool StandInAdPlugin::isLoaded(AdType adType) const {
    auto it = loaded_.find(adType);
    return it != loaded_.end() && it->second;
}

void StandInAdPlugin::show(AdType adType, const nlohmann::json& options) {
    calls_.push_back({"show", name(adType), options});
    if (!isLoaded(adType)) return;
    if (adType == AdType::PanelView) {
        emit({.phase = "displayed", .type = adType, .name = "adsRequest"});
        return;
    }
    // Tested before the ready flag is cleared, so an ad refused here can still be shown later.
    // Panels returned above with their flag kept and can be shown again without a new load.
    if (showing()) return;
    loaded_[adType] = false;
    shownType_ = adType;
    emit({.phase = "displayed", .type = adType, .name = "adsRequest"});
    if (placeholder_) {
        removePlaceholder_ = placeholder_(network_ + " " + name(adType) + " (stand-in ad, tap to close)",
                                          [this] { closeShownAd(); });
    }
    if (adType == AdType::RewardedVideo && behaviour.rewardEarned) {
        // With a duration of 1000 ms the reward comes at 900 and the close at 1000. If a tap
        // closed the ad at 500 and nothing was shown since, shownType_ is empty at 900 and no
        // reward goes out.
        later(behaviour.adDurationMs * 0.9, [this] {
            if (shownType_ == AdType::RewardedVideo) {
                emit({.phase = behaviour.rewardPhase, .type = AdType::RewardedVideo, .name = "adsRequest"});
            }
        });
    }
    later(behaviour.adDurationMs, [this] { closeShownAd(); });
}

void StandInAdPlugin::closeShownAd() {
    if (!showing()) return;
    const std::optional<AdType> type = shownType_;
    shownType_.reset();
    if (removePlaceholder_) {
        auto remove = std::move(removePlaceholder_);
        removePlaceholder_ = nullptr;
        remove();
    }
    // Sent last, once the type is cleared and the placeholder gone, so the handler can show the
    // next ad from within this event.
    emit({.phase = behaviour.closePhase, .type = type, .name = "adsRequest"});
}

// Only recorded: an ad on screen stays and no event follows.
void StandInAdPlugin::hide(std::optional<AdType> adType) {
    calls_.push_back({"hide", adType ? name(*adType) : "", nullptr});
}

}  // namespace app
