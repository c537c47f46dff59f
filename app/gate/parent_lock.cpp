/*
 * Shows a modal sum with nine number buttons and runs a stored continuation only after the right
 * answer. open() stores the continuation and calls create(), which builds the window, starts the
 * auto-close timer and listens for keys. Whether a gate is open is asked of the widget kit by
 * window name and not remembered here, so a timer or key that comes too late finds no window and
 * leaves the gate alone. After a timeout an unseen guard over the whole stage takes touches until
 * its time is up and the last touch it took has ended.
 */
#include "app/gate/parent_lock.h"

#include <string>

#include "app/localisation/translation.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/input/keys.h"
#include "engine/runtime/engine.h"
#include "engine/sys/files.h"
#include "engine/ui/widget_kit.h"

namespace app {
namespace {

constexpr const char* BLOCKED_SOUND = "Resource/Sounds/navigationBlocked.mp3";

}  // namespace

ParentLock::ParentLock(engine::Engine& engine, engine::WidgetKit& kit, GlobalState& state,
                       const Translation& translation, std::mt19937& random, bool debugDevice)
    : engine_(engine), kit_(kit), state_(state), translation_(translation), random_(random), debugDevice_(debugDevice) {
    kit_.setAllowedOrientations({"landscapeRight", "landscapeLeft", "portrait", "portraitUpsideDown"});
}

void ParentLock::create() {
    autoClose_.reset();
    // The guard of an earlier timeout has to go, or it could catch taps meant for the new window.
    removeGuard();

    std::uniform_int_distribution<int> draw(1, 4);
    int a = 1, b = 1;
    if (!debugDevice_) {
        a = draw(random_);
        b = draw(random_);
    }
    // Two numbers from 1 to 4 give a sum from 2 to 8, so a button for the answer is always there,
    // while 1 and 9 are never right.
    const int answer = a + b;

    const std::string name(WIN_PARENT_LOCK);
    kit_.createWindow(name, {.centreHorizontally = true,
                             .centreVertically = true,
                             .width = 300,
                             .height = 0,
                             .minHeight = 50,
                             .caption = translation_.getString(TextId::GateTitle),
                             .captionAlign = engine::TextAlign::Center,
                             .fadeInMs = 500,
                             .modal = true,
                             .margin = 20,
                             .shadow = true,
                             .closeButton = true,
                             .dragHorizontally = false,
                             .dragVertically = false,
                             .slideOutFactor = 0.7f,
                             .onPress = [](const engine::TouchEvent&) { Logger::writeToConsole("WINDOW PRESSED!\n"); },
                             .onDrag = [](const engine::TouchEvent&) { Logger::writeToConsole("WINDOW DRAGGED!\n"); },
                             .onRelease =
                                 [](const engine::TouchEvent&) { Logger::writeToConsole("WINDOW RELEASED!\n"); }});
    kit_.addLabel(name, {.place = {.width = 100},
                         .text = std::to_string(a) + " + " + std::to_string(b) + " = ?",
                         .align = engine::TextAlign::Center});
    for (int number = 1; number <= 9; ++number) {
        // Line breaks before 4 and 7 give three rows of three. Each button carries its own copy of
        // the answer, so no member has to hold it.
        kit_.addButton(name, {.name = "BUT_" + std::to_string(number),
                              .place = {.newLine = number == 4 || number == 7},
                              .caption = std::to_string(number),
                              .onRelease = [this, number, answer] { onAnswer(number, answer); }});
    }
    kit_.layout(name);

    if (timeout > 0) {
        // The timeout is in seconds and the timer in milliseconds: 7 becomes 7000.
        autoClose_ = engine::scopedAfter(engine_.timers(), timeout * 1000.0, [this] {
            (void)autoClose_.release();
            // The guard is set up only if there was a window to close; after an answer the timer
            // finds none and touches stay free.
            if (kit_.destroyWindow(std::string(WIN_PARENT_LOCK))) guardLateTouches();
        });
    }
    // The newest key listener hears the key first, before the scene beneath (which may
    // have come after an earlier gate's listener).
    stopListening();
    backKey_ = engine::Subscription(engine_.keys(), [this](const engine::KeyEvent& e) { return onKey(e); });
}

// Returning true keeps the key from the listeners beneath. A back press closes the gate on Down,
// and its Up arrives when the window is already gone; backDownClosed_ marks that Up as the gate's
// own, so the scene does not act on half a key press.
bool ParentLock::onKey(const engine::KeyEvent& event) {
    const bool back = event.name == "back" || event.name == "deleteBack";
    const bool open = isOpen();
    if (back && event.phase == engine::KeyPhase::Up && backDownClosed_) {
        backDownClosed_ = false;
        if (!open) stopListening();
        return true;
    }
    // The window was closed by some other way than the back key, so the first key to arrive ends
    // the listening and is passed on.
    if (!open) {
        stopListening();
        return false;
    }
    if (!back) return false;
    if (event.phase == engine::KeyPhase::Down) {
        close();
        backDownClosed_ = true;
    }
    return true;
}

void ParentLock::stopListening() {
    backKey_.reset();
    backDownClosed_ = false;
}

void ParentLock::guardLateTouches() {
    removeGuard();
    engine::Stage& stage = engine_.stage();
    auto& guard = stage.root().add<engine::RectShape>(stage.contentWidth(), stage.contentHeight());
    guard.setAnchor(0, 0);
    guard.visible = false;
    // Set together with visible = false: the guard is not drawn but still receives touches.
    guard.hitTestable = true;
    guard.name = "gateLateTouchGuard";
    guard.setTouchHandler([this](const engine::TouchEvent& e) { return onGuardTouch(e); });
    guard_ = guard.ref();
    guardedTouches_ = 0;
    // The handler lets go of its timer before anything else, because onGuardTouch() reads an empty
    // guardTimer_ as "the time is up".
    guardTimer_ = engine::scopedAfter(engine_.timers(), kLateTouchMs, [this] {
        (void)guardTimer_.release();
        // A touch it took stays its own to the end, so nothing gets half a touch.
        if (guardedTouches_ == 0) removeGuard();
    });
}

// For example, a touch begins at 600 ms; at 700 ms the timer sees a count of 1 and leaves the
// guard in place; the release at 900 ms brings the count to 0 and removes it.
bool ParentLock::onGuardTouch(const engine::TouchEvent& event) {
    engine::DisplayObject* guard = guard_.get();
    if (!guard) return false;
    switch (event.phase) {
        case engine::TouchPhase::Began:
            // With the focus on the guard, the rest of this touch comes here even if the finger
            // moves.
            if (engine::Stage* stage = guard->stage()) stage->setFocus(*guard, event.id);
            ++guardedTouches_;
            break;
        case engine::TouchPhase::Moved:
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            if (guardedTouches_ > 0) --guardedTouches_;
            if (guardedTouches_ == 0 && !guardTimer_) removeGuard();
            break;
    }
    return true;
}

// Works with no guard present too, so create() and guardLateTouches() call it without asking.
void ParentLock::removeGuard() {
    guardTimer_.reset();
    if (engine::DisplayObject* guard = guard_.get()) guard->removeSelf();
    guard_ = {};
    guardedTouches_ = 0;
}

void ParentLock::onAnswer(int number, int answer) {
    // The window goes before the answer is compared, so a wrong number closes the gate as well and
    // there is no second try.
    kit_.destroyWindow(std::string(WIN_PARENT_LOCK));
    if (number != answer || !state_.parentLockCallback) return;
    // A copy: the continuation may store a new one (opening another gate) while it runs.
    std::function<void()> continuation = state_.parentLockCallback;
    continuation();
}

void ParentLock::open(std::function<void()> continuation) {
    engine::audio::Audio& audio = engine_.audio();
    if (!blockedSound_) {
        // Loaded at the first opening and kept; if loading gave nothing, the next opening tries
        // again.
        blockedSound_ = engine_.loadSound(engine::Folder::Resource, BLOCKED_SOUND, engine::RefusedName::Nothing);
    }
    if (blockedSound_) audio.play(blockedSound_, {.firstFreeFrom = 2});
    state_.parentLockCallback = std::move(continuation);
    create();
}

bool ParentLock::isOpen() const { return kit_.window(std::string(WIN_PARENT_LOCK)) != nullptr; }

bool ParentLock::close() { return kit_.destroyWindow(std::string(WIN_PARENT_LOCK)); }

}  // namespace app
