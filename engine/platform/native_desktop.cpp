/*
 * Carries out or merely notes what the app asks of the system, and records each request with its
 * outcome. Alerts and ordinary URLs reach the system only in windowed mode, while store links go
 * to the store service in both modes. Store pages, review prompts and bar settings are just logged
 * and recorded. An alert blocks while it is open, but its answer is queued and handed to the app
 * from poll(), so poll() must keep being called.
 */
#include "engine/platform/native_desktop.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/services.h"
#include "engine/sys/store_service.h"

namespace engine {
namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // Quotes make even an empty part visible and keep `text` non-empty after it, so the comma
    // still follows: "Yes" and "" give 'Yes', ''.
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + ("'" + part + "'");
    return text;
}

}  // namespace

// Keeps a reference to `errors` and the bare window pointer without owning them, so both must
// outlive this object.
DesktopNativeServices::DesktopNativeServices(RunMode mode, UnhandledErrors& errors, SDL_Window* parentWindow,
                                             std::unique_ptr<StoreService> store)
    : mode_(mode), errors_(errors), parentWindow_(parentWindow), store_(std::move(store)) {
    // Keeps store_ from being null, which openUrl relies on when it calls it unchecked.
    if (!store_) store_ = std::make_unique<StoreStandIn>();
}

DesktopNativeServices::~DesktopNativeServices() = default;

void DesktopNativeServices::record(NativeCall call, std::vector<std::string> arguments, NativeOutcome outcome) {
    recorded_.push_back({call, std::move(arguments), outcome});
}

void DesktopNativeServices::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                                      AlertCompletion completion) {
    // A box without buttons could not be closed on some desktops.
    if (buttons.empty()) buttons.emplace_back("OK");
    // Built after the default button is added, so the record lists what was really shown: title,
    // message, then the buttons in order.
    std::vector<std::string> arguments{title, message};
    arguments.insert(arguments.end(), buttons.begin(), buttons.end());

    if (mode_ == RunMode::Headless) {
        log::info("sys", "alert '" + title + "': '" + message + "' with " + joined(buttons) + " (headless: no answer)");
        record(NativeCall::Alert, std::move(arguments), NativeOutcome::Recorded);
        return;
    }
    int pressed = platform::showMessageBox(parentWindow_, title, message, buttons);
    record(NativeCall::Alert, std::move(arguments), pressed > 0 ? NativeOutcome::Done : NativeOutcome::Failed);
    // The completion is not called from here, so the caller's code is never re-entered. When no
    // box could be shown, the completion is dropped and only the record tells of it.
    if (pressed > 0 && completion) due_.push_back({std::move(completion), pressed});
}

bool DesktopNativeServices::openUrl(std::string_view url) {
    // Comes before the scheme test and the headless branch, so store_ alone decides about store
    // links.
    if (isStoreLink(url)) {
        NativeOutcome outcome = store_->open(url);
        record(NativeCall::StoreLink, {std::string(url)}, outcome);
        // A link that was only recorded counts as opened, as in the headless branch below, so a
        // scripted run follows the app's success path.
        return outcome == NativeOutcome::Done || outcome == NativeOutcome::Recorded;
    }
    // Refusal comes before the headless test, so a scripted run refuses the same URLs as a
    // windowed one.
    if (!isOpenableUrl(url)) {
        log::warning("sys", "refused to open '" + std::string(url) +
                                "': only http, https, mailto and store links are opened");
        record(NativeCall::OpenUrl, {std::string(url)}, NativeOutcome::Refused);
        return false;
    }
    if (mode_ == RunMode::Headless) {
        log::info("sys", "open URL '" + std::string(url) + "' (headless: not launched)");
        record(NativeCall::OpenUrl, {std::string(url)}, NativeOutcome::Recorded);
        return true;
    }
    // A string_view need not end in a zero byte, which SDL_OpenURL requires.
    std::string text(url);
    // Success means the system accepted the request, not that a page was loaded.
    if (SDL_OpenURL(text.c_str()) != 0) {
        log::warning("sys", "cannot open '" + text + "': " + SDL_GetError());
        record(NativeCall::OpenUrl, {text}, NativeOutcome::Failed);
        return false;
    }
    log::info("sys", "opened URL '" + text + "'");
    record(NativeCall::OpenUrl, {text}, NativeOutcome::Done);
    return true;
}

void DesktopNativeServices::showStorePage(std::string_view appId, Market store) {
    log::info("sys", "store page of '" + std::string(appId) + "' in " + std::string(name(store)) + " (stand-in)");
    record(NativeCall::StorePage, {std::string(appId), std::string(name(store))}, NativeOutcome::Recorded);
}

void DesktopNativeServices::requestReview() {
    log::info("sys", "review prompt requested (stand-in)");
    record(NativeCall::ReviewPrompt, {}, NativeOutcome::Recorded);
}

void DesktopNativeServices::setStatusBar(StatusBar state) {
    std::string value = state == StatusBar::Hidden ? "hidden" : "visible";
    log::debug("sys", "status bar " + value + " (no status bar on the desktop)");
    record(NativeCall::StatusBar, {value}, NativeOutcome::Recorded);
}

void DesktopNativeServices::setImmersiveMode(ImmersiveMode mode) {
    std::string value = mode == ImmersiveMode::Sticky ? "sticky" : "off";
    log::debug("sys", "immersive mode " + value + " (no system bars on the desktop)");
    record(NativeCall::Immersive, {value}, NativeOutcome::Recorded);
}

void DesktopNativeServices::poll() {
    // A completion may show the next alert; that one waits for the following poll.
    std::vector<DueCompletion> due;
    // Emptying due_ first also keeps the loop valid: a completion that shows an alert appends to
    // due_, not to the list being walked.
    due.swap(due_);
    for (auto& entry : due) {
        errors_.guard("native", [&] { entry.completion(entry.button); });
    }
}

std::unique_ptr<NativeServices> platform::makeNativeServices(const NativeServicesContext& context) {
    // The system's message box: the stage is not needed.
    return std::make_unique<DesktopNativeServices>(context.mode, context.errors, context.window);
}

}  // namespace engine
