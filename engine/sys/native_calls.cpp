// What every platform's native services share: the names of calls and outcomes
// (log lines, the state dump) and which URLs may leave the app.

#include <cctype>

#include "engine/sys/native.h"

namespace engine {
namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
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

}  // namespace engine
