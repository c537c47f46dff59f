#pragma once
// The parental gate: a modal window with a sum of two small numbers and nine number
// buttons. The right button closes the window and then runs the continuation the
// caller left in GlobalState::parentLockCallback; anything else (a wrong button, the
// close button, the back key, the timeout) only closes it. Nothing is reported.
// While it is open the back key closes it, on whatever scene it stands; after it has
// closed on its own, touches that begin in the next moment are swallowed, so that a
// grown-up's late tap on a number does not land on the scene beneath.

#include <functional>
#include <optional>
#include <random>
#include <string_view>

#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/core/id.h"
#include "engine/display/object.h"

namespace engine {
class Engine;
class WidgetKit;
struct KeyEvent;
}  // namespace engine

namespace app {

struct GlobalState;
class Translation;

/// Name of the gate's window in the widget kit; an open gate is found by it.
inline constexpr std::string_view WIN_PARENT_LOCK = "WIN_PARENT_LOCK";

class ParentLock {
public:
    /// Every reference must outlive the gate. `debugDevice`: both numbers are 1, so
    /// the answer is always 2. Allows the kit all four device orientations.
    ParentLock(engine::Engine& engine, engine::WidgetKit& kit, GlobalState& state, const Translation& translation,
               std::mt19937& random, bool debugDevice);
    ~ParentLock();
    ParentLock(const ParentLock&) = delete;
    ParentLock& operator=(const ParentLock&) = delete;

    /// Seconds the window stays open unanswered; 0 or less: until answered or closed.
    /// Read at every create().
    int timeout = 7;
    /// After the window closed on its own, touches that begin within this many
    /// milliseconds reach nothing.
    static constexpr double kLateTouchMs = 700;

    /// Builds and shows a new gate; cancels the auto-close timer of an earlier one,
    /// so the new gate gets its full time.
    void create();

    /// The calling protocol in one step: plays the blocked-navigation sound on the
    /// first free channel from 2, stores `continuation` in parentLockCallback, then
    /// create(). Without the sound file the gate opens silently.
    void open(std::function<void()> continuation);

    /// True while the window is open.
    bool isOpen() const;
    /// Closes an open gate without running the continuation; false when none was open.
    bool close();

    /// True while touches are being swallowed after a timeout.
    bool guarding() const { return guard_.get() != nullptr; }

private:
    void onAnswer(int number, int answer);
    bool onKey(const engine::KeyEvent& event);
    void stopListening();
    /// The window closed on its own: a screen-wide catcher takes late touches.
    void guardLateTouches();
    bool onGuardTouch(const engine::TouchEvent& event);
    void removeGuard();

    engine::Engine& engine_;
    engine::WidgetKit& kit_;
    GlobalState& state_;
    const Translation& translation_;
    std::mt19937& random_;
    bool debugDevice_;
    std::optional<engine::TimerId> autoClose_;
    engine::audio::SoundHandle blockedSound_;
    std::optional<engine::ListenerId> backKey_;
    bool backDownClosed_ = false;  // the release of that press belongs to the gate too
    engine::ObjectRef guard_;
    std::optional<engine::TimerId> guardTimer_;
    int guardedTouches_ = 0;  // swallowed touches still down

};

}  // namespace app

// Why it is shaped this way
// -------------------------
// The continuation is handed over through the global slot rather than as an
// argument, so every user (menu, level scene, promo placements) follows one
// protocol and the gate keeps no state but its one pending timer. The window is
// destroyed before the continuation runs, which lets the continuation change scene
// or open another gate. The auto-close timer is not cancelled by an answer: it
// simply finds no window; the next create() cancels it instead.
//
//     parentLock.open([&scenes] {
//         scenes.gotoScene(kSettingSceneName, {.effect = engine::SceneEffect::Fade, .timeMs = 100});
//     });
