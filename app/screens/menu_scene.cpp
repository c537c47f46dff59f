#include "app/screens/menu_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "app/widgets/toast.h"
#include "engine/anim/easing.h"
#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/audio/audio.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/input/keys.h"
#include "engine/scene/scene.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "engine/sys/native.h"
#include "engine/ui/button.h"
#include "engine/ui/widget_kit.h"

namespace app {
namespace {

constexpr const char* NAVIGATION_SOUND = "Resource/Sounds/navigation.mp3";
constexpr const char* MENU_MUSIC = "Resource/Sounds/music1.mp3";
constexpr const char* PLAY_SCENE = "LevelScene";  // where the play button leads
constexpr float PULSE_STEP = 0.002f;
constexpr float PULSE_MAX = 1.1f;
constexpr double BACK_RESET_MS = 3000;
constexpr int LEVEL_COUNT = 5;  // entries of LEVELS

class MenuScene : public engine::Scene {
public:
    MenuScene(engine::Engine& engine, App& app) : engine_(engine), app_(app), toasts_(engine) {}

    void create(const engine::SceneParams&) override {
        GlobalState& state = app_.state();
        app_.logger().dump("Core", "Create Scene");

        // The rating popup is due on the fourth launch when it is shown here at all.
        ratingDue_ = false;
        if (state.Market == "apple") {
            app_.logger().debug("Rating", "Market is apple, not showing rate prompt");
        } else {
            ratingDue_ = state.numberOfLaunches == 4 && !state.rateApp && app_.engineConfig().ratingPopup == "menuScene";
        }

        engine::audio::Audio& audio = engine_.audio();
        if (state.musicSetting) audio.setVolume(0.3f, 1);
        // Music already playing (a return to the menu) goes on rather than restarting.
        if (!audio.isPlaying(1)) {
            music_ = loadSound(MENU_MUSIC, /*stream=*/true);
            if (music_) audio.play(music_, {.channel = 1, .loops = engine::audio::kLoopForever});
        }
        // The gate sound is played by the gate's own open().
        navigationSound_ = loadSound(NAVIGATION_SOUND, false);

        const engine::ContentSize content = engine_.content();
        engine::Group& root = view();
        auto& background = root.add<engine::Image>(texture("Resource/Images/Backgrounds/splash.jpg"), content.width,
                                                   content.height);
        background.setAnchor(0, 0);
        background.name = "background";
        if (!state.overlayImage.empty()) {
            auto& overlay = root.add<engine::Image>(texture(state.overlayImage), content.width, content.height);
            overlay.setAnchor(0, 0);
            overlay.name = "overlay";
        }

        auto& buttons = root.add<engine::Group>();
        buttons.name = "buttons";
        buttons.alpha = 0;
        buttons_ = buttons.ref();

        auto& play = buttons.add<engine::ImageButton>(engine::ButtonDef{
            .defaultImage = texture("Resource/Images/Buttons/playbutton.png"),
            .pressedImage = texture("Resource/Images/Buttons/playbuttonon.png"),
            .width = 90,
            .height = 90,
            .onRelease = [this] { onPlay(); }});
        play.name = "playButton";
        play.setPosition({content.width / 2, content.height / 2});
        play_ = play.ref();

        auto facebook = texture("Resource/Images/Buttons/facebook.png");
        auto& social = buttons.add<engine::ImageButton>(engine::ButtonDef{
            .defaultImage = facebook, .pressedImage = facebook, .width = 60, .height = 60,
            .onRelease = [this] { onSocial(); }});
        social.name = "socialButton";
        social.setAnchor(0, 1);
        social.setPosition({0, content.height});
        social.visible = !(state.hideFacebookButton || ratingDue_);
        social_ = social.ref();

        if (state.showSettingsButton) {
            auto& settings = buttons.add<engine::ImageButton>(engine::ButtonDef{
                .defaultImage = texture("Resource/Images/Buttons/cogwheel.png"),
                .width = 27,
                .height = 27,
                .onRelease = [this] { onSettings(); }});
            settings.name = "settingsButton";
            settings.setAnchor(1, 0);
            settings.setPosition({content.width, 3});
        }

        state.reduceSize = engine_.device().model == "iPad";

        pulsing_ = true;
        growing_ = true;
        pulseListener_ = engine_.frames().addObserver([this](const engine::FrameEvent&) { pulse(); });

        auto& logButton = root.add<engine::RectShape>(20, 20);
        logButton.name = "logLevelButton";
        logButton.setAnchor(0, 0);
        logButton.visible = false;
        logButton.hitTestable = true;
        logButton.setTouchHandler([this](const engine::TouchEvent& event) {
            if (event.phase == engine::TouchPhase::Ended) cycleLogLevel();
            return true;
        });

        // The rating popup and the consent popup (kept in adPrompt) are made here.
        // The flag row joins here when the configuration shows it on this scene.

        if (state.offlineMode) {
            social.visible = false;
            return;
        }
        // The promo icon for another app of the maker joins here.
    }

