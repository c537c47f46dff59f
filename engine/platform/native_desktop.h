#pragma once
// The desktop's native services. In a window the alert is a real message box and
// URLs open in the browser; everything else (and everything in headless runs) is
// logged and recorded, so tests and the state dump can see what the app asked for.

#include <vector>

#include "engine/core/errors.h"
#include "engine/sys/native.h"

struct SDL_Window;

namespace engine {

class DesktopNativeServices final : public NativeServices {
public:
    /// Alerts are modal to `parentWindow`; null shows them on their own.
    DesktopNativeServices(RunMode mode, UnhandledErrors& errors, SDL_Window* parentWindow = nullptr);

    /// Windowed: a message box (it blocks until answered); `completion` runs at the
    /// next poll(). Headless: recorded only, and `completion` never runs.
    void showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                   AlertCompletion completion) override;
    /// Headless runs never launch anything.
    bool openUrl(std::string_view url) override;
    void showStorePage(std::string_view appId, Market store) override;
    void requestReview() override;
    void setStatusBar(StatusBar state) override;
    void setImmersiveMode(ImmersiveMode mode) override;
    void poll() override;
    const std::vector<Recorded>& recorded() const override { return recorded_; }

private:
    struct DueCompletion {
        AlertCompletion completion;
        int button;
    };

    void record(NativeCall call, std::vector<std::string> arguments, NativeOutcome outcome);

    RunMode mode_;
    UnhandledErrors& errors_;
    SDL_Window* parentWindow_ = nullptr;
    std::vector<DueCompletion> due_;
    std::vector<Recorded> recorded_;
};

}  // namespace engine

// Why one class for a window and for headless runs: the two differ only in whether
// a box is shown or a browser started; recording is the same, so a scripted run and
// a person at the window leave the same trace.
//
//     engine::DesktopNativeServices native(engine::RunMode::Headless, errors);
//     native.openUrl("https://example.org");  // recorded, not launched
