#pragma once
// The one place where the colouring code turns the app's stored colour (fills,
// palette entries, drawing records) into the display's tint and back.

#include "app/shell/global_state.h"
#include "engine/core/types.h"

namespace app {

inline engine::Color toTint(const Colour& c) {
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1};
}

inline Colour fromTint(engine::Color c) { return {c.r, c.g, c.b}; }

inline constexpr Colour kWhite{1, 1, 1};

}  // namespace app
