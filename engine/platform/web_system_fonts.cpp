// Stands in for the device's font service in the browser, which has none the page can
// read: texts keep to the bundled fonts, and a text whose glyphs they lack says so once.

#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/system_fonts.h"

namespace engine {

std::optional<SystemFont> systemFontCovering(const std::vector<std::uint32_t>& codePoints, std::string_view language) {
    static std::set<std::string> warned;
    std::string key(language);
    if (warned.insert(key).second) {
        log::warning("fonts", "no system fonts in the browser: " + std::to_string(codePoints.size()) +
                                  " characters" + (key.empty() ? "" : " (" + key + ")") +
                                  " are drawn with the bundled fonts only");
    }
    return std::nullopt;
}

}  // namespace engine
