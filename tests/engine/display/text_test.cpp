// Fonts by name with fallbacks for the scripts a font lacks, and the size and pixels
// of text objects. Uses the fonts of the built resource folder; skipped without them.

#include "engine/display/text.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Checks which font a FontLibrary picks for a name, a language and a text, and the size and pixels
// of the Text objects built on it. Tests that need real glyphs begin with REQUIRE_FONTS and are
// skipped without the built fonts; the one about an empty folder runs anyway. The library is made
// for a pixel density, and tests that draw give it the scale of their Canvas. Warnings go to
// standard output, so tests capture it around the steps that may warn and search the log
// afterwards.
std::filesystem::path fontsFolder() { return std::filesystem::path(TEST_RESOURCE_DIR) / "Fonts"; }

// The presence of fonts.json stands for the whole folder; the font files themselves are not
// checked.
bool haveFonts() { return std::filesystem::exists(fontsFolder() / "fonts.json"); }

// This has to be a macro, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test would run on. The do-while makes it a single
// statement.
#define REQUIRE_FONTS()                                                                     \
    do {                                                                                    \
        if (!haveFonts()) GTEST_SKIP() << "no built fonts in " << fontsFolder().string(); \
    } while (false)

struct FontCase {
    const char* name;
    std::string font;
    std::string language;
    std::string text;
    std::string family;  ///< of the font that must be chosen
};

class FontChoiceTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontChoiceTest, ChoosesAFontThatHasEveryGlyphOfTheText) {
    REQUIRE_FONTS();
    const FontCase& c = GetParam();
    ::testing::internal::CaptureStdout();
    FontLibrary fonts(fontsFolder(), 1);
    // The language must be set before the font is asked for, since it decides between faces that
    // cover the same characters.
    fonts.setLanguage(c.language);
    TTF_Font* font = sdl(fonts.fontFor(c.font, 20, false, c.text));
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::string(TTF_FontFaceFamilyName(font)), c.family);
    Uint32 cp = 0;
    for (std::size_t i = 0; i < c.text.size();) {
        // Decode just enough UTF-8 for the test strings.
        auto b = static_cast<unsigned char>(c.text[i]);
        // The lead byte gives the length of the sequence, and the mask keeps its payload bits:
        // 0x1F for two bytes, 0x0F for three. "П" is D0 9F, so 0x10 shifted by 6 plus 0x1F gives
        // U+041F. The loop relies on the test strings being valid UTF-8.
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        cp = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(c.text[i + k]) & 0x3F);
        i += static_cast<std::size_t>(n);
        // Spaces and control characters need no glyph of their own.
        if (cp > ' ') {
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << "U+" << std::hex << cp;
        }
    }
}

// The family is read from the font itself, so a name may lead to a differently named family, as
// KGCorneroftheSky does to Quicksand. That font serves "Hello" but gives way as soon as the text
// has characters it lacks.
INSTANTIATE_TEST_SUITE_P(
    Fonts, FontChoiceTest,
    ::testing::Values(FontCase{"Default", "", "en", "Hello", "Noto Sans"},
                      FontCase{"Named", "KGCorneroftheSky", "en", "Hello", "Quicksand"},
                      FontCase{"UnknownNameFallsBackToTheDefault", "NoSuchFont", "en", "Hello", "Noto Sans"},
                      FontCase{"CyrillicOutsideTheNamedFont", "KGCorneroftheSky", "ru", "Привет", "Noto Sans"},
                      FontCase{"Japanese", "", "ja", "こんにちは、恐竜！", "Noto Sans CJK JP"},
                      FontCase{"JapaneseOutsideTheNamedFont", "KGCorneroftheSky", "ja", "恐竜", "Noto Sans CJK JP"},
                      FontCase{"KoreanFaceOfTheCollection", "", "ko", "안녕하세요", "Noto Sans CJK KR"},
                      FontCase{"Arabic", "", "ar", "مرحبا بالأطفال", "Noto Sans Arabic"},
                      FontCase{"ArabicOutsideTheNamedFont", "KGCorneroftheSky", "ar", "مرحبا", "Noto Sans Arabic"}),
    caseName<FontCase>);

TEST(TextTest, UnknownFontNameWarnsOnceAndSizesLikeTheDefault) {
    REQUIRE_FONTS();
    FontLibrary fonts(fontsFolder(), 1);
    // Built before the capture starts, so the log holds only what the two texts with the unknown
    // name cause.
    Text plain(fonts, {.text = "Dinosaurs", .size = 20});
    ::testing::internal::CaptureStdout();
    Text first(fonts, {.text = "Dinosaurs", .font = "NoSuchFont", .size = 20});
    Text second(fonts, {.text = "Dinosaurs", .font = "NoSuchFont", .size = 20});
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(first.width(), plain.width());
    EXPECT_EQ(first.height(), plain.height());
    EXPECT_GT(first.width(), 0);
    auto at = log.find("NoSuchFont");
    EXPECT_NE(at, std::string::npos) << log;
    // Searching on from just past the first hit finds a second warning if the other text repeated
    // it.
    EXPECT_EQ(log.find("NoSuchFont", at + 1), std::string::npos) << "one warning for the name: " << log;
}

