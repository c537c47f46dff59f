/*
 * Builds the colouring screen and runs one colouring session inside it. create() lays out the
 * background and the buttons, didShow() hands the view to the session manager, which checks
 * whether an advert is due and opens a board, and willHide() ends the session, which saves the
 * board. The button handlers act only while the manager's buttonsActive is true. The advert
 * schedule and hooks live outside the scene and are shared by successive ones. Saving a photo goes
 * through the parental gate and the permission question, and both delayed steps check first that
 * the scene still exists.
 */
#include "app/screens/game_scene.h"

#include <cstdio>
#include <ctime>

#include "app/analytics/analytics_client.h"
#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "app/widgets/toast.h"
#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/display/image.h"
#include "engine/display/texture.h"
#include "engine/scene/scene.h"
#include "engine/sys/device.h"
#include "engine/ui/button.h"

namespace app {

using namespace engine;

namespace {

constexpr float kButtonScale = 0.6f;
constexpr float kBackgroundBlur = 6;  // file pixels
constexpr int kMusicChannel = 1;
constexpr int kQuietChannel = 3;
constexpr float kQuietVolume = 0.3f;
constexpr float kSavePhotoPlace = 3.5f;  // the board toolbar's empty third place, in button sizes from the right

void print(const char* line) {
    std::printf("%s\n", line);
    // Flushed at once, since stdout may be buffered and the line would then appear late.
    std::fflush(stdout);
}

class GameScene : public Scene {
public:
    GameScene(Engine& engine, App& app, AdSchedule& schedule, const AdHooks& ads, PhotoGallery& gallery)
        : engine_(engine), app_(app), manager_(app, schedule, ads), gallery_(gallery), toasts_(engine) {}

    void create(const SceneParams&) override {
        app_.logger().dump("Core", "Create Scene");
        startMusic();
        const ContentSize area = engine_.content();
        auto& background = view().add<Image>(
            engine_.loadBlurredTexture(Folder::Resource, "Resource/Images/Backgrounds/gamescene.jpg", kBackgroundBlur),
            area.width, area.height);
        background.setPosition({area.width / 2, area.height / 2});
        background.name = "background";
        background_ = background.ref();

        const GlobalState& state = app_.state();
        const float w = kButtonScale * static_cast<float>(state.buttonWidth);
        const float h = kButtonScale * static_cast<float>(state.buttonHeight);
        const SafeArea insets = engine_.device().safeArea;
        auto& home = view().add<ImageButton>(ButtonDef{
            .defaultImage = engine_.loadTexture(Folder::Resource, "Resource/Images/Buttons/game_home.png"),
            .width = w,
            .height = h,
            .onRelease = [this] { goHome(); }});
        home.setAnchor(0, 0);
        home.setPosition({insets.left, 0});
        home.name = "home";
        home_ = home.ref();
        auto& restartButton = view().add<ImageButton>(ButtonDef{
            .defaultImage = engine_.loadTexture(Folder::Resource, "Resource/Images/Buttons/game_reset.png"),
            .width = w,
            .height = h,
            .onRelease = [this] { restartPressed(); }});
        restartButton.setAnchor(1, 0);
        restartButton.setPosition({area.width - insets.right, 0});
        restartButton.name = "restart";
        auto& savePhoto = view().add<ImageButton>(ButtonDef{
            .defaultImage = engine_.loadTexture(Folder::Resource, "Resource/Images/Buttons/save_photo.png"),
            .width = w,
            .height = h,
            .onRelease = [this] { savePhotoPressed(); }});
        savePhoto.setAnchor(0, 0);
        // The anchor is the left edge, so the button extends to the right from here. With h = 30
        // and no inset it starts 105 units from the right edge; a square button then covers 105
        // down to 75, clear of the restart button at 30 to 0.
        savePhoto.setPosition({area.width - insets.right - kSavePhotoPlace * h, 0});
        savePhoto.name = "savePhotoButton";

        click_ = engine_.loadSound(Folder::Resource, "Resource/Sounds/navigation.mp3");
        // Answers true to a press of back or deleteBack without going anywhere; in this scene the
        // home button is what leads out.
        backKey_ = Subscription(engine_.keys(), [](const KeyEvent& e) {
            return e.phase == KeyPhase::Down && (e.name == "back" || e.name == "deleteBack");
        });
        // Each picture is a screen of its own in the app's analytics.
        if (AnalyticsClient* ga = app_.analytics(); ga && state.levelId) ga->enterScene(*state.levelId);
    }

    void didShow(const SceneParams&) override {
        app_.logger().dump("Core", "Enter Scene");
        engine_.scenes().removeHidden();
        GlobalState& state = app_.state();
        // With no picture chosen the id is 0, and a picture missing from the catalogue gets an
        // entry with just its id. The loop runs to the end, so with a duplicated id the last match
        // counts.
        CatalogueEntry entry{state.levelId.value_or(0), ""};
        for (const CatalogueEntry& level : state.levels) {
            if (state.levelId && level.id == *state.levelId) entry = level;
        }
        manager_.initWithLevelConfig(view(), entry);
        // The board is given this same view, so the background is sent behind it; restartPressed()
        // repeats this for its new board.
        if (DisplayObject* background = background_.get()) background->toBack();
    }

