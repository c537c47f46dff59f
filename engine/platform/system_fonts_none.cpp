// The system font service where the platform has none to ask (a browser): texts
// whose glyphs the shipped fonts lack are drawn with the shipped fonts' own
// replacement glyphs, and FontLibrary says so in its log.

#include "engine/platform/system_fonts.h"

namespace engine {

std::optional<SystemFont> systemFontCovering(const std::vector<std::uint32_t>& /*codePoints*/,
                                             std::string_view /*language*/) {
    return std::nullopt;
}

}  // namespace engine
