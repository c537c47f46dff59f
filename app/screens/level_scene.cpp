/*
 * Shows the picture grid with a back arrow and an optional settings button. create() makes the
 * buttons disabled, willShow() fills the grid, and didShow() starts either the scroll preview or
 * the rating check; both lead to ready(), which enables the buttons and the back key. Successive
 * scenes share the grid and the services, so willHide() withdraws the scroll callback, the panel
 * timer and the popup that belong to this scene. Choosing a picture stores its id and the scroll
 * offset in the app's state, where the game scene and the next grid read them.
 */
#include "app/screens/level_scene.h"

#include <memory>

#include "app/rating/bubble_popup.h"
#include "app/rating/rating_popup.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/anim/scoped.h"
#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/subscription.h"
#include "engine/display/texture.h"
#include "engine/scene/scene.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "engine/sys/native.h"
#include "engine/ui/button.h"
#include "engine/ui/widget_kit.h"

namespace app {

namespace {

constexpr const char* kParentLockWindow = "WIN_PARENT_LOCK";
constexpr float kButtonSize = 90 * 0.3f;
constexpr double kNavigationFadeMs = 100;

class LevelScene : public engine::Scene {
public:
    LevelScene(App& app, PageView& grid, const LevelSceneServices& services)
        : app_(app), engine_(app.engine()), grid_(grid), services_(services) {}

    void create(const engine::SceneParams& params) override {
        app_.logger().dump("Core", "Create Scene");
        // Anything but an object is replaced by an empty one, so that runsPreview() can look up a
        // key and the next screens are handed an object.
        params_ = params.data.is_object() ? params.data : nlohmann::json::object();
        gateSound_ = engine_.loadStream(engine::Folder::Resource, "Resource/Sounds/navigationBlocked.mp3",
                                        engine::RefusedName::Nothing);
        // The grid itself is built when the scene is about to show (see willShow).
        gridLayer_ = view().add<engine::Group>().ref();

        GlobalState& state = app_.state();
        engine::SafeArea insets = engine_.device().safeArea;
        auto arrowImage = resourceTexture("Resource/Images/Buttons/game_left.png");
        auto& back = view().add<engine::ImageButton>(engine::ButtonDef{.defaultImage = arrowImage,
                                                                       .pressedImage = arrowImage,
                                                                       .width = kButtonSize,
                                                                       .height = kButtonSize,
                                                                       .onRelease = [this] { backArrow(); }});
        back.name = "backArrow";
        back.setAnchor(0, 0);
        // kButtonSize is 27, so insets of 48 left and 30 top put the corner at 48/6 + 5.4 = 13.4
        // and 30/3 + 5.4 = 15.4.
        back.setPosition({insets.left / 6 + kButtonSize / 5, insets.top / 3 + kButtonSize / 5});
        // Stays off until ready(), so a tap does not leave the scene during the preview or beneath
        // the rating popup.
        back.enabled = false;
        backArrow_ = back.ref();

        // Without this button settingsButton_ stays empty, and ready() and willHide() pass over it
        // through their null checks.
        if (state.showSettingsButton) {
            auto cogwheel = resourceTexture("Resource/Images/Buttons/cogwheel.png");
            auto& settings = view().add<engine::ImageButton>(engine::ButtonDef{.defaultImage = cogwheel,
                                                                               .pressedImage = cogwheel,
                                                                               .width = kButtonSize,
                                                                               .height = kButtonSize,
                                                                               .onRelease = [this] { settingsButton(); }});
            settings.name = "settingsButton";
            settings.setAnchor(1, 0);
            settings.setPosition(
                {engine_.content().width - insets.right / 6 - kButtonSize / 5, insets.top / 3 + kButtonSize / 5});
            settings.enabled = false;
            settingsButton_ = settings.ref();
        }
        navigationSound_ = engine_.loadStream(engine::Folder::Resource, "Resource/Sounds/navigation.mp3",
                                              engine::RefusedName::Nothing);
        // The language selector and the rating popup join this screen with their own work.
    }

