// Stack traces where the system offers no way to walk the stack: errors are still
// reported, with their message and place, only without a trace.

#include "engine/platform/platform.h"

namespace engine::platform {

bool hasStackTraces() { return false; }

std::string lastThrowStackTrace() { return {}; }

std::string currentStackTrace(int /*skipFrames*/) { return {}; }

}  // namespace engine::platform
