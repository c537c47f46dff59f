#pragma once
// Native services of a phone: alerts, opening a URL, the store-page popup, the review
// prompt, the status bar and Android's immersive mode. This is what the app sees;
// each platform implements it in engine/platform/ (native_desktop.h: the desktop,
// which shows real message boxes and opens URLs in the browser in a window, and
// logs and records everything else, so tests and the state dump can see what the
// app asked for).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sys/launch_options.h"

namespace engine {

enum class NativeCall { Alert, OpenUrl, StorePage, ReviewPrompt, StatusBar, Immersive };
/// Done: the platform did it. Recorded: only logged and recorded (headless, or a
/// service the platform has not got). Refused: not allowed. Failed: the platform could not.
enum class NativeOutcome { Done, Recorded, Refused, Failed };
enum class StatusBar { Hidden, Visible };
enum class ImmersiveMode { Off, Sticky };

/// "alert", "openUrl", "storePage", "reviewPrompt", "statusBar", "immersive".
std::string_view name(NativeCall call);
/// "done", "recorded", "refused", "failed".
std::string_view name(NativeOutcome outcome);

/// One request the app made. Arguments: alert {title, message, buttons...};
/// openUrl {url}; storePage {appId, store}; statusBar {"hidden"|"visible"};
/// immersive {"off"|"sticky"}; reviewPrompt {}.
struct Recorded {
    NativeCall call;
    std::vector<std::string> arguments;
    NativeOutcome outcome;
};

class NativeServices {
public:
    /// Called with the 1-based index of the pressed button.
    using AlertCompletion = std::function<void(int button)>;

    virtual ~NativeServices() = default;

    /// Shows an alert with `buttons` ("OK" when empty); `completion` runs from a
    /// later poll() once the person answered, never inside this call.
    virtual void showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                           AlertCompletion completion) = 0;
    /// Only http, https and mailto URLs are opened; false when refused or it failed.
    virtual bool openUrl(std::string_view url) = 0;
    /// The store's own page of `appId` (package name or Apple id) in `store`.
    virtual void showStorePage(std::string_view appId, Market store) = 0;
    /// The platform's in-app review prompt.
    virtual void requestReview() = 0;
    virtual void setStatusBar(StatusBar state) = 0;
    virtual void setImmersiveMode(ImmersiveMode mode) = 0;

    /// Runs the completions that became due; the frame loop calls it once a frame.
    virtual void poll() = 0;

    /// Every request the app made, in order, with what came of it.
    virtual const std::vector<Recorded>& recorded() const = 0;
};

/// True for the URL schemes openUrl passes on: http, https, mailto (any case).
bool isOpenableUrl(std::string_view url);

}  // namespace engine

// Why completions wait for poll(): on a phone the alert answers later, from the
// event loop. Running the completion at a later frame keeps the app's code on the
// same footing everywhere, and the platform's implementation runs it guarded, so a
// throwing completion cannot take the frame loop down.
//
//     engine::NativeServices& native = engine.native();
//     native.showAlert("Oops", "Something went wrong", {"OK"}, [](int button) { ... });
//     native.openUrl("https://example.org/privacy");
