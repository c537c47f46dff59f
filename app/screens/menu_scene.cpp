/*
 * Builds the main menu and runs it while it is on screen: a pulsing play button, optional settings
 * and social buttons, and a promo for another app that slides in from below. create() lays
 * everything out with the buttons transparent and the promo off screen. didShow() then fades the
 * buttons in and decides whether a popup goes before the promo, and willHide() stops the timers,
 * listeners and transitions. The taps that leave the menu stop the pulse first. Settings and the
 * social page go through the parental gate, while the promo does so only when its configuration
 * asks for it.
 */
#include "app/screens/menu_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/ads/consent_popup.h"
#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/promo/image_cache.h"
#include "app/promo/promo_data.h"
#include "app/promo/promo_info.h"
#include "app/promo/promo_loader.h"
#include "app/promo/promo_utils.h"
#include "app/rating/bubble_popup.h"
#include "app/rating/rating_popup.h"
#include "app/screens/more_games_scene.h"
#include "app/screens/scene_names.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "app/widgets/toast.h"
#include "engine/anim/easing.h"
#include "engine/anim/scoped.h"
#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/audio/audio.h"
#include "engine/core/subscription.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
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
constexpr float PLAY_SIZE = 90;
// Added or taken off once per frame, so the way from 1.0 to 1.1 takes about 50 frames and the way
// back as many. The pace follows the frame rate, not the clock.
constexpr float PULSE_STEP = 0.002f;
constexpr float PULSE_MAX = 1.1f;
constexpr double BACK_RESET_MS = 3000;
constexpr int LEVEL_COUNT = 5;  // entries of LEVELS
constexpr const char* PROMO_FONT = "KGCorneroftheSky";
constexpr double PROMO_SLIDE_MS = 1500;
// Used only when no popup was shown; after a popup closes the promo starts without a delay.
constexpr double PROMO_DELAY_MS = 500;

/// The app the promo icon shows: its image and the record it came from.
struct MenuPromo {
    // Ready to hand to loadTexture together with `folder`: for the Resource folder it already
    // carries the promo image directory in front, for any other folder it is the bare file name.
    std::string imagePath;
    engine::Folder folder = engine::Folder::Resource;
    nlohmann::json record;
};

// Display objects belong to the view's tree, and the scene keeps only ObjectRefs to them, testing
// each for null before use. Transitions, timers and listeners sit in scoped members, so that
// willHide() can end them by resetting the member.
class MenuScene : public engine::Scene {
public:
    MenuScene(engine::Engine& engine, App& app) : engine_(engine), app_(app), toasts_(engine) {}