    /// The grid is built here rather than at create: the scene we come from has
    /// left by now, and the game scene writes the thumbnail of the picture just
    /// coloured as it leaves. Also rebuilds a grid for a scene shown again.
    void willShow(const engine::SceneParams& params) override {
        // Taken again because a scene shown a second time may bring other parameters. This must
        // come before buildGrid(), which reads them through runsPreview().
        params_ = params.data.is_object() ? params.data : nlohmann::json::object();
        buildGrid();
    }

    void didShow(const engine::SceneParams&) override {
        app_.logger().dump("Core", "Enter Scene");
        app_.setAndroidImmersive();
        engine_.scenes().removeHidden();
        // Hooked anew, so that it hears the key before listeners added while it was away.
        keyListener_ = engine::Subscription(engine_.keys(), [this](const engine::KeyEvent& e) { return onKey(e); });
        // The two are alternatives: an entry that runs the preview neither checks nor logs the
        // rating conditions. The platform review below is asked for on both paths.
        if (runsPreview()) {
            grid_.runPreview([this] { ready(); });
        } else {
            ratingCheck();
        }
        askPlatformReviewIfFlagged(engine_, app_.state());
    }

    void willHide() override {
        keyListener_.reset();
        grid_.remove();
        // The grid outlives this scene and the callback captures this, so leaving it set would let
        // a later scroll call into a destroyed scene.
        grid_.scrollStopped = nullptr;
        // Cancelled before the panel is hidden; an attempt still waiting could bring the panel
        // back after the scene was left.
        cancelPanelAttempt();
        if (panelAdsOn()) services_.adManager->showLevelScenePanel(false);
        if (auto* popup = ratingPopup_.as<BubblePopup>()) popup->cancel();
        // Should the same scene be shown again, the back key and the buttons wait for ready() once
        // more.
        ready_ = false;
        if (auto* back = backArrow_.as<engine::ImageButton>()) back->enabled = false;
        if (auto* settings = settingsButton_.as<engine::ImageButton>()) settings->enabled = false;
    }

    void destroy() override {
        app_.logger().dump("Core", "Destroy Scene");
        if (gateSound_) engine_.audio().release(gateSound_);
    }

private:
    /// The grid at the saved offset, ready for the preview or at the current picture.
    void buildGrid() {
        auto* layer = gridLayer_.as<engine::Group>();
        if (!layer) return;
        // A scene shown again still has its former grid in this layer, so it is emptied first.
        layer->removeAll();
        GlobalState& state = app_.state();
        // A copy, so that the grid can take the list by move while the app's catalogue stays
        // intact.
        std::vector<CatalogueEntry> levels(state.levels.begin(), state.levels.end());

        nlohmann::json promoConfig = nlohmann::json::object();
        if (auto config = promoTileConfig()) {
            promoConfig = *config;
            // Set only when there is a promo configuration; otherwise ready() alone runs the panel
            // check and scrolling does not repeat it.
            grid_.scrollStopped = [this] { panelAdCheck(); };
        }
        grid_.setPromoTileMaker(services_.promoTile);
        const EngineConfig& engineConfig = app_.engineConfig();
        grid_.create(*layer, {.callback = [this](PictureItem& item) { choose(item); },
                              .iconsPerPage = engineConfig.iconsPerPage,
                              .levels = std::move(levels),
                              .progressIndicator = engineConfig.showProgressIndicator,
                              .levelSceneAdConfig = promoConfig,
                              .levelFrameConfig = app_.gameConfig().levelFrameConfig});
        // Restores the offset that choose() saved, before the preview or scrollToLevel() works
        // from it.
        grid_.setContentPosition(static_cast<float>(state.scrollPositionX), static_cast<float>(state.scrollPositionY));
        if (runsPreview()) {
            grid_.prepareForPreview();
        } else if (engineConfig.scrollToLastLevel) {
            grid_.scrollToLevel();
        }
    }

