#pragma once
// Alerts the engine draws itself: a modal window of the widget kit in the engine's own
// theme, above everything on the stage, with a title, a message and one button per
// choice in a row. While one is open every touch outside it is swallowed, and the back
// key answers it with its last button, as closing a system message box does. A platform
// without system dialogs (the browser, where SDL has no message box and the page's own
// would stop the frames) shows its native alerts this way.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/listeners.h"
#include "engine/core/subscription.h"
#include "engine/input/keys.h"

namespace engine {

class FontLibrary;
class Group;
class Stage;
class Transitions;
class UnhandledErrors;
class WidgetKit;

class AlertDialogs {
public:
    /// The 1-based index of the pressed button.
    using Answer = std::function<void(int button)>;

    /// The dialogs' layer is added on top of `stage`'s root when the first one shows,
    /// so a run that never shows one keeps its display tree as it was. `keys`: the
    /// engine's key listeners, which an open alert heads.
    AlertDialogs(Stage& stage, FontLibrary& fonts, Transitions& transitions, UnhandledErrors& errors,
                 Listeners<KeyEvent>& keys);
    ~AlertDialogs();
    AlertDialogs(const AlertDialogs&) = delete;
    AlertDialogs& operator=(const AlertDialogs&) = delete;

    /// Shows an alert on top of any open one; `buttons` must not be empty. A press
    /// removes the window, then runs `answered` (inside the touch dispatch).
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              Answer answered);
    /// Alerts on screen now.
    std::size_t openCount();

private:
    struct OpenAlert {
        std::string window;
        int lastButton;
        Answer answered;
    };
    /// Removes the alert in `window` and runs its answer with `button`, once.
    void finish(const std::string& window, int button);
    bool onKey(const KeyEvent& event);

    Stage& stage_;
    FontLibrary& fonts_;
    Transitions& transitions_;
    UnhandledErrors& errors_;
    Listeners<KeyEvent>& keys_;
    std::unique_ptr<WidgetKit> kit_;
    std::vector<OpenAlert> open_;  ///< oldest first
    std::string heldKey_;           ///< the back key that answered an alert, until lifted
    Subscription keySubscription_;  ///< while an alert is open or heldKey_ is down
    int shown_ = 0;
};

}  // namespace engine

// Why a kit of its own on a layer of its own: the app's widget kit lives in the app
// layer, which scenes and popups share; an alert must lie above all of it, gate and
// popups included, and it must look like the engine's rather than take the app's theme.
// The answer runs from the touch handler; a NativeServices implementation defers it to
// its poll(), so the app sees the same order as on a phone.
//
//     engine::AlertDialogs alerts(stage, fonts, transitions, errors, engine.keys());
//     alerts.show("Rate us?", "Tell other parents", {"Yes", "No"}, [](int button) { ... });
