// Every text of the string table, in every language, is drawn by the shipped fonts
// alone (no missing glyphs after the fonts were cut down); the consent text is
// rendered in the scripts most likely to break and saved for a look.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <string>

#include "app/localisation/translation.h"
#include "app/shell/logger.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/platform/sdl.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

std::filesystem::path fontsFolder() { return std::filesystem::path(TEST_RESOURCE_DIR) / "Fonts"; }

// Decodes UTF-8. The text must be valid, since the lead byte alone decides how many bytes are read
// after it.
std::vector<std::uint32_t> codePoints(const std::string& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. For C3 A9 that leaves 3, and (3 << 6) | 0x29 gives U+00E9.
        std::uint32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<std::size_t>(n);
        out.push_back(cp);
    }
    return out;
}

/// Code points of `text` that `font` has no glyph for, as "U+XXXX" words.
std::string missingGlyphs(TTF_Font* font, const std::string& text) {
    std::string missing;
    for (std::uint32_t cp : codePoints(text)) {
        // Control characters such as line breaks are not drawn and need no glyph.
        if (cp < 0x20) continue;
        // The 32-bit call is needed for code points above U+FFFF, which the 16-bit one cannot
        // take.
        if (!TTF_GlyphIsProvided32(font, cp)) {
            char buf[16];
            // Four digits are the minimum, so larger code points print with five or six.
            std::snprintf(buf, sizeof buf, " U+%04X", cp);
            missing += buf;
        }
    }
    return missing;
}

// Runs once for each supported language, the parameter being its code.
class LanguageFonts : public testing::TestWithParam<std::string_view> {};

TEST_P(LanguageFonts, ShippedFontsHaveEveryGlyphOfEveryText) {
    // The font index stands for the whole set: without it there is nothing to check, and the test
    // is skipped instead of failing.
    if (!std::filesystem::exists(fontsFolder() / "fonts.json")) GTEST_SKIP() << "no built fonts";
    const std::string language(GetParam());
    Logger quiet([](std::string_view) {});
    // The device locale has no bearing here, because the lookups below name their language.
    Translation translation("en_US", quiet);
    ::testing::internal::CaptureStdout();
    // With the fallback on, a font of the host system could fill a gap and hide a glyph lacking in
    // the shipped ones.
    engine::FontLibrary fonts(fontsFolder(), 2, engine::SystemFontFallback::Off);
    fonts.setLanguage(language);
    std::vector<std::string> texts;
    for (int number : translation.numbers()) {
        if (number != 54) texts.push_back(translation.getString(TextId{number}, language));  // 54 is an address, not shown
    }
    for (const auto& [pack, titles] : TranslationConfig::the().packs) {
        texts.push_back(translation.getStringFromPackage(pack, language));
    }
    for (const std::string& text : texts) {
        for (const char* fontName : {"", "KGCorneroftheSky"}) {
            for (bool bold : {false, true}) {
                // The text is handed over with the request, so the check is made on the font
                // chosen for exactly this text, name and weight.
                TTF_Font* font = sdl(fonts.fontFor(fontName, 24, bold, text));
                ASSERT_NE(font, nullptr);
                // Not fatal, so one run lists the gaps of all texts.
                EXPECT_EQ(missingGlyphs(font, text), "") << language << " \"" << text << "\" in "
                                                         << TTF_FontFaceFamilyName(font);
            }
        }
    }
    ::testing::internal::GetCapturedStdout();
}

// Test names may hold only letters, digits and underscores; codes such as zh_tw can be used
// unchanged.
INSTANTIATE_TEST_SUITE_P(All, LanguageFonts, testing::ValuesIn(SUPPORTED_LANGUAGES),
                         [](const testing::TestParamInfo<std::string_view>& p) { return std::string(p.param); });

// --- the consent text on screen ----------------------------------------------------------

struct ScriptCase {
    // Given to the app as the device's locale; it must start with a two-letter language, as the
    // test names are cut by position.
    const char* locale;
    const char* family;  ///< of the font that must draw it
};

class ConsentTextScreenshot : public testing::TestWithParam<ScriptCase> {};