    void willHide() override {
        app_.logger().dump("Core", "Exit Scene");
        backKey_.reset();
        // destroy() makes this call again later and then finds nothing left to close.
        manager_.destroy();
        if (DisplayObject* home = home_.get()) home->removeSelf();
        if (DisplayObject* background = background_.get()) background->removeSelf();
    }

    void destroy() override {
        app_.logger().dump("Core", "Destroy Scene");
        manager_.destroy();
        engine_.audio().release(click_);
    }

private:
    void startMusic() {
        audio::Audio& audio = engine_.audio();
        // Lets music from an earlier visit play on instead of starting it over. The restart button
        // comes through here too, which brings the music back if it has stopped.
        if (audio.isPlaying(kMusicChannel)) return;
        music_ = engine_.loadStream(Folder::Resource, "Resource/Sounds/music1.mp3");
        audio.play(music_, {.channel = kMusicChannel, .loops = audio::kLoopForever});
    }

    void goHome() {
        if (!manager_.buttonsActive) return;
        // The search for a free channel starts at 2, which leaves channel 1 to the music.
        engine_.audio().play(click_, {.firstFreeFrom = 2});
        engine_.scenes().gotoScene(kLevelSceneName);
    }

    void restartPressed() {
        if (!manager_.buttonsActive) return;
        startMusic();
        engine_.audio().play(click_, {.firstFreeFrom = 2});
        manager_.buttonsActive = false;
        manager_.restart();
        if (DisplayObject* background = background_.get()) background->toBack();
    }

    // The gallery writes outside the app, so a grown-up opens the way first. The
    // gate's continuation stays in the global slot and a device answers the
    // permission question later, so both hold the scene only weakly.
    void savePhotoPressed() {
        if (!manager_.buttonsActive) return;
        std::weak_ptr<bool> scene = alive_;
        app_.parentLock().open([this, scene] {
            if (scene.lock()) savePhoto();
        });
    }

    void savePhoto() {
        const Translation& texts = app_.translation();
        std::weak_ptr<bool> scene = alive_;
        gallery_.requestAccess(texts.getString(TextId::PhotoPermissionTitle), texts.getString(TextId::PhotoPermissionBody),
                               [this, scene](bool granted) {
                                   if (scene.lock()) savePhotoWith(granted);
                               });
    }

    void savePhotoWith(bool granted) {
        const int id = app_.state().levelId.value_or(0);
        // A failure shows the person the same toast whatever its cause; the reason goes to the log
        // alone.
        auto failed = [&](const std::string& reason) {
            app_.logger().warning("App", "picture " + std::to_string(id) + " not saved to the photo gallery: " + reason);
            showToast(TextId::ToastNotSavedToPhotos);
        };
        // Looked up when the answer arrives, not when the button was pressed: the scene may have
        // been left in between, and the session's end has then dropped the board.
        ColoringBook* board = manager_.board();
        if (!board) return failed("no picture is open");
        if (!granted) return failed("no permission to add photos");
        engine::Pixels pixels = board->exportPicture();
        if (!pixels) return failed("the picture could not be rendered");
        auto stem = photoFileStem(engine_.identity().folderName, id, engine_.clock().epochWholeSeconds());
        auto saved = gallery_.savePng(pixels, stem);
        if (!saved) return failed(saved.error());
        app_.logger().log("App", "picture " + std::to_string(id) + " saved to the photo gallery as " + saved.value().string());
        showToast(TextId::ToastSavedToPhotos);
    }

    void showToast(TextId text) {
        toasts_.createMessage(app_.translation().getString(text), app_.state().reduceSize)->showDialogue();
    }