    bool runsPreview() const {
        auto fromMenu = params_.find("fromMenu");
        // The comparison holds only for a JSON boolean; the text "true" or the number 1 does not
        // count. The game's home button passes no parameters, so a return from a picture runs no
        // preview.
        return fromMenu != params_.end() && *fromMenu == true && app_.engineConfig().runScrollPreview;
    }

    std::shared_ptr<engine::Texture> resourceTexture(const std::string& name) {
        return engine_.loadTexture(engine::Folder::Resource, name);
    }

    static std::optional<nlohmann::json> objectOnly(std::optional<nlohmann::json> config) {
        // value() and key lookups on JSON throw when it is not an object, so such a configuration
        // is treated as absent.
        if (config && !config->is_object()) return std::nullopt;
        return config;
    }
    std::optional<nlohmann::json> promoTileConfig() {
        if (!services_.adManager) {
            // Until an ad manager is part of the build, the built-in ad configuration
            // places the promo tile; nothing else of it applies without one.
            const nlohmann::json& builtIn = app_.gameConfig().adConfig;
            if (builtIn.is_object() && builtIn.contains("levelScene") && builtIn["levelScene"].is_object()) {
                return builtIn["levelScene"];
            }
            return std::nullopt;
        }
        return objectOnly(services_.adManager->getPromotionConfig(AdPromotion::LevelScene));
    }
    bool panelAdsOn() {
        if (!services_.adManager || !services_.adManager->areAdsEnabled()) return false;
        auto config = objectOnly(services_.adManager->getConfigForAdType(AdType::PanelView));
        // A configuration without "enabled" counts as off.
        return config && config->value("enabled", false) == true;
    }

    /// Enables what waited for the preview or the rating popup.
    void ready() {
        panelAdCheck();
        if (auto* back = backArrow_.as<engine::ImageButton>()) back->enabled = true;
        if (auto* settings = settingsButton_.as<engine::ImageButton>()) settings->enabled = true;
        // Opens the way out by the back key as well, which onKey() refuses until now.
        ready_ = true;
    }

    void ratingCheck() {
        BubblePopup* popup = showLevelSceneRatingIfDue(engine_, app_, view(), [this] { ready(); });
        if (!popup) {
            ready();
            return;
        }
        // The view owns the popup. This reference lets willHide() cancel it, while ready() is left
        // to the popup's closing.
        ratingPopup_ = popup->ref();
    }

    void panelAdCheck() {
        if (grid_.canShowPanelAd()) {
            if (!panelAdsOn()) return;
            auto failures = std::make_shared<int>(0);
            // A wait already running is kept, so repeated scroll stops neither push the first
            // attempt further away nor give the retries a fresh count.
            if (!panelTimer_) {
                panelTimer_ = engine::scopedAfter(engine_.timers(), kPanelFirstAttemptMs,
                                                  [this, failures] { panelAttempt(failures); });
            }
        } else {
            cancelPanelAttempt();
            if (services_.adManager) services_.adManager->showLevelScenePanel(false);
        }
    }

    // Runs from panelTimer_ itself, so the handle is let go first and is free to hold the retry.
    // The shared count travels from attempt to attempt: if kPanelRetries were 2, a panel that
    // keeps failing would be tried three times, once at first and twice more.
    void panelAttempt(const std::shared_ptr<int>& failures) {
        (void)panelTimer_.release();
        if (!services_.adManager || services_.adManager->showLevelScenePanel(true)) return;
        if (*failures < kPanelRetries) {
            ++*failures;
            panelTimer_ =
                engine::scopedAfter(engine_.timers(), kPanelRetryMs, [this, failures] { panelAttempt(failures); });
        }
    }

    void cancelPanelAttempt() { panelTimer_.reset(); }