TEST(TextTest, JapaneseAndArabicTextIsDrawn) {
    REQUIRE_FONTS();
    for (const char* words : {"こんにちは", "مرحبا"}) {
        Canvas canvas(128, 48);
        // No language is set here, so the characters alone must lead to a font that has them.
        FontLibrary fonts(fontsFolder(), 1);
        auto& text = canvas.root().add<Text>(fonts, TextDef{.text = words, .size = 24});
        text.setPosition({64, 24});
        canvas.render();
        EXPECT_GT(canvas.count([](Pixel p) { return p.r > 128; }), 30) << words;
        Rect b = text.contentBounds();
        Box lit = canvas.extent([](Pixel p) { return p.r > 0; });
        // At one pixel per unit the bounds compare directly with pixels. They may be fractional,
        // so the left edge is rounded down and the right edge up: bounds ending at 90.2 allow the
        // lit box to end at 91.
        EXPECT_GE(lit.x0, static_cast<int>(b.x0)) << words << ": drawn inside its bounds";
        EXPECT_LE(lit.x1, static_cast<int>(std::ceil(b.x1))) << words;
    }
}

TEST(TextTest, EachLineAddsALineHeight) {
    REQUIRE_FONTS();
    FontLibrary fonts(fontsFolder(), 1);
    Text one(fonts, {.text = "Rex", .size = 20});
    Text two(fonts, {.text = "Rex\nRex", .size = 20});
    Text three(fonts, {.text = "Rex\nRex\nRex", .size = 20});
    EXPECT_GT(one.height(), 20 * 0.9f);
    // The first line may differ a little from the spacing of the later ones, hence a tolerance of
    // 3 here and only 1 between the second and third line.
    EXPECT_NEAR(two.height() - one.height(), one.height(), 3);
    EXPECT_NEAR(three.height() - two.height(), two.height() - one.height(), 1);
    EXPECT_EQ(two.width(), one.width());
}

TEST(TextTest, WrappingWidthSetsTheBoxWidthAndNarrowerMeansTaller) {
    REQUIRE_FONTS();
    FontLibrary fonts(fontsFolder(), 1);
    const std::string words = "the little dinosaur ate seven green leaves";
    Text unwrapped(fonts, {.text = words, .size = 16});
    float lineHeight = unwrapped.height();
    float previousHeight = lineHeight;
    // The widths go from wide to narrow, so each height must be at least the one before it.
    for (float wrap : {1000.0f, 200.0f, 120.0f, 60.0f}) {
        Text wrapped(fonts, {.text = words, .size = 16, .width = wrap});
        EXPECT_GE(wrapped.height(), previousHeight) << wrap;
        previousHeight = wrapped.height();
        if (wrap >= unwrapped.width()) {
            EXPECT_EQ(wrapped.height(), lineHeight) << "fits on one line at " << wrap;
            // The box takes the full wrapping width even when the words are shorter.
            EXPECT_EQ(wrapped.width(), wrap);
        } else {
            EXPECT_GE(wrapped.height(), 2 * lineHeight - 2) << wrap;
            EXPECT_LE(wrapped.width(), wrap + 0.5f) << "no line wider than the wrap at " << wrap;
        }
    }
    // After the loop this holds the height at the last and narrowest width.
    EXPECT_GE(previousHeight, 4 * lineHeight - 4) << "at 60 units the words take at least four lines";
}

// Twice the density rasterises larger glyphs, but sizes are reported in content units and so must
// agree. The tolerances allow for rounding to whole pixels at either density.
TEST(TextTest, SameContentSizeAtEveryPixelDensity) {
    REQUIRE_FONTS();
    FontLibrary oneX(fontsFolder(), 1);
    FontLibrary twoX(fontsFolder(), 2);
    Text a(oneX, {.text = "Colour me in", .size = 20});
    Text b(twoX, {.text = "Colour me in", .size = 20});
    EXPECT_NEAR(a.width(), b.width(), 2);
    EXPECT_NEAR(a.height(), b.height(), 1);
}

TEST(TextTest, FillColorTintsTheGlyphs) {
    REQUIRE_FONTS();
    Canvas canvas(128, 48);
    FontLibrary fonts(fontsFolder(), 1);
    auto& text = canvas.root().add<Text>(fonts, TextDef{.text = "HELLO", .size = 30});
    text.setPosition({64, 24});
    text.setFillColor({1, 0, 0, 1});
    canvas.render();
    EXPECT_GT(canvas.count(looksLike(kRed, 0)), 50);
    // Partly covered pixels at the glyph edges mix red with black and only get darker, so green
    // and blue stay at 0 everywhere.
    EXPECT_EQ(canvas.count([](Pixel p) { return p.g > 0 || p.b > 0; }), 0);
}