    Engine& engine_;
    App& app_;
    SessionManager manager_;
    PhotoGallery& gallery_;
    ToastMessagingService toasts_;
    // Marks the scene as alive. Delayed callbacks keep a weak_ptr to it; once the scene is
    // destroyed lock() yields null and they leave the scene's members alone. A callback holding
    // the shared_ptr itself would defeat this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ObjectRef background_;
    ObjectRef home_;
    std::shared_ptr<audio::Sound> click_;
    std::shared_ptr<audio::Sound> music_;
    Subscription backKey_;
};

}  // namespace

// A first session at 1000 sets the due time to 1090 and shows nothing. One at 1100 with adverts on
// answers true and moves it to 1190. With adverts off it stays 1090, so the next session with
// adverts on shows one at once.
bool AdSchedule::sessionStarts(double now, bool adsOn) {
    if (!nextAdTime) nextAdTime = now + kAdDelaySeconds;
    if (now >= *nextAdTime && adsOn) {
        nextAdTime = now + kAdDelaySeconds;
        return true;
    }
    return false;
}

SessionManager::SessionManager(App& app, AdSchedule& schedule, const AdHooks& ads)
    : app_(app), schedule_(schedule), ads_(ads) {}

// Reached without destroy() only when the app and the engine are going away: the app
// may be gone already, so only the system listener is unhooked, by its subscription (the
// engine takes its scenes down before its listener lists).
SessionManager::~SessionManager() = default;

void SessionManager::initWithLevelConfig(Group& group, const CatalogueEntry& levelConfig) {
    print("MANAGER: initWithLevelConfig");
    Engine& engine = app_.engine();
    const double now = engine.clock().epochSeconds();
    schedule_.sessionStarts(now, false);  // sets the first due time; shows nothing
    // The call above has made sure of a due time, so this logs 90 for the run's first session, and
    // -10 at 1100 when the due time is 1090.
    app_.logger().log("Ad delay: " + std::to_string(static_cast<long long>(std::lround(schedule_.delay(now)))));
    // An empty std::function throws when called, so both hooks are tested first. adsOn also
    // demands show, so the call below does not meet an empty one.
    bool adsOn = ads_.areAdsEnabled && ads_.show && ads_.areAdsEnabled();
    if (schedule_.sessionStarts(now, adsOn)) ads_.show(AdType::Interstitial);
    // Must be set before boardParams() runs, which reads the group from here.
    view_ = group.ref();
    engine.audio().setVolume(kQuietVolume, kQuietChannel);

    levelConfig_ = levelConfig;
    // A repeated start keeps the listener already in place. Both callbacks capture this manager,
    // so destroy() has to take them away.
    if (!systemListener_) {
        systemListener_ = observe(engine.systemEvents(), [this](SystemEvent e) { onSystemEvent(e); });
        app_.setOpenWork([this] {
            if (board_) board_->keepWork();
        });
    }
    app_.random().seed(static_cast<std::mt19937::result_type>(engine.clock().epochWholeSeconds()));
    board_ = std::make_unique<ColoringBook>(app_, boardParams({.configParams = levelConfig}));
}

BoardParams SessionManager::boardParams(BoardParams params) const {
    params.levelId = app_.state().levelId.value_or(0);
    params.view = view_.as<Group>();
    return params;
}

void SessionManager::restart() {
    print("MANAGER: restart");
    buttonsActive = true;
    // What the restart clears, for its undo; a second restart passes on the first's.
    std::optional<PictureWork> cleared;
    if (board_) {
        cleared = board_->restorableWork();
        board_->destroy();
    }
    // Dropped before the new board is made: assigning straight over board_ would construct the new
    // one while the old one still existed.
    board_.reset();
    app_.random().seed(static_cast<std::mt19937::result_type>(app_.engine().clock().epochWholeSeconds()));
    board_ = std::make_unique<ColoringBook>(
        app_, boardParams({.restart = true, .configParams = levelConfig_, .restore = std::move(cleared)}));
}

void SessionManager::destroy() {
    // The listener marks that this session installed the open-work callback. The scene calls
    // destroy() a second time when it is torn down; without this check that late call could clear
    // a callback set by a newer game scene.
    if (systemListener_) app_.setOpenWork({});
    systemListener_.reset();
    if (board_) board_->destroy();
    board_.reset();
}

void SessionManager::onSystemEvent(SystemEvent event) {
    if (event == SystemEvent::Suspend || event == SystemEvent::Exit) app_.engine().audio().stop(0);
}

std::string photoFileStemPrefix(std::string_view appFolder) { return std::string(appFolder) + "_picture-"; }

std::string photoFileStem(std::string_view appFolder, int levelId, std::int64_t epochSeconds) {
    const std::time_t when = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    char date[16] = "";
    if (!localtime_r(&when, &local) || std::strftime(date, sizeof date, "%Y-%m-%d", &local) == 0) {
        // When no local date can be formed, the raw seconds take its place, so the name still
        // tells times apart. The buffer holds 15 characters and the terminator; a date such as
        // 2026-12-24 needs 10.
        std::snprintf(date, sizeof date, "%lld", static_cast<long long>(epochSeconds));
    }
    return photoFileStemPrefix(appFolder) + std::to_string(levelId) + "_" + date;
}

AdHooks& registerGameScene(Engine& engine, App& app) {
    struct Shared {
        AdSchedule schedule;
        AdHooks ads;
    };
    // Scenes keep references into this block. The factory's copy of the pointer holds it between
    // visits, so a due time set in one scene still counts in the next.
    auto shared = std::make_shared<Shared>();
    engine.scenes().registerScene(kGameSceneName, [&engine, &app, shared] {
        return std::make_unique<GameScene>(engine, app, shared->schedule, shared->ads, engine.gallery());
    });
    return shared->ads;
}

}  // namespace app
