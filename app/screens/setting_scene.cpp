/*
 * Turns the stored settings into a window of switches, sliders and buttons, and writes a changed
 * control straight back to the app's shared state. The scene's create builds the window from state
 * flags and translated text; the handlers it installs then update the state, the audio volumes or
 * the background. OK and the back key both run leave, which asks the scene manager for the scene
 * before this one; willHide then ends key listening, saves the user data and destroys the window.
 * Three free functions put slider values and flip times into words. The scene must be registered
 * before it can be reached by name.
 */
#include "app/screens/setting_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/localisation/translation.h"
#include "app/persistence/user_data.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/audio/audio.h"
#include "engine/core/subscription.h"
#include "engine/display/image.h"
#include "engine/display/texture.h"
#include "engine/input/keys.h"
#include "engine/scene/scene.h"
#include "engine/sys/files.h"
#include "engine/sys/native.h"
#include "engine/ui/widget_kit.h"

namespace app {
namespace {

// Ties the controls to their window: create passes it with each control, and willHide destroys the
// window under the same name.
constexpr const char* WINDOW = "Window";
constexpr const char* NAVIGATION_SOUND = "Resource/Sounds/navigation.mp3";
// The channels are 101, 203 and 101 out of 255.
const engine::Color OK_GREEN{0.396078431372549f, 0.796078431372549f, 0.396078431372549f, 1};
// Stepped slider values (0.2 + 3 × 0.2) miss their decimal by a rounding error;
// the word must not change because of it.
constexpr double STEP_TOLERANCE = 1e-9;

// Rows of the window, in percent of the 256 units under the caption bar: three rows of
// switches (40 high), the rate button and the OK row (44 high each), with 8 units clear
// above, below and between all of them. The rate button has a row of its own as wide as
// the window allows, so a long translation keeps its size. Labels sit level with their
// switches' middle.
constexpr float MUSIC_ROW = 3.125f, SOUND_ROW = 21.875f, EXTRA_ROW = 40.625f, RATE_ROW = 59.375f,
                BOTTOM_ROW = 79.6875f;
// In percent like the rows: 2.7 % of 256 is about 7 units, so the music label starts near unit 15
// while its switch starts at unit 8.
constexpr float LABEL_DROP = 2.7f;
// 7.5 + 85 = 92.5, which leaves the same 7.5 % margin on the right. The OK button is placed from
// these two values, so its right edge follows the rate button's.
constexpr float RATE_X = 7.5f, RATE_WIDTH = 85;
}  // namespace

// Each bound belongs to the faster word. The slider's four stops give: -100 "Very Slow", -50
// "Slow", 0 "Normal", 50 "Fast".
std::string speedText(double value) {
    if (value < -50 - STEP_TOLERANCE) return "Very Slow";
    if (value < 0 - STEP_TOLERANCE) return "Slow";
    if (value < 50 - STEP_TOLERANCE) return "Normal";
    return "Fast";
}

// With steps of 0.2 each stop has its own word: 0.2 "Tiny", 0.4 "Normal", 0.6 "Large", 0.8 "Very
// Large", 1 "BIG!". A stop that arrives as 0.5999999999 still reads "Large", being within the
// tolerance.
std::string sizeText(double value) {
    if (value < 0.4 - STEP_TOLERANCE) return "Tiny";
    if (value < 0.6 - STEP_TOLERANCE) return "Normal";
    if (value < 0.8 - STEP_TOLERANCE) return "Large";
    if (value < 1 - STEP_TOLERANCE) return "Very Large";
    return "BIG!";
}

// Times of {0, 1000, 2500, 4000, 9000} give the manual option, then 1, 2.5 and 4 seconds; the
// fifth is ignored. An empty list gives the manual option alone.
std::vector<std::string> delayOptions(const std::vector<double>& cardFlipTimes, const Translation& text) {
    std::vector<std::string> options{text.getString(TextId::SettingsManual)};
    // Index 0 is skipped because the manual option already stands in its place, so an option's
    // index equals the index of its flip time.
    for (std::size_t i = 1; i < cardFlipTimes.size() && i < 4; ++i) {
        char seconds[32];
        // %g drops trailing zeros and rounds to six significant digits, so 2000 ms reads "2" and
        // 1500 ms reads "1.5", without the rounding error of the multiplication.
        std::snprintf(seconds, sizeof seconds, "%g", cardFlipTimes[i] * 0.001);
        options.push_back(std::string(seconds) + " " + text.getString(TextId::SettingsSeconds));
    }
    return options;
}

namespace {

class SettingScene : public engine::Scene {
public:
    SettingScene(engine::Engine& engine, App& app) : engine_(engine), app_(app) {}

