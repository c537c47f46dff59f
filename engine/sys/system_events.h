#pragma once
// The application's life as the platform reports it: one start after start-up,
// suspend and resume any number of times, and exit. The frame loop raises them.

#include <string_view>

namespace engine {

enum class SystemEvent { Start, Suspend, Resume, Exit };

/// "applicationStart", "applicationSuspend", "applicationResume", "applicationExit".
constexpr std::string_view name(SystemEvent event) {
    switch (event) {
        case SystemEvent::Start: return "applicationStart";
        case SystemEvent::Suspend: return "applicationSuspend";
        case SystemEvent::Resume: return "applicationResume";
        case SystemEvent::Exit: return "applicationExit";
    }
    return "applicationUnknown";
}

}  // namespace engine

// Why a bare enum with names: listeners switch on the event; the names are the ones
// the app logs and the state dump shows, so they live here once.
