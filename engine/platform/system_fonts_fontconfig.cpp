/*
 * Describes the text's characters and language as a fontconfig pattern, has the installed fonts
 * sorted by closeness to it, and takes the first that holds the whole text. The fontconfig objects
 * are released by hand at the end, after the result has copied what it needs.
 */
#include <fontconfig/fontconfig.h>

#include "engine/platform/system_fonts.h"

namespace engine {

std::optional<SystemFont> systemFontCovering(const std::vector<std::uint32_t>& codePoints, std::string_view language) {
    if (!FcInit()) return std::nullopt;
    FcCharSet* wanted = FcCharSetCreate();
    for (std::uint32_t cp : codePoints) {
        // A character left out here cannot rule a font out. If none remain, the empty set is a
        // subset of any font's, and the best-ranked usable font wins.
        if (cp >= 0x20 && cp != 0xFFFD) FcCharSetAddChar(wanted, cp);
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (!language.empty()) {
        // fontconfig writes languages as RFC 3066 tags: "zh-tw", not "zh_tw".
        std::string tag(language);
        for (char& c : tag) c = c == '_' ? '-' : c;
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(tag.c_str()));
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    std::optional<SystemFont> found;
    FcResult result = FcResultNoMatch;
    // FcFalse keeps the list untrimmed: trimming drops fonts that add no coverage beyond earlier
    // ones, and one of those may be the only font with the whole text.
    if (FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < fonts->nfont && !found; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            // `has` and `file` point into the font's own pattern: they are not freed here and end
            // with the font set.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch) continue;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            if (FcCharSetIsSubset(wanted, has)) {
                found = SystemFont{reinterpret_cast<const char*>(file), index};
            }
        }
        FcFontSetDestroy(fonts);
    }
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return found;
}

}  // namespace engine
