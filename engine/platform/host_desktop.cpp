// The desktop host: the engine owns its loop, and the window system reports minimising.

#include "engine/platform/host.h"

namespace engine::platform {

void runFrames(std::function<bool()> frame, std::function<void()> finished) {
    while (frame()) {
    }
    finished();
}

bool hostPacesFrames() { return false; }

void onHostVisibility(std::function<void(bool hidden)> /*handler*/) {}

void onHostStateRequest(std::function<std::string()> /*handler*/) {}

}  // namespace engine::platform