    // Runs before the scene is shown. The controls take their starting values from the state, so
    // the user data must already be loaded.
    void create(const engine::SceneParams& params) override {
        GlobalState& state = app_.state();
        const Translation& text = app_.translation();
        app_.logger().dump("Core", "Create Scene");
        // Kept unchanged for leave, which hands a copy back to the scene it returns to.
        params_ = params;
        // Key down is taken too: left alone, the platform would leave the app on it.
        keyListener_ = engine::Subscription(engine_.keys(), [this](const engine::KeyEvent& event) {
            // Other keys are passed on; both phases of the back key are consumed, but just its
            // release leaves the scene.
            if (event.name != "back" && event.name != "deleteBack") return false;
            if (event.phase == engine::KeyPhase::Up) leave();
            return true;
        });
        navigationSound_ = engine_.loadStream(engine::Folder::Resource, NAVIGATION_SOUND, engine::RefusedName::Nothing);

        const engine::ContentSize content = engine_.content();
        std::shared_ptr<engine::Texture> splash =
            engine_.loadTexture(engine::Folder::Resource, "Resource/Images/Backgrounds/splash.jpg");
        auto& background = view().add<engine::Image>(splash, content.width, content.height);
        background.setAnchor(0, 0);
        background.name = "background";
        // The picture is created even when it starts hidden, so that the contrast switch can show
        // it at once without loading anything.
        background.visible = !state.cviSetting;
        background_ = background.ref();

        engine::WidgetKit& kit = app_.widgetKit();
        // A portrait screen gets the narrower window. The row positions are percentages of its
        // height of 300, so changing that height also changes the units they were worked out from.
        kit.createWindow(WINDOW, {.width = content.height > content.width ? 300.0f : 420.0f,
                                  .height = 300,
                                  .caption = text.getString(TextId::SettingsTitle),
                                  .captionAlign = engine::TextAlign::Center,
                                  .toFrontOnTap = false});
        const engine::Color white = engine::Color::white();
        kit.addLabel(WINDOW, {.name = "musicSliderLabel", .place = {.x = 10, .y = MUSIC_ROW + LABEL_DROP, .width = 40},
                              .text = text.getString(TextId::SettingsMusic), .align = engine::TextAlign::Left,
                              .color = white});
        // Channel 1 is the music channel here and in App::applyAudioSettings, which sets the same
        // volumes at launch; the two must stay in step.
        kit.addSwitch(WINDOW, {.name = "musicSwitch", .place = {.x = 70, .y = MUSIC_ROW, .width = 50},
                               .on = state.musicSetting, .height = 40,
                               .onChange = [this](bool on) {
                                   app_.state().musicSetting = on;
                                   engine_.audio().setVolume(on ? 1.0f : 0.0f, 1);
                               }});
        kit.addLabel(WINDOW, {.name = "soundSliderLabel", .place = {.x = 10, .y = SOUND_ROW + LABEL_DROP, .width = 40},
                              .text = text.getString(TextId::SettingsSound), .align = engine::TextAlign::Left});
        kit.addSwitch(WINDOW, {.name = "soundSwitch", .place = {.x = 70, .y = SOUND_ROW, .width = 50},
                               .on = state.soundSetting, .height = 40,
                               .onChange = [this](bool on) {
                                   app_.state().soundSetting = on;
                                   engine::audio::Audio& audio = engine_.audio();
                                   // Channels count from 1, so the last one is channelCount()
                                   // itself. Starting at 2 leaves the music alone.
                                   for (int channel = 2; channel <= audio.channelCount(); ++channel) {
                                       audio.setVolume(on ? 1.0f : 0.0f, channel);
                                   }
                               }});
        // Contrast and rewards share one row and the same control names, so at most one pair may
        // be made; contrast wins when both flags are set.
        if (state.showCVISettingsButton) {
            kit.addLabel(WINDOW, {.name = "contrastLabel", .place = {.x = 10, .y = EXTRA_ROW + LABEL_DROP, .width = 40},
                                  .text = text.getString(TextId::SettingsHcMode), .align = engine::TextAlign::Left,
                                  .color = white});
            kit.addSwitch(WINDOW, {.name = "contrastButton", .place = {.x = 70, .y = EXTRA_ROW, .width = 50},
                                   .on = state.cviSetting, .height = 40,
                                   .onChange = [this](bool on) {
                                       app_.state().cviSetting = on;
                                       // The reference is looked up at the moment of the change
                                       // and tested, since the handler belongs to the window and
                                       // not to the picture.
                                       if (auto* bg = background_.get()) bg->visible = !on;
                                   }});
        } else if (state.showDisableRewardsButton && !app_.settings().kidsSafe) {
            // The rewards are videos from the ad networks: the children's build says nothing of ads.
            kit.addLabel(WINDOW, {.name = "contrastLabel", .place = {.x = 10, .y = EXTRA_ROW + LABEL_DROP, .width = 40},
                                  .text = text.getString(TextId::SettingsDisableRewards),
                                  .align = engine::TextAlign::Left, .color = white});
            kit.addSwitch(WINDOW, {.name = "contrastButton", .place = {.x = 70, .y = EXTRA_ROW, .width = 50},
                                   .on = state.rewardSetting, .height = 40,
                                   .onChange = [this](bool on) { app_.state().rewardSetting = on; }});
        }
        if (state.showSlidersOnSettingsMenu) {
            kit.addLabel(WINDOW, {.name = "speedSliderLabel", .place = {.x = 10, .y = 45, .width = 40},
                                  .text = "Speed:", .align = engine::TextAlign::Left});
            // The format function affects just the display: the state stores the number, such as
            // 50, and not the word "Fast".
            kit.addSlider(WINDOW, {.name = "speedSlider", .place = {.x = 20, .y = 47, .width = 20},
                                   .minimum = -100, .maximum = 50, .value = state.speedSetting, .step = 50,
                                   .format = speedText,
                                   .onChange = [this](double value) { app_.state().speedSetting = value; }});
            kit.addLabel(WINDOW, {.name = "sizeSliderLabel", .place = {.x = 55, .y = 45, .width = 40},
                                  .text = "Size:", .align = engine::TextAlign::Left});
            kit.addSlider(WINDOW, {.name = "sizeSlider", .place = {.x = 62.5f, .y = 47, .width = 20},
                                   .minimum = 0.2, .maximum = 1, .value = state.sizeSetting, .step = 0.2,
                                   .format = sizeText,
                                   .onChange = [this](double value) { app_.state().sizeSetting = value; }});
        }
        const std::vector<double>& flipTimes = app_.engineConfig().cardFlipTimes;
        if (!flipTimes.empty()) {
            // Must be filled before the label and slider below are made: delayLabel reads it, and
            // its size is the slider's maximum.
            delayOptions_ = delayOptions(flipTimes, text);
            const bool lower = state.showDisableRewardsButton && !app_.settings().kidsSafe;
            kit.addLabel(WINDOW, {.name = "delayLabel", .place = {.x = 10, .y = lower ? 45.0f : 30.0f, .width = 60},
                                  .text = delayLabel(state.cardFlipDelaySetting), .align = engine::TextAlign::Left});
            // The value is a position counted from 1, not a time: with four options it runs from 1
            // (manual) to 4.
            kit.addSlider(WINDOW, {.name = "delaySlider", .place = {.x = 65, .y = lower ? 55.0f : 40.0f, .width = 10},
                                   .minimum = 1, .maximum = static_cast<double>(delayOptions_.size()),
                                   .value = state.cardFlipDelaySetting, .step = 1, .tickStep = 1,
                                   .valueBubble = false,
                                   .onChange = [this](double value) {
                                       app_.state().cardFlipDelaySetting = value;
                                       // Finds the label by name, so this string must match the
                                       // name given to the label above.
                                       app_.widgetKit().setText("delayLabel", delayLabel(value));
                                   }});
        }
        // Offline mode leaves out both buttons that lead outside the app, this one and the
        // data-policy button; their places stay empty and nothing moves up.
        if (!state.offlineMode) {
            kit.addButton(WINDOW, {.name = "rateButton", .place = {.x = RATE_X, .y = RATE_ROW, .width = RATE_WIDTH},
                                   .caption = text.getString(TextId::SettingsRate), .onRelease = [this] { rate(); }});
        }
        // The left edge is 7.5 + 85 - 20 = 72.5 %.
        kit.addButton(WINDOW, {.name = "okButton", .place = {.x = RATE_X + RATE_WIDTH - 20, .y = BOTTOM_ROW, .width = 20},
                               .caption = text.getString(TextId::Yes), .color = OK_GREEN, .onRelease = [this] { leave(); }});
        if (!state.offlineMode) {
            kit.addButton(WINDOW, {.name = "consentButton", .place = {.x = 7.5f, .y = BOTTOM_ROW, .width = 40},
                                   .caption = text.getString(TextId::DataPolicy),
                                   .onRelease = [this] {
                                       engine_.native().openUrl(app_.translation().getString(TextId::DataPolicyUrl));
                                   }});
        }
    }

