#pragma once
// Key events. The hardware back key is "back" (Escape on the desktop) and
// "deleteBack" (Backspace); other keys carry SDL's key name in lower case.

#include <SDL.h>

#include <string>

namespace engine {

enum class KeyPhase { Down, Up };

struct KeyEvent {
    std::string name;
    KeyPhase phase = KeyPhase::Down;
};

/// The engine's name for an SDL key.
std::string keyName(SDL_Keycode key);

}  // namespace engine