    void create(const engine::SceneParams&) override {
        GlobalState& state = app_.state();
        app_.logger().dump("Core", "Create Scene");

        // The rating popup is due on the fourth launch when it is shown here at all.
        if (state.Market == engine::Market::Apple) app_.logger().debug("Rating", "Market is apple, not showing rate prompt");
        // Worked out once and kept, because two later steps must agree on it: the social button
        // starts hidden when the popup is due, and showPopupOrPromo() shows that popup and brings
        // the button back afterwards.
        ratingDue_ = menuRatingDue(ratingFacts(engine_, app_));

        engine::audio::Audio& audio = engine_.audio();
        // Channel 1 belongs to the music. The setting decides only whether this volume is applied;
        // the stream below is started either way.
        if (state.musicSetting) audio.setVolume(0.3f, 1);
        // Music already playing (a return to the menu) goes on rather than restarting.
        if (!audio.isPlaying(1)) {
            // music_ stays empty when music was already playing or when the file could not be
            // loaded, so code that uses it has to allow for an empty handle.
            music_ = engine_.loadStream(engine::Folder::Resource, MENU_MUSIC, engine::RefusedName::Nothing);
            if (music_) audio.play(music_, {.channel = 1, .loops = engine::audio::kLoopForever});
        }
        // The gate sound is played by the gate's own open().
        navigationSound_ = engine_.loadSound(engine::Folder::Resource, NAVIGATION_SOUND, engine::RefusedName::Nothing);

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

        // Backdrop and overlay stand still under the pulsing play button: drawn once.
        root.cacheBottomChildren(engine_.textures(), root.numChildren());

        // The buttons share one group so that a single alpha transition in didShow() fades them in
        // together. The group must be added after the caching above, which counts the children
        // present at that moment: one for the background, two with an overlay. Anything meant to
        // move or change has to be added after that point too.
        auto& buttons = root.add<engine::Group>();
        buttons.name = "buttons";
        buttons.alpha = 0;
        buttons_ = buttons.ref();

        auto& play = buttons.add<engine::ImageButton>(engine::ButtonDef{
            .defaultImage = texture("Resource/Images/Buttons/playbutton.png"),
            .pressedImage = texture("Resource/Images/Buttons/playbuttonon.png"),
            .width = PLAY_SIZE,
            .height = PLAY_SIZE,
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
        // Hidden while the rating popup is due; the code that runs after the popup sets the
        // visibility again from hideFacebookButton alone.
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

        // Written to the shared state before buildPromo() runs, since that reads it for the font,
        // box and icon sizes. The back-key toast reads it as well.
        state.reduceSize = engine_.device().model == "iPad";

        pulsing_ = true;
        growing_ = true;
        pulseScale_ = 1;
        // From here pulse() runs on every frame until willHide() drops the listener. Clearing
        // pulsing_ only makes pulse() return early and leaves the button at the scale it had
        // reached.
        pulseListener_ = engine::observe(engine_.frames(), [this](const engine::FrameEvent&) { pulse(); });

        auto& logButton = root.add<engine::RectShape>(20, 20);
        logButton.name = "logLevelButton";
        logButton.setAnchor(0, 0);
        // Not drawn, yet still touchable because of hitTestable: a 20 by 20 corner that steps the
        // log level when a touch ends. The handler returns true for every phase, so the whole
        // touch is taken here.
        logButton.visible = false;
        logButton.hitTestable = true;
        logButton.setTouchHandler([this](const engine::TouchEvent& event) {
            if (event.phase == engine::TouchPhase::Ended) cycleLogLevel();
            return true;
        });

        // The rating popup and the consent popup (kept in adPrompt) are made here.
        // The flag row joins here when the configuration shows it on this scene.

        if (state.offlineMode) {
            // Offline the menu has neither social button nor promo. didShow() skips
            // showPopupOrPromo() in the same mode, so nothing makes the button visible again.
            social.visible = false;
            return;
        }
        buildPromo(root);
    }

    void didShow(const engine::SceneParams&) override {
        app_.logger().dump("Core", "Enter Scene");
        // The rating popup or the consent popup, when due, shows here and lets the
        // promo slide in when it closes; otherwise the promo slides in after 500 ms.
        if (!app_.state().offlineMode) showPopupOrPromo();
        if (engine::Group* buttons = buttons_.as<engine::Group>()) {
            // The fade starts after 750 ms and lasts 1500 ms, so the buttons are fully opaque 2250
            // ms after the scene is shown.
            engine_.transitions().to(*buttons, {.to = {{"alpha", 1.0f}}, .timeMs = 1500, .delayMs = 750});
        }
        engine_.scenes().removeHidden();
        // The test keeps a repeated didShow() from subscribing a second time, which would count
        // one back press twice.
        if (!keyListener_) {
            keyListener_ = engine::Subscription(engine_.keys(), [this](const engine::KeyEvent& e) { return onKey(e); });
        }
    }

    // Ends whatever could still act on the scene after it leaves the screen. The slide is reset
    // before y is written, because a running transition would otherwise move the promo again. The
    // back count is cleared along with its timer, since the timer was what would have cleared it.
    void willHide() override {
        keyListener_.reset();
        pulseListener_.reset();
        backTimer_.reset();
        backCount_ = 0;
        promoSlide_.reset();
        // With its bottom edge one promo height below the screen, the promo's top edge just
        // touches the screen's lower border, so none of it shows.
        if (auto* promo = promo_.get()) promo->y = engine_.content().height + promo->height();
        app_.promoData().save();
        socialFade_.reset();
        if (auto* popup = ratingPopup_.as<BubblePopup>()) popup->cancel();
    }

    void destroy() override {
        app_.logger().dump("Core", "Destroy Scene");
    }

private:
    // Picks one of three openings, in this order: the rating popup, the consent popup, or the
    // promo alone. Both popups get the same follow-up, so the promo appears in every case once
    // nothing covers the menu.
    void showPopupOrPromo() {
        // What a closed popup leaves behind: the social button fades in and the promo
        // slides in at once.
        auto afterPopup = [this] {
            if (auto* social = social_.get()) {
                social->visible = !app_.state().hideFacebookButton;
                // Set to 0 so that the fade has a start to rise from; the button may already have
                // been visible behind the consent popup.
                social->alpha = 0;
                socialFade_ =
                    engine::scopedTo(engine_.transitions(), *social, {.to = {{"alpha", 1.0f}}, .timeMs = 1000});
            }
            showPromo(0);
        };
        if (ratingDue_) {
            BubblePopup& popup = view().insert(createRatingPopup(engine_, app_));
            ratingPopup_ = popup.ref();
            // Set before the popup is shown, so that no closing can be missed. Closing first
            // removes the dark box, and afterPopup is handed on to run from there.
            popup.setOnCloseCallback([&popup, afterPopup] { popup.hideDarkBox(afterPopup); });
            popup.showDarkBox(view());
            popup.show(true);
            return;
        }
        if (showConsentPromptIfDue(engine_, app_, view(), afterPopup)) return;
        showPromo(PROMO_DELAY_MS);
    }

    std::shared_ptr<engine::Texture> texture(const std::string& name) {
        return engine_.loadTexture(engine::Folder::Resource, name);
    }
    // Looks for a free channel from 2 upwards, which leaves channel 1 to the music. An empty
    // handle, from a sound that failed to load, plays nothing.
    void playOnFreeChannel(const engine::audio::SoundHandle& sound) {
        if (sound) engine_.audio().play(sound, {.firstFreeFrom = 2});
    }

    // Moves the exact scale one step and turns round at either end, clamping so that rounding
    // errors never carry it outside 1.0 to 1.1. The exact value is kept in pulseScale_ and the
    // rounded one is only displayed; feeding the rounded value back would swallow the small steps
    // and the pulse would stand still.
    void pulse() {
        auto* play = play_.get();
        if (!pulsing_ || !play) return;
        float scale = pulseScale_ + (growing_ ? PULSE_STEP : -PULSE_STEP);
        if (scale >= PULSE_MAX) {
            scale = PULSE_MAX;
            growing_ = false;
        } else if (scale <= 1.0f) {
            scale = 1.0f;
            growing_ = true;
        }
        pulseScale_ = scale;
        // A step of the pulse is a third of a pixel: shown in whole steps of two pixels
        // (the button stays centred on the pixel grid), the screen changes on one frame
        // in five or six instead of on every frame, and the pulse keeps its pace.
        const float pixels = PLAY_SIZE * engine_.stage().pixelsPerUnit();
        // At 2 pixels per unit the button is 180 pixels wide. A scale of 1.03 gives 185.4 pixels,
        // or 92.7 pairs, which rounds to 93 pairs, 186 pixels and a shown scale of about 1.033.
        // Below 2 pixels the exact scale is used, which also avoids dividing by zero.
        const float shown = pixels >= 2 ? std::round(scale * pixels / 2) * 2 / pixels : scale;
        // Rounding can step past the limit: at 90 pixels a scale of 1.1 is 49.5 pairs, rounds to
        // 50 and would show as 1.11.
        play->setScale(std::clamp(shown, 1.0f, PULSE_MAX));
    }

    /// The promoted app, skipping apps this store cannot show and installed ones; each
    /// app of the rotation is tried once at most.
    std::optional<MenuPromo> choosePromo() {
        GlobalState& state = app_.state();
        PromoInfo& info = app_.promoInfo();
        Logger& logger = app_.logger();
        nlohmann::json rotation = info.getValue("mainmenu.apps");
        // A rotation that is not an array still gets one try. An empty array gets none, and the
        // function returns nothing.
        const std::size_t tries = rotation.is_array() ? rotation.size() : 1;
        for (std::size_t attempt = 0; attempt < tries; ++attempt) {
            std::optional<nlohmann::json> id = info.getCurrentPromoGameId(false);
            if (!id) return std::nullopt;
            logger.dump("Promo", "App id to promote: " + idText(*id));
            std::optional<nlohmann::json> record = info.getAppInfo(*id);
            // A missing or malformed record ends the search instead of moving on to the next app.
            // The object test is also needed for value() below, which throws on any other JSON
            // type.
            if (!record || !record->is_object()) {
                logger.debug("Promo", "No app info for id '" + idText(*id) + "' (for mainmenu)");
                return std::nullopt;
            }
            if (!passesMarketFilter(*record, state.Market, state.packageName) ||
                isInstalled(*record, state.Market, engine_.device().isSimulator(), app_.installedApps(), logger)) {
                // Skipping even one app changes what a tap does: onPromo() then opens the
                // more-games scene instead of the store link. The flag lives in the shared promo
                // settings and is not put back here. The rotation advances only on this path, so
                // an app that can be shown stays the current one.
                app_.promoInfo().settings().showMoreGamesScene = true;
                info.selectNextPromoGame(false);
                continue;
            }
            PromoLoader* loader = app_.promoLoader();
            if (!loader) return std::nullopt;
            ImageCache& cache = loader->imageCache();
            nlohmann::json icon = record->value("icon", nlohmann::json());
            // An icon entry that is absent or not a text becomes an empty name and takes the same
            // path as an image that was not found.
            std::string file = icon.is_string() ? icon.get<std::string>() : "";
            if (std::optional<PromoImage> found = cache.find(file)) {
                logger.dump("Promo", "Found " + file +
                                         (found->folder == engine::Folder::Cache ? " in cache dir" : " in resource dir"));
            } else {
                logger.debug("Promo", "MenuScene icon " + file + " not found, using placeholder");
                // From here `file` is the name of the placeholder, so the folder lookup below
                // applies to the image that will really be drawn.
                file = cache.lookup(file).name;
            }
            std::optional<engine::Folder> folder = cache.getImagePath(file);
            if (!folder) {
                logger.debug("Promo", "Image '" + file + "' not found (for mainmenu)");
                return std::nullopt;
            }
            return MenuPromo{.imagePath = *folder == engine::Folder::Resource ? app_.promoInfo().settings().imageDir + file : file,
                             .folder = *folder,
                             .record = *record};
        }
        return std::nullopt;
    }

    /// The promo group (box, heading, icon), below the screen until enter slides it up.
    void buildPromo(engine::Group& root) {
        std::optional<MenuPromo> chosen = choosePromo();
        if (!chosen) {
            app_.logger().debug("Promo", "Some problem with the promo images");
            return;
        }
        GlobalState& state = app_.state();
        const engine::ContentSize content = engine_.content();
        auto& promo = root.add<engine::Group>();
        promo.name = "promo";
        promo.anchorChildren = true;

        nlohmann::json heading = app_.promoInfo().getValue("mainmenu.heading");
        std::string headingText = app_.translation().getString(TextId::MoreGames);
        if (heading.is_string()) {
            headingText = heading.get<std::string>();
        } else if (!heading.is_null()) {
            app_.logger().warning("Promo", "'mainmenu.heading' is not a text, using the default heading");
        }
        // The box goes in before the heading so that it is drawn behind it, but its size depends
        // on the heading's measured width and height. It is therefore inserted empty and sized
        // further down.
        auto box = std::make_unique<engine::RectShape>(0, 0, 5.0f);
        engine::RectShape& boxRef = *box;
        promo.insert(std::move(box));
        auto& text = promo.add<engine::EmbossedText>(
            engine_.fonts(),
            engine::TextDef{.text = headingText, .font = PROMO_FONT, .size = state.reduceSize ? 12.0f : 18.0f},
            engine::Color{1, 1, 1, 1}, engine::Color{0, 0, 0, 1});
        text.name = "promoHeading";
        text.setFillColor({0, 0, 0, 1});
        text.setPosition({content.width - text.width() / 2 - 5, content.height - text.height() / 2 + 2});

        boxRef.name = "promoBox";
        if (state.reduceSize) {
            // Both branches leave the box reaching 5 units below the heading: here half of the
            // extra 50 is 25, less the shift of 20, and in the other branch 35 less 30. The space
            // above the heading, where the icon goes, is 45 units here and 65 there.
            boxRef.setSize(text.width() + 12, text.height() + 50);
            boxRef.setPosition({text.x, text.y - 20});
        } else {
            boxRef.setSize(text.width() + 10, text.height() + 70);
            boxRef.setPosition({text.x, text.y - 30});
        }
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::mt19937& random = app_.random();
        // The offset of 0.3 keeps each channel away from black, so the black heading stays
        // readable on the random colour.
        const float r = 0.3f + unit(random), g = 0.3f + unit(random), b = 0.3f + unit(random);
        boxRef.setFillColor({r, g, b, 0.7f});
        boxRef.setStrokeColor({0, 0, 0, 1});
        boxRef.setStrokeWidth(3);

        // A promoSize of 80, for example, gives an 80-unit icon, or 60 units with reduceSize.
        const float size = static_cast<float>(app_.promoInfo().settings().promoSize) * (state.reduceSize ? 0.75f : 1.0f);
        std::shared_ptr<engine::Texture> image = engine_.loadTexture(chosen->folder, chosen->imagePath);
        auto& icon = promo.add<engine::Image>(image, size, size);
        icon.name = "promoIcon";
        icon.setPosition({content.width - size / 2 - 5, text.y - size / 2 - 12});
        // Worked out now and kept, since the chosen record is gone once this function returns.
        // When there is no link, a tap does nothing unless it leads to the more-games scene.
        promoLink_ = storeLink(chosen->record, Placement::MenuButton, app_.promoInfo(), state.Market, state.packageName);
        icon.setTouchHandler([this, &icon](const engine::TouchEvent& event) { return onPromoTouch(icon, event); });

        promo.setAnchor(1, 1);
        // Placed last, because the group's height comes from the children added above. With a
        // screen height of 320 and a promo 100 high, y starts at 470, and showPromo() brings it to
        // 320, where the promo's bottom edge meets the screen's.
        promo.setPosition({content.width, content.height + 1.5f * promo.height()});
        promo_ = promo.ref();
    }

    // Does nothing when buildPromo() found no app to show. The outBack easing carries the promo
    // slightly past its resting place before it settles.
    void showPromo(double delayMs) {
        auto* promo = promo_.get();
        if (!promo) return;
        promoSlide_ = engine::scopedTo(engine_.transitions(), *promo, {.to = {{"y", engine_.content().height}},
                                                                       .timeMs = PROMO_SLIDE_MS,
                                                                       .delayMs = delayMs,
                                                                       .easing = engine::easing::outBack});
    }

    // Makes the icon behave like a button: it shrinks while pressed and acts on release. Taking
    // the focus on Began keeps the later phases of that touch coming here even if the finger
    // slides off. A cancelled touch restores the size without acting, and an end without a
    // matching press is ignored.
    bool onPromoTouch(engine::DisplayObject& icon, const engine::TouchEvent& event) {
        engine::Stage* stage = icon.stage();
        if (event.phase == engine::TouchPhase::Began) {
            promoPressed_ = true;
            if (stage) stage->setFocus(icon, event.id);
            icon.setScale(0.9f);
            return true;
        }
        if (event.phase != engine::TouchPhase::Ended && event.phase != engine::TouchPhase::Cancelled) return true;
        if (!promoPressed_) return true;
        promoPressed_ = false;
        if (stage) stage->clearFocus(event.id);
        icon.setScale(1);
        if (event.phase == engine::TouchPhase::Ended) onPromo();
        return true;
    }

    // Opens the more-games scene if the settings say so, otherwise the store page, with or without
    // the parental gate. The navigation sound is played only on the ungated paths, as the gate
    // brings its own.
    void onPromo() {
        pulsing_ = false;
        if (app_.promoInfo().settings().showMoreGamesScene) {
            playOnFreeChannel(navigationSound_);
            if (!engine_.scenes().isRegistered(kMoreGamesSceneName)) {
                app_.logger().warning("Core", std::string("no scene ") + kMoreGamesSceneName + " in this build");
                return;
            }
            engine_.scenes().gotoScene(kMoreGamesSceneName,
                                       {.effect = engine::SceneEffect::FromBottom, .timeMs = app_.promoInfo().settings().fadeTime});
            return;
        }
        if (!promoLink_) return;
        engine::NativeServices& native = engine_.native();
        // The gate's callback runs later, so it captures the native services, the logger and its
        // own copy of the link, and nothing that belongs to this scene.
        const Logger& logger = app_.logger();
        const std::string link = *promoLink_;
        // Only the number 1 turns the gate on; a missing value compares unequal and the link opens
        // directly.
        if (app_.promoInfo().getValue("mainmenu.parentgate") == 1) {
            app_.parentLock().open([&native, &logger, link] { openPromoLink(link, native, logger); });
        } else {
            playOnFreeChannel(navigationSound_);
            openPromoLink(link, native, logger);
        }
    }

    // LOG_LEVEL runs from 1 to 5 and the logger takes one less, 0 to 4. At 5 the step gives 6,
    // which wraps to 1 and sets the logger to 0.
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
        // A build that did not register the level scene stays on the menu and logs a warning.
        if (!engine_.scenes().isRegistered(kLevelSceneName)) {
            app_.logger().warning("Core", std::string("no scene ") + kLevelSceneName + " to play in");
            return;
        }
        engine_.scenes().gotoScene(kLevelSceneName, {.effect = engine::SceneEffect::Fade,
                                                .timeMs = 100,
                                                .params = {.data = {{"fromMenu", true}}}});
    }

    void onSettings() {
        pulsing_ = false;
        engine::SceneManager& scenes = engine_.scenes();
        // The scene change happens inside the gate's callback, so it runs only when the gate lets
        // the user through. The callback holds the scene manager rather than this scene.
        app_.parentLock().open([&scenes] {
            scenes.gotoScene(kSettingSceneName, {.effect = engine::SceneEffect::Fade, .timeMs = 100});
        });
    }

    void onSocial() {
        pulsing_ = false;
        engine::NativeServices& native = engine_.native();
        // Copied, so that the callback does not depend on this scene or on the settings still
        // holding the same text.
        const std::string page = app_.settings().socialPageUrl;
        app_.parentLock().open([&native, page] { native.openUrl(page); });
    }

    // Handles the back key in three steps: an open parental gate is closed first and that press is
    // not counted, the next press shows a hint, and a further one within three seconds is passed
    // on. Returning true keeps the key from the platform.
    bool onKey(const engine::KeyEvent& event) {
        if (event.phase != engine::KeyPhase::Down || (event.name != "back" && event.name != "deleteBack")) return false;
        if (app_.parentLock().close()) return true;
        backCount_ += 1;
        if (backCount_ == 1) {
            const TextId hint = engine_.content().width <= 320 ? TextId::ToastBackPortrait : TextId::ToastBack;
            toasts_.createMessage(app_.translation().getString(hint), app_.state().reduceSize)->showDialogue();
            backTimer_ = engine::scopedAfter(engine_.timers(), BACK_RESET_MS, [this] {
                (void)backTimer_.release();
                backCount_ = 0;
            });
            return true;
        }
        return false;  // a second press within the time: the platform leaves the app
    }

    engine::Engine& engine_;
    App& app_;
    ToastMessagingService toasts_;
    // Kept as members so that the scene holds on to the sounds for as long as it may play them.
    engine::audio::SoundHandle music_, navigationSound_;
    engine::ObjectRef buttons_, play_, social_, promo_, ratingPopup_;
    std::optional<std::string> promoLink_;
    bool promoPressed_ = false;
    engine::ScopedTransition promoSlide_;
    bool ratingDue_ = false;
    bool pulsing_ = false;
    bool growing_ = true;
    float pulseScale_ = 1;  ///< the pulse's own scale; the button shows it rounded to whole pixel steps
    int backCount_ = 0;
    engine::ScopedTimer backTimer_;
    engine::ScopedTransition socialFade_;
    engine::Subscription keyListener_, pulseListener_;
};

}  // namespace

// The factory builds a fresh MenuScene on each call, so none of its members carry over between
// instances. It captures both arguments by reference, so engine and app must outlive the
// registration.
void registerMenuScene(engine::Engine& engine, App& app) {
    engine.scenes().registerScene(kMenuSceneName, [&engine, &app] { return std::make_unique<MenuScene>(engine, app); });
}

}  // namespace app