    // Hidden scenes are removed once this one is fully on screen. leave finds its way back by
    // registered name and keeps no pointer to the earlier scene.
    void didShow(const engine::SceneParams&) override {
        app_.logger().dump("Core", "Enter Scene");
        engine_.scenes().removeHidden();
    }

    void willHide() override {
        app_.logger().dump("Core", "Exit Scene");
        // Ended first, so that a late back key cannot call leave while the scene is being taken
        // down.
        keyListener_.reset();
        app_.userData().save();
        // Dropped, not released: the OK click may still be playing, and its channel
        // keeps the sound until it ends.
        navigationSound_.reset();
        // The kit belongs to the app and outlives this scene, so the window has to be destroyed
        // explicitly; the next visit creates one under the same name.
        app_.widgetKit().destroyWindow(WINDOW);
    }

    void destroy() override {
        app_.logger().dump("Core", "Destroy Scene");
    }

private:
    // Turns the slider position into the label's text, both when the window is built and on each
    // change.
    std::string delayLabel(double setting) const {
        // A stored setting outside the options (a hand-edited file) shows the nearest one.
        const auto last = static_cast<long>(delayOptions_.size());
        // Rounds, limits to the options and shifts to a zero-based index: with four options, 2
        // gives 1, 9 gives 3 and 0 gives 0. The inner max keeps the upper bound at 1 or more,
        // because std::clamp is undefined when its bounds are reversed.
        const long index = std::clamp(std::lround(setting), 1L, std::max(1L, last)) - 1;
        const std::string option = delayOptions_.empty() ? "" : delayOptions_[static_cast<std::size_t>(index)];
        return app_.translation().getString(TextId::SettingsFlipDelay) + " (" + option + ")";
    }

