#pragma once
// Stands in for the device's font service: finds an installed system font that has
// every code point of a text. On the desktop it asks fontconfig
// (system_fonts_fontconfig.cpp); a phone build would ask the platform's font service
// behind the same function, and a platform without one answers nothing (FontLibrary
// then logs that some characters show as boxes).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct SystemFont {
    std::filesystem::path file;
    int face = 0;  ///< index in a collection file
};

/// The best-matching installed font that covers all of `codePoints` (control
/// characters ignored), preferring fonts made for `language` ("ko", "zh_tw"; empty:
/// none), or nothing. Costs a font-service query; callers cache.
std::optional<SystemFont> systemFontCovering(const std::vector<std::uint32_t>& codePoints, std::string_view language);

}  // namespace engine
