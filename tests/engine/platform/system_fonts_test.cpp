// Characters the shipped (cut-down) fonts lack come from the system's fonts, never
// as boxes; the system's fonts are not asked when our own fonts cannot be opened.

#include "engine/platform/system_fonts.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/text.h"
#include "engine/platform/sdl.h"

namespace engine {
namespace {

std::filesystem::path fontsFolder() { return std::filesystem::path(TEST_RESOURCE_DIR) / "Fonts"; }

// U+9F98 is a Han character no text of the app uses, so no shipped font keeps it;
// Debian's full Noto CJK (a build dependency) has it.
const std::string RARE_HAN = "\xE9\xBE\x98";
constexpr Uint32 RARE_HAN_CP = 0x9F98;

TEST(SystemFonts, FindAnInstalledFontForACharacter) {
    auto found = systemFontCovering({RARE_HAN_CP}, "ja");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::filesystem::exists(found->file)) << found->file;
}

TEST(SystemFonts, NothingForACodePointNoFontHas) {
    EXPECT_FALSE(systemFontCovering({0x10FFFD}, "").has_value());  // private use, plane 16
}

TEST(SystemFonts, TheLibraryFallsBackToThemOnlyWhenAllowed) {
    if (!std::filesystem::exists(fontsFolder() / "fonts.json")) GTEST_SKIP() << "no built fonts";
    ::testing::internal::CaptureStdout();
    FontLibrary ownOnly(fontsFolder(), 1, SystemFontFallback::Off);
    TTF_Font* own = sdl(ownOnly.fontFor("", 20, false, RARE_HAN));
    FontLibrary withSystem(fontsFolder(), 1, SystemFontFallback::On);
    withSystem.setLanguage("zh_tw");
    TTF_Font* system = sdl(withSystem.fontFor("", 20, false, RARE_HAN));
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(TTF_GlyphIsProvided32(own, RARE_HAN_CP)) << "the shipped fonts were not cut down";
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(TTF_GlyphIsProvided32(system, RARE_HAN_CP));
    EXPECT_EQ(std::string(TTF_FontFaceFamilyName(system)), "Noto Sans CJK TC") << "the language's face comes first";
}

}  // namespace
}  // namespace engine
