#pragma once
// The app's start-up module: brings the subsystems up in their fixed order, owns
// the global state table and the shared modules, and answers the platform's system
// events (start, suspend, resume, exit).

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/shell/config.h"
#include "app/shell/global_state.h"
#include "app/shell/settings.h"
#include "engine/core/subscription.h"
#include "engine/runtime/engine.h"
#include "engine/sys/installed_apps.h"
#include "engine/ui/widget_kit.h"

namespace app {

class Logger;
class UserData;
class CrashReporter;
class Translation;
class ParentLock;
class PromoData;
class PromoInfo;
class PromoLoader;
class AnalyticsClient;
struct AnalyticsPlatform;
struct AdHooks;
class GDPRManager;
class LevelSceneAdManager;
class AdManagerNew;

class App {
public:
    /// Runs the start-up sequence; `startScene` is where the start event leads.
    App(engine::Engine& engine, std::string startScene);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    engine::Engine& engine() { return engine_; }
    GlobalState& state() { return state_; }
    Logger& logger() { return *logger_; }
    UserData& userData() { return *userData_; }
    const Translation& translation() const { return *translation_; }
    ParentLock& parentLock() { return *parentLock_; }
    const Settings& settings() const { return settings_; }
    const GameConfig& gameConfig() const { return gameConfig_; }
    const EngineConfig& engineConfig() const { return engineConfig_; }
    PromoInfo& promoInfo() { return *promoInfo_; }
    GDPRManager& gdpr() { return *gdpr_; }
    /// The UI widget kit, with the app's theme loaded.
    engine::WidgetKit& widgetKit() { return *widgetKit_; }
    /// The app's analytics client; null offline or without a tracking ID.
    AnalyticsClient* analytics() { return analytics_.get(); }
    /// The promo analytics client; null offline or without its tracking IDs.
    AnalyticsClient* promoAnalytics();
    AdManagerNew& adManager() { return *adManager_; }
    /// The promo rotation state and its file.
    PromoData& promoData() { return *promoData_; }
    /// Absent in offline mode.
    PromoLoader* promoLoader() { return promoLoader_.get(); }
    /// The device service that tells installed apps (a stand-in on the desktop).
    engine::InstalledApps& installedApps() { return installedApps_; }
    /// The app's one random generator, seeded from the clock at start-up.
    std::mt19937& random() { return random_; }

    /// True on the maker's test devices.
    bool isDebugDevice() const;
    /// Hides the Android system bars when configured; never fails.
    void setAndroidImmersive();
    /// What the game scene's sessions ask of the ad manager; empty until one fills it in.
    AdHooks& gameSceneAds() { return *gameSceneAds_; }
    /// What must be stored before the user data is written on suspend or exit (the
    /// open picture's fills and drawing); empty to clear. One at a time.
    void setOpenWork(std::function<void()> keep) { openWork_ = std::move(keep); }
    /// The globals that are plain data, for the state dump.
    nlohmann::json stateGlobals() const;

private:
    // The start-up steps, in the order App::App takes them; each relies on the ones
    // before it.
    void chooseStore();
    void startLogging();
    void startClock();
    void loadConfiguration();
    void chooseLanguage();
    void startConsent();
    void setDeviceLogLevel();
    void clearLeftovers(std::filesystem::file_time_type runStart);
    void loadUserData();
    void startPromoConfiguration();
    void startWidgetKit();
    void startAnalytics();
    void startPromoLoader();
    void startAds();
    void applyAudioSettings();
    void countLaunch();
    void listenToSystem();
    void registerScenes();
    /// What both analytics clients are built on.
    AnalyticsPlatform analyticsPlatform() const;

    void onSystemEvent(engine::SystemEvent event);
    void onStart();
    void showPromoWarning(const std::string& text);

    engine::Engine& engine_;
    std::string startScene_;
    GlobalState state_;
    Settings settings_;
    CoreConfig coreConfig_;
    EngineConfig engineConfig_;
    GameConfig gameConfig_;
    std::unique_ptr<Logger> logger_;
    std::unique_ptr<UserData> userData_;
    std::unique_ptr<Translation> translation_;
    std::unique_ptr<GDPRManager> gdpr_;
    std::unique_ptr<CrashReporter> crashReporter_;
    std::unique_ptr<engine::WidgetKit> widgetKit_;
    std::unique_ptr<ParentLock> parentLock_;
    std::unique_ptr<PromoData> promoData_;
    std::unique_ptr<PromoInfo> promoInfo_;
    std::unique_ptr<AnalyticsClient> analytics_;
    std::unique_ptr<PromoLoader> promoLoader_;
    std::unique_ptr<AdManagerNew> adManager_;
    engine::InstalledApps installedApps_;
    std::mt19937 random_;
    std::int64_t startTime_ = 0;
    engine::Subscription systemListener_;
    std::function<void()> openWork_;
    std::unique_ptr<LevelSceneAdManager> levelSceneAds_;
    AdHooks* gameSceneAds_ = nullptr;  // lives in the game scene's registration
};

/// The colouring book as the engine knows it: "Colouring Book" in folders named
/// "colouring-book". The display name from the settings replaces the title later.
engine::AppIdentity appIdentity();

/// True when the platform version text gives an iOS version and session count
/// for which the system review prompt may be asked (see App's start event).
bool iosReviewDue(const std::string& platformVersion, std::int64_t sessions);

}  // namespace app
