/*
 * Turns SDL key codes into event names and checks names through SDL's lookup, after the engine's
 * own "back" and "deleteBack".
 */
#include "engine/input/keys.h"

#include "engine/platform/sdl.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::string keyName(SDL_Keycode key) {
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return "back";
    if (key == SDLK_BACKSPACE) return "deleteBack";
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

bool isKeyName(std::string_view name) {
    if (name == "back" || name == "deleteBack") return true;
    // SDL reads up to a terminating null, which a string_view does not promise, hence the copy.
    std::string text(name);
    return !text.empty() && SDL_GetKeyFromName(text.c_str()) != SDLK_UNKNOWN;
}

}  // namespace engine
