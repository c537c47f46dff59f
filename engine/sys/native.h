#pragma once
// Native services of a phone, as the desktop stands in for them: alerts, opening a
// URL, the store-page popup, the review prompt, the status bar and Android's
// immersive mode. In a window the alert is a real message box and web links open in
// the browser; store links go to the store service (store_service.h); everything
// else (and everything in headless runs) is logged and recorded, so tests and the
// state dump can see what the app asked for.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/errors.h"
#include "engine/sys/launch_options.h"

struct SDL_Window;

namespace engine {

enum class NativeCall { Alert, OpenUrl, StoreLink, StorePage, ReviewPrompt, StatusBar, Immersive };
/// Done: the desktop did it. Recorded: only logged and recorded (headless, or a
/// service the desktop has not got). Refused: not allowed. Failed: the desktop could not.
enum class NativeOutcome { Done, Recorded, Refused, Failed };
enum class StatusBar { Hidden, Visible };
enum class ImmersiveMode { Off, Sticky };

/// "alert", "openUrl", "storeLink", "storePage", "reviewPrompt", "statusBar", "immersive".
std::string_view name(NativeCall call);
/// "done", "recorded", "refused", "failed".
std::string_view name(NativeOutcome outcome);

/// One request the app made. Arguments: alert {title, message, buttons...};
/// openUrl {url}; storeLink {link}; storePage {appId, store}; statusBar {"hidden"|"visible"};
/// immersive {"off"|"sticky"}; reviewPrompt {}.
struct Recorded {
    NativeCall call;
    std::vector<std::string> arguments;
    NativeOutcome outcome;
};

class StoreService;

class NativeServices {
public:
    /// Called with the 1-based index of the pressed button.
    using AlertCompletion = std::function<void(int button)>;

    /// Store links go to the desktop's stand-in (StoreStandIn).
    NativeServices(RunMode mode, UnhandledErrors& errors);
    /// Store links go to `store`.
    NativeServices(RunMode mode, UnhandledErrors& errors, std::unique_ptr<StoreService> store);
    ~NativeServices();

    /// The window alerts are modal to; null (the default) shows them on their own.
    void setParentWindow(SDL_Window* window) { parentWindow_ = window; }

    /// Windowed: a message box (it blocks until answered); `completion` runs at the
    /// next poll(). Headless: recorded only, and `completion` never runs.
    void showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                   AlertCompletion completion);
    /// http, https and mailto URLs open in the browser, store links (isStoreLink) in
    /// the store service; every other scheme is refused. False when refused or it
    /// failed. Headless runs never launch a browser.
    bool openUrl(std::string_view url);
    /// Stands in for the store's own page of `appId` (package name or Apple id) in `store`.
    void showStorePage(std::string_view appId, Market store);
    /// Stands in for the platform's in-app review prompt.
    void requestReview();
    void setStatusBar(StatusBar state);
    void setImmersiveMode(ImmersiveMode mode);

    /// Runs the completions that became due; the frame loop calls it once a frame.
    void poll();

    const std::vector<Recorded>& recorded() const { return recorded_; }

private:
    struct DueCompletion {
        AlertCompletion completion;
        int button;
    };

    void record(NativeCall call, std::vector<std::string> arguments, NativeOutcome outcome);

    RunMode mode_;
    UnhandledErrors& errors_;
    SDL_Window* parentWindow_ = nullptr;
    std::unique_ptr<StoreService> store_;
    std::vector<DueCompletion> due_;
    std::vector<Recorded> recorded_;
};

/// True for the schemes openUrl gives the browser: http, https, mailto (any case).
bool isOpenableUrl(std::string_view url);

}  // namespace engine

// Why completions wait for poll(): on a phone the alert answers later, from the
// event loop. Running the completion at the next frame keeps the app's code on the
// same footing here, and UnhandledErrors::guard keeps a throwing completion from
// taking the frame loop down.
//
//     native.showAlert("Oops", "Something went wrong", {"OK"}, [](int button) { ... });
//     native.openUrl("https://example.org/privacy");
//     native.openUrl("market://details?id=com.example.app");  // the store service
