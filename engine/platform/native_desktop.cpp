#include "engine/sys/native.h"

#include <SDL.h>

#include <cctype>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + ("'" + part + "'");
    return text;
}

}  // namespace

std::string_view name(NativeCall call) {
    switch (call) {
        case NativeCall::Alert: return "alert";
        case NativeCall::OpenUrl: return "openUrl";
        case NativeCall::StorePage: return "storePage";
        case NativeCall::ReviewPrompt: return "reviewPrompt";
        case NativeCall::StatusBar: return "statusBar";
        case NativeCall::Immersive: return "immersive";
    }
    return "?";
}

std::string_view name(NativeOutcome outcome) {
    switch (outcome) {
        case NativeOutcome::Done: return "done";
        case NativeOutcome::Recorded: return "recorded";
        case NativeOutcome::Refused: return "refused";
        case NativeOutcome::Failed: return "failed";
    }
    return "?";
}

bool isOpenableUrl(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme = lowerCase(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

NativeServices::NativeServices(RunMode mode, UnhandledErrors& errors) : mode_(mode), errors_(errors) {}

void NativeServices::record(NativeCall call, std::vector<std::string> arguments, NativeOutcome outcome) {
    recorded_.push_back({call, std::move(arguments), outcome});
}

void NativeServices::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                               AlertCompletion completion) {
    // A box without buttons could not be closed on some desktops.
    if (buttons.empty()) buttons.emplace_back("OK");
    std::vector<std::string> arguments{title, message};
    arguments.insert(arguments.end(), buttons.begin(), buttons.end());

    if (mode_ == RunMode::Headless) {
        log::info("sys", "alert '" + title + "': '" + message + "' with " + joined(buttons) + " (headless: no answer)");
        record(NativeCall::Alert, std::move(arguments), NativeOutcome::Recorded);
        return;
    }
    int pressed = platform::showMessageBox(parentWindow_, title, message, buttons);
    record(NativeCall::Alert, std::move(arguments), pressed > 0 ? NativeOutcome::Done : NativeOutcome::Failed);
    if (pressed > 0 && completion) due_.push_back({std::move(completion), pressed});
}

bool NativeServices::openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        log::warning("sys", "refused to open '" + std::string(url) + "': only http, https and mailto are opened");
        record(NativeCall::OpenUrl, {std::string(url)}, NativeOutcome::Refused);
        return false;
    }
    if (mode_ == RunMode::Headless) {
        log::info("sys", "open URL '" + std::string(url) + "' (headless: not launched)");
        record(NativeCall::OpenUrl, {std::string(url)}, NativeOutcome::Recorded);
        return true;
    }
    std::string text(url);
    if (SDL_OpenURL(text.c_str()) != 0) {
        log::warning("sys", "cannot open '" + text + "': " + SDL_GetError());
        record(NativeCall::OpenUrl, {text}, NativeOutcome::Failed);
        return false;
    }
    log::info("sys", "opened URL '" + text + "'");
    record(NativeCall::OpenUrl, {text}, NativeOutcome::Done);
    return true;
}

void NativeServices::showStorePage(std::string_view appId, Market store) {
    log::info("sys", "store page of '" + std::string(appId) + "' in " + std::string(name(store)) + " (stand-in)");
    record(NativeCall::StorePage, {std::string(appId), std::string(name(store))}, NativeOutcome::Recorded);
}

void NativeServices::requestReview() {
    log::info("sys", "review prompt requested (stand-in)");
    record(NativeCall::ReviewPrompt, {}, NativeOutcome::Recorded);
}

void NativeServices::setStatusBar(StatusBar state) {
    std::string value = state == StatusBar::Hidden ? "hidden" : "visible";
    log::debug("sys", "status bar " + value + " (no status bar on the desktop)");
    record(NativeCall::StatusBar, {value}, NativeOutcome::Recorded);
}

void NativeServices::setImmersiveMode(ImmersiveMode mode) {
    std::string value = mode == ImmersiveMode::Sticky ? "sticky" : "off";
    log::debug("sys", "immersive mode " + value + " (no system bars on the desktop)");
    record(NativeCall::Immersive, {value}, NativeOutcome::Recorded);
}

void NativeServices::poll() {
    // A completion may show the next alert; that one waits for the following poll.
    std::vector<DueCompletion> due;
    due.swap(due_);
    for (auto& entry : due) {
        errors_.guard("native", [&] { entry.completion(entry.button); });
    }
}

}  // namespace engine