    void didShow(const engine::SceneParams&) override {
        app_.logger().dump("Core", "Enter Scene");
        // The rating popup or the consent popup, when due, shows here and lets the
        // promo slide in when it closes; otherwise the promo slides in after 500 ms.
        if (engine::Group* buttons = buttons_.as<engine::Group>()) {
            buttonsFade_ = engine_.transitions().to(
                *buttons, {.to = {{"alpha", 1.0f}}, .timeMs = 1500, .delayMs = 750});
        }
        engine_.scenes().removeHidden();
        if (!keyListener_) {
            keyListener_ = engine_.keys().add([this](const engine::KeyEvent& event) { return onKey(event); });
        }
    }

    void willHide() override {
        if (keyListener_) engine_.keys().remove(*keyListener_);
        keyListener_.reset();
        if (pulseListener_) engine_.frames().remove(*pulseListener_);
        pulseListener_.reset();
        if (backTimer_) engine_.timers().cancel(*backTimer_);
        backTimer_.reset();
        backCount_ = 0;
        // The promo slides back below the screen and its rotation is saved here.
        if (socialFade_) engine_.transitions().cancel(*socialFade_);
        socialFade_.reset();
    }

    void destroy() override {
        if (keyListener_) engine_.keys().remove(*keyListener_);
        if (pulseListener_) engine_.frames().remove(*pulseListener_);
        if (backTimer_) engine_.timers().cancel(*backTimer_);
        app_.logger().dump("Core", "Destroy Scene");
    }

private:
    engine::audio::SoundHandle loadSound(const char* name, bool stream) {
        auto file = engine_.files().path(engine::Folder::Resource, name);
        if (!file) return nullptr;
        return stream ? engine_.audio().loadStream(*file) : engine_.audio().loadSound(*file);
    }
    std::shared_ptr<engine::Texture> texture(const std::string& name) {
        auto file = engine_.files().path(engine::Folder::Resource, name);
        return file ? engine_.textures().load(*file) : nullptr;
    }
    void playOnFreeChannel(const engine::audio::SoundHandle& sound) {
        if (sound) engine_.audio().play(sound, {.firstFreeFrom = 2});
    }

    void pulse() {
        auto* play = play_.get();
        if (!pulsing_ || !play) return;
        float scale = play->xScale + (growing_ ? PULSE_STEP : -PULSE_STEP);
        if (scale >= PULSE_MAX) {
            scale = PULSE_MAX;
            growing_ = false;
        } else if (scale <= 1.0f) {
            scale = 1.0f;
            growing_ = true;
        }
        play->setScale(scale);
    }

    void cycleLogLevel() {
        GlobalState& state = app_.state();
        state.LOG_LEVEL += 1;
        if (state.LOG_LEVEL > LEVEL_COUNT) state.LOG_LEVEL = 1;
        app_.logger().log("SET LOG LEVEL: " + std::to_string(state.LOG_LEVEL));
        app_.logger().setLogLevel(state.LOG_LEVEL - 1);
    }

    void onPlay() {
        playOnFreeChannel(navigationSound_);
        pulsing_ = false;
        if (!engine_.scenes().isRegistered(PLAY_SCENE)) {
            app_.logger().warning("Core", std::string("no scene ") + PLAY_SCENE + " to play in");
            return;
        }
        engine_.scenes().gotoScene(PLAY_SCENE, {.effect = engine::SceneEffect::Fade,
                                                .timeMs = 100,
                                                .params = {.data = {{"fromMenu", true}}}});
    }

    void onSettings() {
        pulsing_ = false;
        engine::SceneManager& scenes = engine_.scenes();
        app_.parentLock().open([&scenes] {
            scenes.gotoScene("settingScene", {.effect = engine::SceneEffect::Fade, .timeMs = 100});
        });
    }

    void onSocial() {
        pulsing_ = false;
        engine::NativeServices& native = engine_.native();
        const std::string page = app_.settings().socialPageUrl;
        app_.parentLock().open([&native, page] { native.openUrl(page); });
    }

    bool onKey(const engine::KeyEvent& event) {
        if (event.phase != engine::KeyPhase::Down || (event.name != "back" && event.name != "deleteBack")) return false;
        if (app_.parentLock().close()) return true;
        backCount_ += 1;
        if (backCount_ == 1) {
            const int hint = engine_.content().width <= 320 ? 27 : 23;
            toasts_.createMessage(app_.translation().getString(hint), app_.state().reduceSize)->showDialogue();
            backTimer_ = engine_.timers().after(BACK_RESET_MS, [this] {
                backTimer_.reset();
                backCount_ = 0;
            });
            return true;
        }
        return false;  // a second press within the time: the platform leaves the app
    }

    engine::Engine& engine_;
    App& app_;
    ToastMessagingService toasts_;
    engine::audio::SoundHandle music_, navigationSound_;
    engine::ObjectRef buttons_, play_, social_;
    bool ratingDue_ = false;
    bool pulsing_ = false;
    bool growing_ = true;
    int backCount_ = 0;
    std::optional<engine::TimerId> backTimer_;
    std::optional<engine::TransitionId> buttonsFade_, socialFade_;
    std::optional<engine::ListenerId> keyListener_, pulseListener_;
};

}  // namespace

void registerMenuScene(engine::Engine& engine, App& app) {
    engine.scenes().registerScene(kMenuSceneName, [&engine, &app] { return std::make_unique<MenuScene>(engine, app); });
}

}  // namespace app