TEST_P(ConsentTextScreenshot, RendersWithTheScriptsFontAndLeavesInk) {
    test::HeadlessApp headless;
    // Set before the start, when the app chooses its language.
    headless.options.locale = GetParam().locale;
    headless.start();
    if (!std::filesystem::exists(fontsFolder() / "fonts.json")) GTEST_SKIP() << "no built fonts";
    const std::string text = headless.app().translation().getString(TextId::ConsentBody);
    engine::FontLibrary& fonts = headless.engine().fonts();
    TTF_Font* font = sdl(fonts.fontFor("", 16, false, text));
    ASSERT_NE(font, nullptr);
    // The glyph check alone is not enough: the CJK families share many code points but draw them
    // in regional forms, so a Chinese text in the Japanese font would pass it.
    EXPECT_EQ(std::string(TTF_FontFaceFamilyName(font)), GetParam().family);
    EXPECT_EQ(missingGlyphs(font, text), "");

    // Same size and weight as the font checked above; the width makes the long text wrap.
    auto& label = headless.engine().stage().root().add<engine::Text>(
        fonts, engine::TextDef{.text = text, .size = 16, .align = engine::TextAlign::Center, .width = 400});
    label.setPosition({headless.engine().content().width / 2, headless.engine().content().height / 2});
    // On black, bright pixels can be taken for text.
    headless.engine().background = engine::Color::black();
    headless.engine().frame();
    // Saved next to the resource folder, one picture for each locale, for example
    // string51_ja_JP.png.
    const auto shot = std::filesystem::path(TEST_RESOURCE_DIR).parent_path() /
                      ("string51_" + std::string(GetParam().locale) + ".png");
    ASSERT_TRUE(headless.engine().saveScreenshot(shot));

    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr);
    // This format fixes the byte order in memory as R, G, B, A on every machine, which the reading
    // by index below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(image);
    int ink = 0;
    const auto* pixels = static_cast<const Uint8*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        for (int x = 0; x < rgba->w; ++x) {
            // Rows are pitch bytes apart, which can be more than four times the width.
            const Uint8* p = pixels + y * rgba->pitch + x * 4;
            // Adds 1 only when all three colour channels are bright, so faint edge pixels do not
            // count.
            ink += p[0] > 128 && p[1] > 128 && p[2] > 128;
        }
    }
    SDL_FreeSurface(rgba);
    // A few hundred characters at 16 units leave thousands of white pixels.
    EXPECT_GT(ink, 2000) << shot;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConsentTextScreenshot,
                         testing::Values(ScriptCase{"ar_EG", "Noto Sans Arabic"}, ScriptCase{"ja_JP", "Noto Sans CJK JP"},
                                         ScriptCase{"ko_KR", "Noto Sans CJK KR"},
                                         ScriptCase{"zh_CN", "Noto Sans CJK SC"},
                                         ScriptCase{"zh_TW", "Noto Sans CJK TC"}),
                         [](const testing::TestParamInfo<ScriptCase>& p) {
                             std::string name = p.param.locale;
                             // Drops the underscore: "ar_EG" becomes "arEG".
                             return name.substr(0, 2) + name.substr(3);
                         });

TEST(MixedScripts, ALatinNameInsideAnArabicSentenceIsDrawnByTheShippedArabicFont) {
    if (!std::filesystem::exists(fontsFolder() / "fonts.json")) GTEST_SKIP() << "no built fonts";
    // "Rate the app on Google Play": letters of the table's own texts around a Latin name.
    const std::string text = "\xD9\x82\xD9\x8A\xD9\x91\xD9\x85 \xD8\xA7\xD9\x84\xD8\xAA\xD8\xB7\xD8\xA8\xD9\x8A\xD9\x82 \xD9\x81\xD9\x8A Google Play";
    ::testing::internal::CaptureStdout();
    // Without system fonts, the one shipped font has to supply the Arabic and the Latin letters
    // alike.
    engine::FontLibrary fonts(fontsFolder(), 2, engine::SystemFontFallback::Off);
    fonts.setLanguage("ar");
    TTF_Font* font = sdl(fonts.fontFor("", 16, false, text));
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(font, nullptr);
    // The Latin name must not pull the choice towards a Latin font.
    EXPECT_EQ(std::string(TTF_FontFaceFamilyName(font)), "Noto Sans Arabic");
    EXPECT_EQ(missingGlyphs(font, text), "");

    test::HeadlessApp headless;
    headless.options.locale = "ar_SA";
    headless.start();
    auto& label = headless.engine().stage().root().add<engine::Text>(headless.engine().fonts(),
                                                                    engine::TextDef{.text = text, .size = 24});
    label.setPosition({headless.engine().content().width / 2, headless.engine().content().height / 2});
    headless.engine().frame();
    // Only the saving is checked here; how the mixed line looks is left to the eye.
    EXPECT_TRUE(headless.engine().saveScreenshot(std::filesystem::path(TEST_RESOURCE_DIR).parent_path() /
                                                 "mixed_ar_latin.png"));
}

}  // namespace
}  // namespace app
