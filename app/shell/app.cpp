#include "app/shell/app.h"

#include <cstdlib>

#include "app/ads/ad_manager.h"
#include "app/ads/ad_placeholder.h"
#include "app/ads/gdpr_manager.h"
#include "app/ads/stand_in_ad_plugin.h"
#include "app/analytics/analytics_client.h"
#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/persistence/user_data.h"
#include "app/promo/promo_loader.h"
#include "app/screens/game_scene.h"
#include "app/screens/level_scene.h"
#include "app/screens/more_games_scene.h"
#include "app/shell/app_theme.h"
#include "app/shell/crash_reporter.h"
#include "app/shell/logger.h"
#include "app/widgets/promo_tile.h"
#include "engine/audio/audio.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/net/http.h"
#include "engine/core/clock.h"
#include "engine/scene/scene.h"
#include "engine/sys/device.h"
#include "engine/sys/file_writer.h"
#include "engine/sys/files.h"
#include "engine/sys/native.h"
#include "engine/sys/photo_gallery.h"

namespace app {
engine::AppIdentity appIdentity() { return {.name = "Colouring Book", .folderName = "colouring-book"}; }

bool iosReviewDue(const std::string& platformVersion, std::int64_t sessions) {
    std::string head = platformVersion.empty() ? "0" : platformVersion.substr(0, 4);
    // The text must be a number as a whole: "9.3." is not one.
    const char* begin = head.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    while (end && *end == ' ') ++end;
    if (end == begin || (end && *end != '\0')) return false;
    if (v < 10.3) return false;
    return (sessions >= 6 && sessions <= 14) || (sessions >= 16 && sessions <= 24) || sessions >= 26;
}

/// The level scene's view of the ad manager.
class LevelSceneAdManager : public LevelSceneAds {
public:
    explicit LevelSceneAdManager(AdManagerNew& ads) : ads_(ads) {}
    std::optional<nlohmann::json> getConfigForAdType(AdType adType) override { return present(ads_.getConfigForAdType(adType)); }
    std::optional<nlohmann::json> getPromotionConfig(AdPromotion promotion) override {
        return present(ads_.getPromotionConfig(promotion));
    }
    bool areAdsEnabled() override { return ads_.areAdsEnabled(); }
    bool showLevelScenePanel(bool show) override { return ads_.showLevelScenePanel(show); }

private:
    static std::optional<nlohmann::json> present(nlohmann::json config) {
        if (config.is_null() || (config.is_object() && config.empty())) return std::nullopt;
        return config;
    }
    AdManagerNew& ads_;
};

App::App(engine::Engine& engine, std::string startScene) : engine_(engine), startScene_(std::move(startScene)) {
    const auto runStart = std::filesystem::file_time_type::clock::now();
    chooseStore();
    startLogging();
    startClock();
    loadConfiguration();
    chooseLanguage();
    startConsent();
    setDeviceLogLevel();
    clearLeftovers(runStart);
    loadUserData();
    startPromoConfiguration();
    startWidgetKit();
    startAnalytics();
    startPromoLoader();
    startAds();
    applyAudioSettings();
    countLaunch();
    listenToSystem();
    registerScenes();
}

void App::chooseStore() {
    const engine::DeviceInfo& device = engine_.device();
    // The store comes first, for every later step reads it; a build for no store
    // follows google's rules.
    state_.Market = device.market == engine::Market::None ? engine::Market::Google : device.market;
    // The pictures are never covered by a status bar.
    engine_.native().setStatusBar(engine::StatusBar::Hidden);
}

void App::startLogging() {
    const engine::DeviceInfo& device = engine_.device();
    // Logging works from here on (at the default level until the device is known);
    // the settings are read once and, on Android, give the package name.
    logger_ = std::make_unique<Logger>();
    auto warn = [this](const std::string& line) { logger_->warning("App", line); };
    settings_ = readSettings(engine_.files().settingsFile(), warn);
    engine_.setWindowTitle(settings_.appName);
    if (device.platform == engine::Platform::Android) state_.packageName = settings_.packageName;
}

void App::startClock() {
    // Every counter and the random generator share one start time, so a run with a
    // fixed --now is reproducible.
    startTime_ = engine_.clock().epochWholeSeconds();
    random_.seed(static_cast<std::mt19937::result_type>(startTime_));
    state_.sessionTimeStamp = startTime_;
    state_.ratingTimeStamp = startTime_;
}

void App::loadConfiguration() {
    const engine::DeviceInfo& device = engine_.device();
    auto warn = [this](const std::string& line) { logger_->warning("App", line); };
    // The configuration records exist before the user data, which needs the levels.
    coreConfig_ = CoreConfig::load(state_, settings_);
    engineConfig_ = EngineConfig::load(state_);
    gameConfig_ = GameConfig::load(state_, settings_, device.platformName);
    userData_ = std::make_unique<UserData>(state_, engine_.files(), engine_.writer(), engine_.clock(),
                                           gameConfig_.levels, warn);
    // The system bars are hidden (where configured) before the first frame is drawn.
    setAndroidImmersive();
}

void App::chooseLanguage() {
    const engine::DeviceInfo& device = engine_.device();
    // The language is chosen once, here, before any text is made. FIXME: consent starts here once it exists.
    translation_ = std::make_unique<Translation>(device.locale, *logger_, state_.supportedAudioLocales,
                                                 settings_.dataPolicyUrls);
    state_.currentLocaleShort = translation_->currentLocaleShort();
    // Han characters take the chosen language's regional shapes.
    engine_.fonts().setLanguage(translation_->currentLocaleShort());
}

void App::startConsent() {
    const engine::DeviceInfo& device = engine_.device();
    // Consent is known before anything that could show an ad or send a hit starts.
    gdpr_ = std::make_unique<GDPRManager>(state_, engine_.files(), engine_.clock(), *logger_, device.locale,
                                          [this](TextId id) { return translation_->getString(id); });
    gdpr_->init();
}

void App::setDeviceLogLevel() {
    const engine::DeviceInfo& device = engine_.device();
    // From here on the log level suits the device: everything on the simulator, dumps
    // on the maker's test devices, ordinary lines elsewhere.
    logger_->configureSourceNames(isDebugDevice(), settings_.sdkFolderName);
    int level = device.isSimulator() ? LEVELS::DEBUG : isDebugDevice() ? LEVELS::DUMP : LEVELS::LOG;
    state_.LOG_LEVEL = level;
    logger_->setLogLevel(level);
    logger_->printLogLevels();
    logger_->debug("App", "Market: " + std::string(engine::name(state_.Market)));
    logger_->debug("App", "Package: " + state_.packageName);
}

void App::clearLeftovers(std::filesystem::file_time_type runStart) {
    // A save killed half-way leaves its temporary file behind; only ones older than
    // this run are stale, and removing them first keeps the documents folder tidy.
    engine::removeStaleTemporaries(engine_.files().folder(engine::Folder::Documents), runStart);
    // Downloads and gallery saves killed half-way leave files of their own patterns.
    const std::filesystem::path& cache = engine_.files().folder(engine::Folder::Cache);
    engine::removeStaleTemporaries(cache, runStart);
    engine::net::removeStaleDownloads(cache, runStart);
    engine_.gallery().removeLeftovers(photoFileStemPrefix(engine_.identity().folderName), runStart);
}

void App::loadUserData() {
    // The saved user data is loaded (or first-launch defaults made) before anything
    // reads the settings and counters it holds.
    userData_->init();
}

void App::startPromoConfiguration() {
    const engine::DeviceInfo& device = engine_.device();
    // The promo document can be asked for from here on (its rotation state loaded).
    std::string locale = device.locale;
    for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    promoData_ = std::make_unique<PromoData>(engine_.files(), *logger_);
    promoInfo_ = std::make_unique<PromoInfo>(state_, *logger_, *promoData_, random_,
                                             PromoDevice{.language = device.isSimulator() ? "en" : device.language,
                                                         .locale = locale});
}

void App::startWidgetKit() {
    // Windows made from here on are in the app's theme.
    widgetKit_ = std::make_unique<engine::WidgetKit>(engine_.stage(), engine_.appLayer(), engine_.fonts(),
                                                     engine_.transitions(), engine_.errors());
    widgetKit_->registerTheme(appWidgetTheme());
    widgetKit_->loadTheme(kAppThemeNumber);
    parentLock_ = std::make_unique<ParentLock>(engine_, *widgetKit_, state_, *translation_, random_, isDebugDevice());
}

void App::startAnalytics() {
    // The app's analytics client hears every later event (none offline or without an ID).
    const AnalyticsPlatform analytics = analyticsPlatform();
    if (settings_.kidsSafe) {
        logger_->debug("App", "Kids-safe build: house promotion only, no consent prompt");
        if (!analytics.hitsMayLeave) {
            logger_->warning("Analytics", "kids-safe build without the maker's own collector; no hit leaves the device");
        }
    }
    if (!state_.offlineMode && !gameConfig_.googleAnalyticsID.empty()) {
        logger_->debug("Analytics", "Google Analytics for APP enabled: " + gameConfig_.googleAnalyticsID);
        if (state_.googleAnalyticsTestID.empty()) {
            // Without a test property the client cannot start; the app runs without analytics.
            logger_->warning("Analytics", "no test tracking ID in the settings; app analytics off");
        } else {
            analytics_ = std::make_unique<AnalyticsClient>(AnalyticsKind::App, analytics);
            analytics_->init({.testTrackingID = state_.googleAnalyticsTestID,
                              .productionTrackingID = gameConfig_.googleAnalyticsID,
                              .isLive = true,
                              .debug = false,
                              .clientID = state_.UUID,
                              .appID = state_.packageName});
        }
    }
}

void App::startPromoLoader() {
    // A promo document is in memory before the ad manager reads it; a fresher one may follow.
    if (!state_.offlineMode) {
        promoLoader_ = std::make_unique<PromoLoader>(
            state_, *promoInfo_, *promoData_, PromoConfig::fromSettings(settings_),
            PromoLoaderPlatform{.analytics = analyticsPlatform(),
                                .promoTrackingID = settings_.promoGoogleAnalyticsID,
                                .showWarning = [this](const std::string& text) { showPromoWarning(text); }});
        promoLoader_->init();
    }
}

void App::startAds() {
    const engine::DeviceInfo& device = engine_.device();
    // The ad manager reads its configuration from the promo document (or the built-in
    // one) and starts the networks consent allows, over stand-ins for their plug-ins.
    AdMobIds admobIds{.app = gameConfig_.admobAppID.value_or(""),
                      .interstitial = gameConfig_.admobInsterstitialID.value_or(""),
                      .rewardedVideo = ""};
    adManager_ = std::make_unique<AdManagerNew>(AdManagerSetup{
        .state = state_,
        .logger = *logger_,
        .gdpr = *gdpr_,
        .clock = engine_.clock(),
        .analytics = analytics_.get(),
        .remoteConfig = [this] { return promoInfo_->getInfo().value("adConfig", nlohmann::json()); },
        .builtInConfig = gameConfig_.adConfig,
        .appName = [this](const nlohmann::json& appId) -> std::optional<std::string> {
            auto record = promoInfo_->getAppInfo(appId);
            if (!record || !record->contains("name") || !(*record)["name"].is_string()) return std::nullopt;
            return (*record)["name"].get<std::string>();
        },
        .deviceLocale = device.locale,
        .simulator = device.isSimulator(),
        .kidsSafe = settings_.kidsSafe,
        .admobIds = admobIds,
        .applovinSdkKey = settings_.applovinSdkKey,
        .debugDevice = isDebugDevice(),
        .showMoreGames = [this](std::function<void()> closed) {
            if (!engine_.scenes().isRegistered(kMoreGamesSceneName)) {
                logger_->warning("Ads", "House: the more-games screen is not part of this build");
                closed();
                return;
            }
            showMoreGamesAsInterstitial(engine_.scenes(), std::move(closed));
        },
        .makePlugin = [this](const std::string& network) -> std::unique_ptr<AdPlugin> {
            StandInBehaviour behaviour;
            if (network == "applovin") {
                behaviour.rewardPhase = "playbackEnded";
                behaviour.closePhase = "hidden";
            }
            return std::make_unique<StandInAdPlugin>(network, behaviour, engine_.timers(),
                                                     fullScreenAdPlaceholder(engine_));
        },
    });
    adManager_->init(true);
}

void App::applyAudioSettings() {
    // The saved switches hold from the first sound on: channel 1 carries the music,
    // the others the sounds.
    engine::audio::Audio& audio = engine_.audio();
    audio.setVolume(state_.musicSetting ? 1.0f : 0.0f, 1);
    for (int channel = 2; channel <= audio.channelCount(); ++channel) {
        audio.setVolume(state_.soundSetting ? 1.0f : 0.0f, channel);
    }
}

void App::countLaunch() {
    // This launch is counted once, after the saved count is loaded.
    state_.numberOfLaunches += 1;
    logger_->debug("Stats", "Launches: " + std::to_string(state_.numberOfLaunches));
}

void App::listenToSystem() {
    // Only now, with everything above in place, can system events (the start event
    // first) and unhandled errors reach the app.
    systemListener_ = engine::observe(engine_.systemEvents(), [this](engine::SystemEvent e) { onSystemEvent(e); });
    crashReporter_ = std::make_unique<CrashReporter>(engine_, state_, settings_, *logger_,
                                                     [this](TextId id) { return translation_->getString(id); });
    engine_.setStateGlobals([this] { return stateGlobals(); });
    engine_.setStreamedStateGlobal("drawData",
                                   [this](std::ostream& out, int indent) { userData_->writeDrawingsForDump(out, indent); });
}

void App::registerScenes() {
    gameSceneAds_ = &registerGameScene(engine_, *this);
    gameSceneAds_->areAdsEnabled = [this] { return adManager_->areAdsEnabled(); };
    gameSceneAds_->show = [this](AdType adType) { adManager_->show(adType); };
    levelSceneAds_ = std::make_unique<LevelSceneAdManager>(*adManager_);
    auto inlineAd = std::make_shared<InlineAd>(*this);
    registerLevelScene(*this, {.adManager = levelSceneAds_.get(),
                               .openParentLock = [this] { parentLock_->create(); },
                               .promoTile = [inlineAd](const nlohmann::json& config, engine::ScrollView& strip) {
                                   return std::unique_ptr<engine::DisplayObject>(inlineAd->create(config, &strip));
                               }});
}

AnalyticsPlatform App::analyticsPlatform() const {
    return AnalyticsPlatform{.http = engine_.http(), .clock = engine_.clock(), .timers = engine_.timers(),
                             .files = engine_.files(), .device = engine_.device(), .logger = *logger_,
                             .endpoint = settings_.analyticsEndpoint,
                             .appName = settings_.appName, .appVersion = settings_.appVersion,
                             .contentHeight = engine_.content().height,
                             .hitsMayLeave = analyticsHitsMayLeave(settings_)};
}

App::~App() {
    openWork_ = nullptr;
    adManager_.reset();
    promoLoader_.reset();
    analytics_.reset();
    engine_.setStateGlobals({});
    engine_.setStreamedStateGlobal("drawData", {});
}

AnalyticsClient* App::promoAnalytics() { return promoLoader_ ? promoLoader_->analytics() : nullptr; }

bool App::isDebugDevice() const { return app::isDebugDevice(settings_, engine_.device().deviceId); }

void App::setAndroidImmersive() {
    // A device that refuses immersive mode reports it as the call's outcome; the app
    // looks the same without it.
    if (state_.immersive) engine_.native().setImmersiveMode(engine::ImmersiveMode::Sticky);
}

void App::showPromoWarning(const std::string& text) {
    auto& warning = engine_.appLayer().add<engine::Text>(engine_.fonts(),
                                                         engine::TextDef{.text = text, .size = 14, .bold = true});
    warning.setFillColor({0, 1, 1, 1});
    warning.setPosition({engine_.content().width / 2, 15});
}

void App::onSystemEvent(engine::SystemEvent event) {
    logger_->dump("System", std::string(engine::name(event)));
    if (analytics_) analytics_->applicationEvent(event);
    switch (event) {
        case engine::SystemEvent::Start:
            onStart();
            break;
        case engine::SystemEvent::Resume:
            setAndroidImmersive();
            state_.sessions += 1;
            break;
        case engine::SystemEvent::Suspend:
            // A suspended app may be killed without another word: an open picture's
            // work goes into the file now, as closing the picture would write it, and
            // nothing handed to the writer is still waiting when the handler returns.
            if (openWork_) openWork_();
            userData_->save();
            engine_.writer().flush();
            break;
        case engine::SystemEvent::Exit:
            if (openWork_) {
                openWork_();
                userData_->save();
            }
            engine_.writer().flush();
            break;
    }
}

void App::onStart() {
    setAndroidImmersive();
    state_.sessions += 1;
    engine_.scenes().gotoScene(startScene_);
    state_.panelTimeStamp = startTime_;
    state_.shouldPromptForIosReview = false;
    const engine::DeviceInfo& device = engine_.device();
    if (device.platform == engine::Platform::IOS && !state_.offlineMode) {
        state_.shouldPromptForIosReview = iosReviewDue(device.platformVersion, state_.sessions);
    }
}

nlohmann::json App::stateGlobals() const {
    // Everything the user data holds, plus the start-up and in-memory fields.
    nlohmann::json g = userData_->documentWithoutDrawings();
    g["UUID"] = g["uuid"];
    g.erase("uuid");
    g["Market"] = engine::name(state_.Market);
    g["packageName"] = state_.packageName;
    g["LOG_LEVEL"] = state_.LOG_LEVEL;
    g["sessionTimeStamp"] = state_.sessionTimeStamp;
    g["ratingTimeStamp"] = state_.ratingTimeStamp;
    g["panelTimeStamp"] = state_.panelTimeStamp ? nlohmann::json(*state_.panelTimeStamp) : nlohmann::json(nullptr);
    g["shouldPromptForIosReview"] = state_.shouldPromptForIosReview;
    g["iconImage"] = {{"width", state_.iconImage.width}, {"height", state_.iconImage.height}};
    g["engine"] = state_.engine;
    g["offlineMode"] = state_.offlineMode;
    g["levelId"] = state_.levelId ? nlohmann::json(*state_.levelId) : nlohmann::json(nullptr);
    g["scrollPositionX"] = state_.scrollPositionX;
    g["scrollPositionY"] = state_.scrollPositionY;
    const PromoRotation& rotation = promoData_->rotation();
    g["promoLastGame"] = rotation.promoLastGame;
    g["promoLastLaunch"] = rotation.promoLastLaunch;
    g["promoFrequency"] = rotation.promoFrequency;
    g["showMoreGamesScene"] = promoInfo_->settings().showMoreGamesScene;
    const ConsentState& consent = gdpr_->consent();
    g["consentLevel"] = consent.consentLevel;
    g["consentDate"] = consent.consentDate ? nlohmann::json(*consent.consentDate) : nlohmann::json(nullptr);
    return g;
}

}  // namespace app
