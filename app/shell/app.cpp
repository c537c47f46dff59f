#include "app/shell/app.h"

#include <cstdlib>

#include "app/persistence/user_data.h"
#include "app/screens/game_scene.h"
#include "app/shell/crash_reporter.h"
#include "app/shell/logger.h"
#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/scene/scene.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "engine/sys/native.h"

namespace app {
namespace {

// English texts of the crash alert until the string table arrives.
std::string crashAlertText(int number) {
    switch (number) {
        case 80: return "Oops!";
        case 81: return "Something went wrong. We have been told about it and the app carries on.";
        case 82: return "OK";
        default: return {};
    }
}

}  // namespace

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

App::App(engine::Engine& engine, std::string startScene) : engine_(engine), startScene_(std::move(startScene)) {
    const engine::DeviceInfo& device = engine_.device();

    // 1-2: the store and, on Android, the package name the platform reports.
    state_.Market = std::string(engine::name(device.market));
    if (state_.Market == "none") state_.Market = MarketSet::google;
    // 3: no status bar over the pictures.
    engine_.native().setStatusBar(engine::StatusBar::Hidden);
    // 4: the logger, at its default level until step 9.
    logger_ = std::make_unique<Logger>();
    state_.LOGGER = logger_.get();
    auto warn = [this](const std::string& line) { logger_->warning("App", line); };
    settings_ = readSettings(engine_.files().settingsFile(), warn);
    if (device.platform == engine::Platform::Android) state_.packageName = settings_.packageName;
    // 5: one start time for every counter based on it.
    startTime_ = engine_.clock().epochWholeSeconds();
    random_.seed(static_cast<std::mt19937::result_type>(startTime_));
    state_.sessionTimeStamp = startTime_;
    state_.ratingTimeStamp = startTime_;
    // 6: the configuration records, then the user data module.
    coreConfig_ = CoreConfig::load(state_, settings_);
    engineConfig_ = EngineConfig::load(state_);
    gameConfig_ = GameConfig::load(state_, settings_, device.platformName);
    userData_ = std::make_unique<UserData>(state_, engine_.files(), engine_.clock(), gameConfig_.levels, warn);
    // 7
    setAndroidImmersive();
    // 8: consent and translation join here.
    // 9: the log level.
    logger_->configureSourceNames(isDebugDevice(), settings_.sdkFolderName);
    int level = device.isSimulator() ? LEVELS::DEBUG : isDebugDevice() ? LEVELS::DUMP : LEVELS::LOG;
    state_.LOG_LEVEL = level;
    logger_->setLogLevel(level);
    logger_->printLogLevels();
    // 10
    logger_->debug("App", "Market: " + state_.Market);
    logger_->debug("App", "Package: " + state_.packageName);
    // 11
    userData_->init();
    // 12: the promo configuration accessor joins here.
    // 13: the widget kit, in the app's theme.
    widgetKit_ = std::make_unique<engine::WidgetKit>(engine_.stage(), engine_.appLayer(), engine_.fonts(),
                                                     engine_.transitions(), engine_.errors());
    widgetKit_->loadTheme(7);
    state_.GUI = widgetKit_.get();
    // 14-16: analytics, the promo loader and ads join here.
    // 17: channel 1 carries the music, the others the sounds.
    engine::audio::Audio& audio = engine_.audio();
    audio.setVolume(state_.musicSetting ? 1.0f : 0.0f, 1);
    for (int channel = 2; channel <= audio.channelCount(); ++channel) {
        audio.setVolume(state_.soundSetting ? 1.0f : 0.0f, channel);
    }
    // 18
    state_.numberOfLaunches += 1;
    logger_->debug("Stats", "Launches: " + std::to_string(state_.numberOfLaunches));
    // 19
    systemListener_ = engine_.systemEvents().addObserver([this](engine::SystemEvent event) { onSystemEvent(event); });
    crashReporter_ = std::make_unique<CrashReporter>(engine_, state_, settings_, *logger_, crashAlertText);
    engine_.setStateGlobals([this] { return stateGlobals(); });
    gameSceneAds_ = &registerGameScene(engine_, *this);
}

App::~App() {
    openWork_ = nullptr;
    state_.GUI = nullptr;
    engine_.systemEvents().remove(systemListener_);
    engine_.setStateGlobals({});
}

bool App::isDebugDevice() const { return app::isDebugDevice(settings_, engine_.device().deviceId); }

void App::setAndroidImmersive() {
    if (!state_.immersive) return;
    try {
        engine_.native().setImmersiveMode(engine::ImmersiveMode::Sticky);
    } catch (...) {
        // Some devices refuse immersive mode; the app looks the same without it.
    }
}

void App::onSystemEvent(engine::SystemEvent event) {
    logger_->dump("System", std::string(engine::name(event)));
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
            // work goes into the file now, as closing the picture would write it.
            if (openWork_) openWork_();
            userData_->save();
            break;
        case engine::SystemEvent::Exit:
            if (openWork_) {
                openWork_();
                userData_->save();
            }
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
    nlohmann::json g = userData_->document();
    g["UUID"] = g["uuid"];
    g.erase("uuid");
    g["Market"] = state_.Market;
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
    return g;
}

}  // namespace app
