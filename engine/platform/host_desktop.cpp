// The desktop host: the engine owns its loop, the window system reports minimising,
// and the disk keeps what is written.

#include "engine/platform/host.h"

namespace engine::platform {

void runFrames(std::function<bool()> frame, std::function<void()> finished) {
    while (frame()) {
    }
    finished();
}

bool hostPacesFrames() { return false; }

void onHostVisibility(std::function<void(bool hidden)> /*handler*/) {}

void fileReplaced(const std::filesystem::path& /*file*/) {}

}  // namespace engine::platform
