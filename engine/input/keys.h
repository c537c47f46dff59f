#pragma once
// Key events. The hardware back key is "back" (Escape on the desktop) and
// "deleteBack" (Backspace); other keys carry SDL's key name in lower case.

#include <string>
#include <string_view>

#include "engine/input/phases.h"

namespace engine {

struct KeyEvent {
    std::string name;
    KeyPhase phase = KeyPhase::Down;
};

/// True for names a script or a test may press: "back", "deleteBack", or a one-word
/// SDL key name in any case ("a", "Return", "left"). Needs no running SDL.
bool isKeyName(std::string_view name);

}  // namespace engine