    // Opens the page that suits the store. A build for no store takes the Google branch, as
    // App::chooseStore has already replaced that value.
    void rate() {
        GlobalState& state = app_.state();
        // Records the tap, not a rating: it is set before the store opens, whatever the user does
        // there.
        state.rateApp = true;
        engine::NativeServices& native = engine_.native();
        if (state.Market == engine::Market::Google) {
            native.showStorePage(state.packageName, engine::Market::Google);
        } else if (state.Market == engine::Market::Amazon) {
            native.openUrl(state.urlAppAmazon + state.packageName);
        } else if (state.Market == engine::Market::Apple) {
            native.openUrl("https://apps.apple.com/app/id" + state.appleID + "?action=write-review&mt=8");
        }
    }

    // The single way out for the OK button and the back key.
    void leave() {
        // The window and the key listener stay alive during the 100 ms fade, so a second tap or
        // key press would otherwise start another scene change.
        if (leaving_) return;
        leaving_ = true;
        // Searching from channel 2 keeps the click off the music channel and under the sound
        // switch's volume.
        if (navigationSound_) engine_.audio().play(navigationSound_, {.firstFreeFrom = 2});
        engine::SceneManager& scenes = engine_.scenes();
        std::string previous = scenes.previousName();
        // Entered first (a development run), there is nothing to go back to but the menu.
        if (previous.empty() || previous == kSettingSceneName || !scenes.isRegistered(previous)) previous = kMenuSceneName;
        engine::SceneParams params = params_;
        // Indexing by a text key throws when the JSON value is an array or a plain value, so
        // anything but an object is replaced by an empty one.
        if (!params.data.is_object()) params.data = nlohmann::json::object();
        params.data["fromMenu"] = false;
        scenes.gotoScene(previous, {.effect = engine::SceneEffect::Fade, .timeMs = 100, .params = params});
    }

    engine::Engine& engine_;
    App& app_;
    engine::SceneParams params_;
    engine::audio::SoundHandle navigationSound_;
    engine::ObjectRef background_;
    // The listener captures this scene, so the subscription must not outlast it.
    engine::Subscription keyListener_;
    // Stays empty when the configuration has no flip times; no delay slider is made then.
    std::vector<std::string> delayOptions_;
    // Set once and not cleared; the factory below makes a new scene object, which starts with
    // false.
    bool leaving_ = false;
};

}  // namespace

// Needs the app's widget kit to exist already. The orientation limit is set on the shared kit at
// registration, so it holds before this scene is first opened.
void registerSettingScene(engine::Engine& engine, App& app) {
    app.widgetKit().setAllowedOrientations({"landscapeRight", "landscapeLeft"});
    engine.scenes().registerScene(kSettingSceneName,
                                  [&engine, &app] { return std::make_unique<SettingScene>(engine, app); });
}

}  // namespace app