    /// Goes to `scene` when it is part of this build; otherwise logs and stays. True when it went.
    bool goTo(const std::string& scene, engine::SceneChange change) {
        if (!engine_.scenes().isRegistered(scene)) {
            app_.logger().log("Core", "No scene " + scene + " in this build; staying on " + kLevelSceneName);
            return false;
        }
        engine_.scenes().gotoScene(scene, std::move(change));
        return true;
    }

    void choose(PictureItem& item) {
        GlobalState& state = app_.state();
        // Stored before the change of scene: the game scene reads levelId while it is being
        // created, and buildGrid() reads the offset on the way back.
        state.levelId = item.id;
        engine::Vec2 offset = grid_.getContentPosition();
        state.scrollPositionX = offset.x;
        state.scrollPositionY = offset.y;
        engine_.audio().play(navigationSound_, {.channel = 2});
        goTo(kGameSceneName, {.params = {.data = params_}});
    }

    void backArrow() {
        engine_.audio().play(navigationSound_, {.firstFreeFrom = 2});
        goTo(kMenuSceneName, {.effect = engine::SceneEffect::Fade, .timeMs = kNavigationFadeMs});
    }

    void settingsButton() {
        engine_.audio().play(gateSound_, {.firstFreeFrom = 2});
        // The callback is kept in the app's global state and can outlast this scene, so it
        // captures the engine, the app and a copy of the parameters instead of this.
        engine::Engine& engine = engine_;
        App& app = app_;
        nlohmann::json params = params_;
        app_.state().parentLockCallback = [&engine, &app, params] {
            if (!engine.scenes().isRegistered(kSettingSceneName)) {
                app.logger().log("Core", std::string("No scene ") + kSettingSceneName + " in this build");
                return;
            }
            engine.scenes().gotoScene(kSettingSceneName, {.effect = engine::SceneEffect::Fade,
                                                      .timeMs = kNavigationFadeMs,
                                                      .params = {.data = params}});
        };
        // Settings are for grown-ups: without the gate the cogwheel leads nowhere.
        if (services_.openParentLock) {
            services_.openParentLock();
        } else {
            app_.logger().log("Core", "The parental gate is not part of this build; settings stay closed");
        }
    }

    bool onKey(const engine::KeyEvent& event) {
        if (event.phase != engine::KeyPhase::Down || (event.name != "back" && event.name != "deleteBack")) {
            return false;
        }
        engine::WidgetKit& kit = app_.widgetKit();
        // The gate's window comes first, even before ready(): one press of back closes it and a
        // further press is needed to leave the scene.
        if (kit.window(kParentLockWindow)) {
            kit.destroyWindow(kParentLockWindow);
            return true;
        }
        // Answers true only when the menu was there to go to. Before ready(), or with no menu
        // registered, the key is reported as not handled.
        if (ready_) return goTo(kMenuSceneName, {});
        return false;
    }

    App& app_;
    engine::Engine& engine_;
    PageView& grid_;
    const LevelSceneServices& services_;
    nlohmann::json params_ = nlohmann::json::object();
    bool ready_ = false;
    engine::ObjectRef ratingPopup_;
    engine::ObjectRef gridLayer_;  ///< background, strip and overlay, beneath the buttons
    engine::ObjectRef backArrow_;
    engine::ObjectRef settingsButton_;
    engine::ScopedTimer panelTimer_;
    engine::Subscription keyListener_;
    engine::audio::SoundHandle gateSound_;
    engine::audio::SoundHandle navigationSound_;
};

}  // namespace

void registerLevelScene(App& app, LevelSceneServices services) {
    struct Shared {
        Shared(App& a, LevelSceneServices s) : grid(a), services(std::move(s)) {}
        PageView grid;
        LevelSceneServices services;
    };
    // The factory holds this pointer, so the grid and the services last as long as the
    // registration does, and the references kept by the scenes stay valid from one visit to the
    // next.
    auto shared = std::make_shared<Shared>(app, std::move(services));
    app.engine().scenes().registerScene(kLevelSceneName, [&app, shared] {
        return std::make_unique<LevelScene>(app, shared->grid, shared->services);
    });
}

}  // namespace app
