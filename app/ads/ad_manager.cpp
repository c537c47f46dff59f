/*
 * Decides whether ads may run and which network serves each ad type. Initialisation picks a
 * configuration, passes the locale, consent and market gates, builds one ordered network list per
 * type, creates the adapters and starts them. A successful start caches the types for which that
 * network comes first; a failed start removes it from the lists, and a failed load moves on to the
 * next network. Showing or hiding picks the first loaded network in the list and requests a load
 * when there is none. Callbacks from adapters check a shared alive flag before touching the
 * manager.
 */
#include "app/ads/ad_manager.h"

#include <algorithm>
#include <cctype>

#include "app/ads/ad_config.h"
#include "app/ads/gdpr_manager.h"
#include "engine/core/clock.h"

namespace app {
namespace {

constexpr const char* kTag = "Ads";

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// waterfall() returns a reference, so the empty case needs a list that outlives the call.
const std::vector<std::string> kNoNetworks;

}  // namespace

AdManagerNew::AdManagerNew(AdManagerSetup setup) : setup_(std::move(setup)) {}

// Callbacks still held elsewhere test this flag. Clearing it here also covers events that arrive
// while the members are being destroyed.
AdManagerNew::~AdManagerNew() { *alive_ = false; }

void AdManagerNew::init(bool checkConsent) {
    const Logger& log = setup_.logger;
    GlobalState& state = setup_.state;

    nlohmann::json source = setup_.remoteConfig ? setup_.remoteConfig() : nlohmann::json();
    // An empty object counts as no configuration, so {} from the remote side falls back to the
    // built-in one.
    if (!source.is_object() || source.empty()) {
        log.debug(kTag, "Did not find remote configuration");
        if (setup_.builtInConfig.is_object() && !setup_.builtInConfig.empty()) {
            log.debug(kTag, "Found GameConfig configuration");
            source = setup_.builtInConfig;
        } else {
            log.debug(kTag, "Did not find any configuration, disabling ads");
            source = {{"enabled", false}};
        }
    } else {
        log.debug(kTag, "Found remote configuration");
    }

    adConfig_ = adConfigCopy(source, log);
    // Cleared before the gates below, so an init that stops early does not leave the entries of a
    // previous one visible.
    for (auto* entry : {&interstitialConfig_, &rewardedConfig_, &panelConfig_, &levelSceneConfig_, &menuSceneConfig_}) {
        *entry = nlohmann::json::object();
    }
    // value() throws when the stored type does not match, and adConfigCopy has made sure that a
    // present "enabled" is a boolean. A missing one means off.
    const bool enabled = adConfig_.value("enabled", false) == true;

    // Counted before this launch is added: 0 on a new install, 1 on the second launch.
    if (enabled && adConfig_.contains("noAdLocales") && state.numberOfLaunches < 2) {
        const std::string device = lower(setup_.deviceLocale);
        for (const auto& locale : adConfig_["noAdLocales"]) {
            // Whole texts are compared without regard to case: "de-DE" matches "de-de", but "de"
            // does not match "de-DE".
            if (locale.is_string() && lower(locale.get<std::string>()) == device) {
                // Nothing in this class resets the flag, so it also stops later inits, whatever
                // the launch count is by then.
                state.adsDisabledByLocale = true;
                log.debug(kTag, "Ads switched off for good for locale " + setup_.deviceLocale);
            }
        }
    }

    // Only the house network runs here, which shares nothing with anyone; the consent
    // prompt is never shown, so a gate waiting for it would keep even that off.
    if (checkConsent && setup_.kidsSafe) {
        log.debug(kTag, "Kids-safe build: consent not asked, continuing init with the house network only");
    } else if (checkConsent) {
        switch (setup_.gdpr.get_consent()) {
            case -1:
                if (!setup_.gdpr.is_eu()) {
                    log.debug(kTag, "Non-EU user, setting GDPR consent (level 2), continuing init");
                    setup_.gdpr.set_consent(2);
                } else {
                    log.debug(kTag, "EU user with undefined consent (level -1), aborting init");
                    // No network list is built and no adapter started on this path; init has to be
                    // called again once a consent level is known.
                    return;
                }
                break;
            case 0:
                log.debug(kTag, "User with consent not required (level 0), continuing init");
                break;
            case 1:
                log.debug(kTag, "User with consent (level 1), continuing init");
                break;
            // Takes in level 2 and any value not named above.
            default:
                log.debug(kTag, "User with consent (level 2), continuing init");
                break;
        }
    }

    const bool amazonOrApple = state.Market == engine::Market::Amazon || state.Market == engine::Market::Apple;
    const bool disabledByLocale = state.adsDisabledByLocale.value_or(false);
    // Any one of these is enough to stop here, before adapters exist, so on Amazon and Apple no
    // third-party plug-in is created by this call.
    if (state.offlineMode || !enabled || disabledByLocale || amazonOrApple) {
        log.debug(kTag, "Ads Disabled, not initialized (see dump)");
        log.dump(kTag, std::string("offlineMode: ") + (state.offlineMode ? "true" : "false"));
        log.dump(kTag, std::string("enabled: ") + (enabled ? "true" : "false"));
        log.dump(kTag, std::string("adsDisabledByLocale: ") + (disabledByLocale ? "true" : "false"));
        if (!enabled) log.warning(kTag, "Ads disabled in config");
        // Here a missing "enabled" counts as allowed, while the gate above treats it as off. Only
        // an explicit false also removes the promotion tiles.
        if (amazonOrApple && adConfig_.value("enabled", true) != false) {
            log.warning(kTag, "App configured for " + std::string(engine::name(state.Market)) + ", third-party ads disabled!!!");
            // levelScene decides for both tiles: when it is enabled, the menuScene entry is kept
            // whatever its own flag says.
            if (entryEnabled(adConfig_.value("levelScene", nlohmann::json()))) {
                levelSceneConfig_ = adConfig_.value("levelScene", nlohmann::json::object());
                menuSceneConfig_ = adConfig_.value("menuScene", nlohmann::json::object());
                log.warning(kTag, "Keeping the levelScene entry for the promotion tile");
                log.warning(kTag, "Keeping the menuScene entry for the promotion tile");
                reportPromotion("levelScene", "LevelScene");
                reportPromotion("menuScene", "MenuScene");
            }
        }
        return;
    }

    // Each call builds the lists afresh, so a second init never doubles a network.
    waterfall_.clear();
    for (const auto& [key, entry] : adConfig_.items()) {
        if (!entry.is_object() || !entry.contains("network")) continue;
        const std::optional<AdType> type = parseAdType(key);
        // Drops the scene entries and any other key that is not an ad type.
        if (!type) continue;
        if (!entryEnabled(entry)) continue;
        auto& list = waterfall_[*type];
        for (const std::string& network : entryNetworks(entry)) {
            // An unsuitable network is left out and the order of the rest kept. An interstitial
            // entry with ["admob", "other", "house"] yields admob, house, and in a kids-safe build
            // only house.
            if (!networkSupports(*type, network)) continue;
            if (setup_.kidsSafe && network != "house") {
                log.debug(kTag, "Kids-safe build: " + network + " left out of the " + key + " waterfall");
                continue;
            }
            list.push_back(network);
        }
    }
    // Adapters are created for the complete lists first; networks without one are dropped later,
    // when they are started.
    for (const auto& [type, list] : waterfall_) {
        for (const std::string& network : list) loadAdapter(network);
    }

    interstitialConfig_ = adConfig_.value(name(AdType::Interstitial), nlohmann::json::object());
    rewardedConfig_ = adConfig_.value(name(AdType::RewardedVideo), nlohmann::json::object());
    panelConfig_ = adConfig_.value(name(AdType::PanelView), nlohmann::json::object());
    levelSceneConfig_ = adConfig_.value("levelScene", nlohmann::json::object());
    menuSceneConfig_ = adConfig_.value("menuScene", nlohmann::json::object());

    report(AdType::Interstitial, "Interstitial", "interstitial");
    report(AdType::RewardedVideo, "Rewarded", "rewarded");
    report(AdType::PanelView, "panelView", "panelView");
    reportPromotion("levelScene", "LevelScene");
    reportPromotion("menuScene", "MenuScene");

    // Comes last because a start may report back at once, and its callback reads the lists and
    // settings filled above.
    initNetworks();
}

void AdManagerNew::report(AdType adType, const char* label, const char* unknownLabel) {
    const nlohmann::json entry = adConfig_.value(name(adType), nlohmann::json());
    if (!entryEnabled(entry)) {
        setup_.logger.debug(kTag, std::string(label) + " ads are disabled in config");
        return;
    }
    // Unsupported names are counted as well, so the number matches the place in the configured
    // list: with ["other", "admob"], admob is provider 2.
    int position = 1;
    for (const std::string& network : entryNetworks(entry)) {
        if (networkSupports(adType, network)) {
            setup_.logger.debug(kTag, std::string(label) + " ads enabled, provider " + std::to_string(position) +
                                          " is: " + network);
        } else {
            setup_.logger.error(kTag, std::string("Unknown ") + unknownLabel + " network found: " + network +
                                          " at table position " + std::to_string(position));
        }
        ++position;
    }
}

void AdManagerNew::reportPromotion(const char* key, const char* label) {
    const nlohmann::json entry = adConfig_.value(key, nlohmann::json());
    if (!entryEnabled(entry)) {
        setup_.logger.debug(kTag, std::string(label) + " ads are disabled in config");
        return;
    }
    const nlohmann::json appId = entry.value("appId", nlohmann::json());
    std::optional<std::string> name = setup_.appName ? setup_.appName(appId) : std::nullopt;
    // A text id is taken as it is, since dump() would put quotes around it. A number 123 becomes
    // "123" and a missing id "null".
    const std::string idText = appId.is_string() ? appId.get<std::string>() : appId.dump();
    setup_.logger.debug(kTag, std::string(label) + " ads enabled, target is " + name.value_or("Unknown app") +
                                  " (ID " + idText + ")");
}

// An existing adapter is kept on a later init, together with its completion and start state. When
// no plug-in can be made the adapter stays null, and startNetwork then removes the network.
void AdManagerNew::loadAdapter(const std::string& network) {
    AdapterContext context{.state = setup_.state, .logger = setup_.logger, .consent = setup_.gdpr.consent(),
                           .analytics = setup_.analytics, .debugDevice = setup_.debugDevice,
                           .showMoreGames = setup_.showMoreGames};
    auto plugin = [&] { return setup_.makePlugin ? setup_.makePlugin(network) : nullptr; };
    if (network == "house") {
        if (!house_) house_ = std::make_unique<HouseAdapter>(context);
        return;
    }
    if (network == "admob" && !admob_) {
        if (auto p = plugin()) admob_ = std::make_unique<AdMobAdapter>(std::move(p), context);
    } else if (network == "applovin" && !applovin_) {
        if (auto p = plugin()) applovin_ = std::make_unique<AppLovinAdapter>(std::move(p), context, setup_.applovinSdkKey);
    } else if (network == "kidoz" && !kidoz_) {
        if (auto p = plugin()) kidoz_ = std::make_unique<KidozAdapter>(std::move(p), context);
    }
    if (!adapter(network)) setup_.logger.warning(kTag, "No plug-in for " + network + " in this build");
}

// The pointer is borrowed and null for a network without an adapter, so callers have to test it.
AdNetworkAdapter* AdManagerNew::adapter(const std::string& network) const {
    if (network == "admob") return admob_.get();
    if (network == "applovin") return applovin_.get();
    if (network == "kidoz") return kidoz_.get();
    if (network == "house") return house_.get();
    return nullptr;
}

// True from the moment a start is requested, not from its success. Until the "init" event, the
// adapter itself turns loads away. The house network is never entered here and needs no load to be
// ready.
bool AdManagerNew::started(const std::string& network) const {
    return std::find(started_.begin(), started_.end(), network) != started_.end();
}

const std::vector<std::string>& AdManagerNew::waterfall(AdType adType) const {
    auto it = waterfall_.find(adType);
    return it == waterfall_.end() ? kNoNetworks : it->second;
}

bool AdManagerNew::initNetworks() {
    if (setup_.state.offlineMode || setup_.simulator) return false;
    // A start may drop a network from the lists being walked: walk copies.
    for (AdType type : kAdTypes) {
        const std::vector<std::string> list = waterfall(type);
        for (const std::string& network : list) {
            // A network listed for several ad types is started once, by the first list that names
            // it.
            if (!started(network)) startNetwork(network);
        }
    }
    return true;
}

void AdManagerNew::startNetwork(const std::string& network) {
    const Logger& log = setup_.logger;
    std::weak_ptr<bool> alive = alive_;
    if (network == "admob") {
        // Without an id the network could never serve, so it leaves the lists and the next one
        // moves up.
        if (setup_.admobIds.app.empty()) {
            log.warning(kTag, "No AdMob app ID set, cannot call init!");
            dropNetwork(network);
            return;
        }
        if (!admob_) return dropNetwork(network);
        // Entered before init(), because a failure may be reported during that call and
        // dropNetwork must then find the entry to erase.
        started_.push_back(network);
        admob_->init(setup_.admobIds,
                     [this, alive](bool ok) { if (alive.lock() && *alive.lock()) onStarted("admob", "Admob", ok); },
                     adConfig_.value("dff", false) == true);
    } else if (network == "kidoz") {
        const KidozAdConfig& ids = setup_.state.kidozAdConfig;
        if (ids.publisherID.empty()) {
            log.warning(kTag, "No Kidoz ID set, cannot call init!");
            dropNetwork(network);
            return;
        }
        if (!kidoz_) return dropNetwork(network);
        started_.push_back(network);
        kidoz_->init(ids.publisherID, ids.securityToken,
                     [this, alive](bool ok) { if (alive.lock() && *alive.lock()) onStarted("kidoz", "Kidoz", ok); });
    } else if (network == "applovin") {
        if (!applovin_) return dropNetwork(network);
        started_.push_back(network);
        applovin_->init([this, alive](bool ok) { if (alive.lock() && *alive.lock()) onStarted("applovin", "Applovin", ok); });
    }
}

void AdManagerNew::onStarted(const std::string& network, const char* label, bool success) {
    if (!success) {
        setup_.logger.debug(kTag, std::string("Init fail: ") + label);
        dropNetwork(network);
        return;
    }
    setup_.logger.debug(kTag, std::string("Init success: ") + label);
    cacheFirstChoices(network);
}

void AdManagerNew::cacheFirstChoices(const std::string& network) {
    for (AdType type : kAdTypes) {
        const auto& list = waterfall(type);
        // Only the first choice is loaded ahead. With ["kidoz", "admob"], a started AdMob loads
        // nothing here; its turn comes when Kidoz fails to load.
        if (list.empty() || list.front() != network) continue;
        if (network == "kidoz" && type == AdType::PanelView) {
            const KidozAdConfig& placement = setup_.state.kidozAdConfig;
            // A panel cannot be placed without both positions, so it is not requested at all when
            // either is empty.
            if (placement.adPosition.empty() || placement.handlePosition.empty()) continue;
            cache(network, type, {{"adPosition", placement.adPosition}, {"handlePosition", placement.handlePosition}});
        } else {
            cache(network, type);
        }
    }
}

// Erasing the network from the started list as well lets a later init try it again. The adapter
// object stays.
void AdManagerNew::dropNetwork(const std::string& network) {
    if (std::erase(started_, network) > 0) {
        setup_.logger.dump(kTag, "Removed " + network + " from initedNetworks table.");
    }
    for (auto& [type, list] : waterfall_) {
        if (std::erase(list, network) > 0) {
            setup_.logger.dump(kTag, "Removed " + network + " from waterfall " + name(type) + " table.");
        }
    }
}

// Hands out a copy. It is an empty object before init, or when init stopped at one of its gates.
nlohmann::json AdManagerNew::getConfigForAdType(AdType adType) const {
    switch (adType) {
        case AdType::Interstitial: return interstitialConfig_;
        case AdType::RewardedVideo: return rewardedConfig_;
        case AdType::PanelView: return panelConfig_;
    }
    return nlohmann::json::object();
}

nlohmann::json AdManagerNew::getPromotionConfig(AdPromotion promotion) const {
    return promotion == AdPromotion::LevelScene ? levelSceneConfig_ : menuSceneConfig_;
}

bool AdManagerNew::areAdsEnabled() const {
    if (setup_.state.offlineMode) return false;
    return entryEnabled(adConfig_.value(name(AdType::RewardedVideo), nlohmann::json())) ||
           entryEnabled(adConfig_.value(name(AdType::Interstitial), nlohmann::json())) ||
           entryEnabled(adConfig_.value(name(AdType::PanelView), nlohmann::json()));
}

// Looking up a network has a side effect: when none is loaded, a load is requested for next time.
// The order of preference holds among loaded networks, so ["admob", "applovin"] gives applovin
// while AdMob has nothing.
std::optional<std::string> AdManagerNew::getNetwork(AdType adType) {
    for (const std::string& network : waterfall(adType)) {
        AdNetworkAdapter* a = adapter(network);
        if (a && a->isLoaded(adType) && entryEnabled(adConfig_.value(name(adType), nlohmann::json()))) return network;
    }
    cache(std::nullopt, adType);
    return std::nullopt;
}

void AdManagerNew::cache(const std::optional<std::string>& network, AdType adType, const nlohmann::json& options) {
    std::string chosen;
    if (network) {
        chosen = *network;
    } else {
        for (const std::string& candidate : waterfall(adType)) {
            // Without a named network the first started one is taken. A named one skips this test,
            // so its callers check that themselves.
            if (started(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.empty()) return;
        setup_.logger.debug(kTag, "Caching " + chosen + ", " + name(adType));
    }
    AdNetworkAdapter* a = adapter(chosen);
    if (!a) return;
    std::weak_ptr<bool> alive = alive_;
    // The adapter may keep this listener past the manager's lifetime, so it carries the alive flag
    // too.
    a->load(adType, options, [this, alive](const std::string& net, AdType type, bool ok) {
        if (auto flag = alive.lock(); flag && *flag) onLoaded(net, type, ok);
    });
}

void AdManagerNew::onLoaded(const std::string& network, AdType adType, bool success) {
    if (success) {
        setup_.logger.debug(kTag, "Cache success: " + network + ", " + name(adType));
        return;
    }
    setup_.logger.debug(kTag, "Cache fail: " + network + ", " + name(adType));
    const auto& list = waterfall(adType);
    auto it = std::find(list.begin(), list.end(), network);
    // The search ends with the last network and does not wrap around, so a round of failures
    // cannot go on for ever. With ["admob", "applovin", "kidoz"], a failure of applovin asks
    // kidoz, and a failure of kidoz asks nobody.
    if (it == list.end() || std::next(it) == list.end()) return;
    // A copy, so the name does not depend on the list staying unchanged during the call below.
    const std::string next = *std::next(it);
    if (started(next)) cache(next, adType);
}

void AdManagerNew::show(AdType adType) {
    std::optional<std::string> network = getNetwork(adType);
    // Nothing was ready, so nothing is shown, but getNetwork has already asked for a load.
    if (!network) return;
    AdNetworkAdapter* a = adapter(*network);
    if (!a) return;
    if (fullScreen(adType)) {
        a->show(adType);
    } else {
        GlobalState& state = setup_.state;
        const std::int64_t now = setup_.clock.epochWholeSeconds();
        auto expand = panelConfig_.find("expandAfter");
        // The panel opens out only when more than expandAfter seconds have passed since the stored
        // time. With 60 and a stored 1000, it opens at 1061 but not at 1060. Without a stored time
        // it does not open out.
        if (expand != panelConfig_.end() && expand->is_number() && state.panelTimeStamp &&
            static_cast<double>(now - *state.panelTimeStamp) > expand->get<double>()) {
            // Restarts the waiting time, so the next show within the interval leaves the panel
            // folded.
            state.panelTimeStamp = now;
            a->show(AdType::PanelView, {{"open", true}});
        }
        a->show(AdType::PanelView);
    }
}

void AdManagerNew::hide(AdType adType) {
    // The same lookup as for showing: with no loaded network nothing is hidden, and a load is
    // requested instead.
    std::optional<std::string> network = getNetwork(adType);
    if (!network) return;
    if (AdNetworkAdapter* a = adapter(*network)) a->hide(adType);
}

void AdManagerNew::setCallback(const std::string& network, AdCompletion callback) {
    // Without an adapter the callback is discarded and will not be called, so it has to be set
    // after init has created the network.
    if (AdNetworkAdapter* a = adapter(network)) a->setCallback(std::move(callback));
}

bool AdManagerNew::showLevelScenePanel(bool showPanel) {
    if (setup_.state.offlineMode || setup_.simulator) return false;
    // Asks Kidoz directly, since no other network serves panels. Unlike getNetwork this requests
    // no load when nothing is ready.
    const bool ready = kidoz_ && kidoz_->isLoaded(AdType::PanelView);
    if (showPanel) {
        if (!ready) return false;
        show(AdType::PanelView);
        return true;
    }
    if (ready) hide(AdType::PanelView);
    // Hiding returns false as well; true is returned only after a show was requested for a ready
    // panel.
    return false;
}

}  // namespace app