TEST(TextTest, EmbossedTextHasAHighlightBelowRightAndAShadowAboveLeft) {
    REQUIRE_FONTS();
    Canvas canvas(128, 48, 2);
    FontLibrary fonts(fontsFolder(), 2);
    // The two colours, red for the highlight and blue for the shadow, keep both copies distinct
    // from the white face, so each can be measured by itself.
    auto& text = canvas.root().add<EmbossedText>(fonts, TextDef{.text = "HI", .size = 15}, Color{1, 0, 0, 1},
                                                 Color{0, 0, 1, 1});
    text.setPosition({32, 12});
    canvas.render();
    Box face = canvas.extent(looksLike(kWhite, 0));
    Box highlight = canvas.extent([](Pixel p) { return p.r > 200 && p.g < 50; });
    Box shadow = canvas.extent([](Pixel p) { return p.b > 200 && p.g < 50; });
    // One content unit is two pixels here.
    EXPECT_NEAR(highlight.x1 - face.x1, 2, 1);
    EXPECT_NEAR(highlight.y1 - face.y1, 2, 1);
    EXPECT_NEAR(face.x0 - shadow.x0, 2, 1);
    EXPECT_NEAR(face.y0 - shadow.y0, 2, 1);
}

TEST(TextTest, WithoutAnyFontTextIsEmptyButKeepsItsLineHeight) {
    ScratchFolder empty;
    std::filesystem::create_directories(empty / "Fonts");
    ::testing::internal::CaptureStdout();
    FontLibrary fonts(empty / "Fonts", 1);
    Canvas canvas(64, 48);
    auto& text = canvas.root().add<Text>(fonts, TextDef{.text = "Hello", .size = 18});
    text.setPosition({32, 24});
    canvas.render();
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.width(), 0);
    // With no font to measure, the height is the requested size itself.
    EXPECT_EQ(text.height(), 18);
    EXPECT_EQ(canvas.count([](Pixel p) { return p != kBlack; }), 0);
    EXPECT_NE(log.find("[engine/text] warning"), std::string::npos) << log;
}

// fonts.json is a file like any other: a face index of -1 (FreeType's "count only")
// or past the collection's end is refused with a warning and face 0 is used, and a
// broken or deep document leaves the built-in names.
TEST(FontLibraryTest, BadFaceIndicesFallBackToTheFirstFace) {
    REQUIRE_FONTS();
    ScratchFolder folder;
    for (const char* file : {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSansCJK-Regular.ttc"}) {
        std::filesystem::copy_file(fontsFolder() / file, folder / file);
    }
    // The temporary stream is destroyed at the end of this statement, which writes the file out
    // before the library reads it.
    std::ofstream(folder / "fonts.json")
        << R"({"fallbacks": [{"file": "NotoSansCJK-Regular.ttc", "faceByLanguage": {"ja": -1, "ko": 99}}]})";
    for (const char* language : {"ja", "ko"}) {
        SCOPED_TRACE(language);
        ::testing::internal::CaptureStdout();
        FontLibrary fonts(folder / "", 1);
        fonts.setLanguage(language);
        TTF_Font* font = sdl(fonts.fontFor("", 20, false, "\u3042"));  // あ: only the CJK file has it
        // The capture ends before the ASSERT below, which returns from the test on failure.
        // GoogleTest allows one capture of standard output at a time, so one left open would break
        // the next test that starts its own.
        std::string logged = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, 0x3042));
        int w = 0, h = 0;
        // Measuring makes the library load the glyph, which shows that the face can be used and
        // was not merely opened.
        EXPECT_EQ(TTF_SizeUTF8(font, "\u3042", &w, &h), 0);
        EXPECT_NE(logged.find("using face 0"), std::string::npos) << logged;
    }
}

TEST(FontLibraryTest, ABrokenOrDeepFontsFileKeepsTheBuiltInNames) {
    REQUIRE_FONTS();
    // The first text has a number too large for a double; the second is well-formed but nests 400
    // arrays.
    for (const std::string& content : {std::string(R"({"default": 1e999})"),
                                       R"({"names": )" + std::string(400, '[') + std::string(400, ']') + "}"}) {
        ScratchFolder folder;
        // Only this one font is copied, so the text below can be served only if the built-in names
        // lead to it.
        std::filesystem::copy_file(fontsFolder() / "NotoSans-Regular.ttf", folder / "NotoSans-Regular.ttf");
        std::ofstream(folder / "fonts.json") << content;
        ::testing::internal::CaptureStdout();
        FontLibrary fonts(folder / "", 1);
        TTF_Font* font = sdl(fonts.fontFor("", 20, false, "abc"));
        std::string logged = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(font, nullptr);
        EXPECT_NE(logged.find("fonts.json is"), std::string::npos) << logged;
    }
}

}  // namespace
}  // namespace engine::displaytest
