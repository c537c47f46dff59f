#pragma once
// Text objects rendered with SDL2_ttf (HarfBuzz shaping, so Arabic joins and runs
// right to left). A font is asked for by name; when it lacks a glyph of the text,
// the first fallback font that has them all is used instead (Noto for Cyrillic,
// Arabic and the CJK scripts), and when none has, an installed system font that
// does (texts from outside may use characters the shipped fonts were cut without).

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/native_handles.h"
#include "engine/display/object.h"
#include "engine/display/pixels.h"

namespace engine {

class Texture;

enum class TextAlign { Left, Center, Right };

/// Whether FontLibrary may look beyond its own folder for missing glyphs.
enum class SystemFontFallback { On, Off };

/// Finds font files by name in the resource folder's Fonts/ (described by fonts.json).
class FontLibrary {
public:
    /// `fontsFolder`: the folder holding the fonts and fonts.json.
    FontLibrary(std::filesystem::path fontsFolder, float pixelsPerUnit,
                SystemFontFallback systemFallback = SystemFontFallback::On);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// Language code ("ja", "zh_tw", ...) that picks the face of multi-script CJK fonts.
    void setLanguage(std::string language) { language_ = std::move(language); }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

    /// A font for `text`: the named one (empty name: the default) unless it misses
    /// glyphs of the text. Empty only when no font file at all can be opened; the
    /// library keeps it open until it goes.
    FontHandle fontFor(const std::string& name, int pixelSize, bool bold, const std::string& text);

private:
    struct FileRef {
        std::filesystem::path file;
        std::map<std::string, int> faceByLanguage;
        int face = 0;  ///< when faceByLanguage has no entry for the language
    };
    FontHandle open(const FileRef& ref, int pixelSize);
    /// `face` when `ref`'s file has it, else 0 with a warning (once per file and face).
    int validFace(const FileRef& ref, int face);
    std::optional<FileRef> named(const std::string& name, bool bold) const;

    std::filesystem::path folder_;
    float pixelsPerUnit_;
    SystemFontFallback systemFallback_;
    std::string language_ = "en";
    FileRef default_, defaultBold_;
    std::map<std::string, FileRef> names_;
    std::vector<FileRef> fallbacks_;
    std::map<std::string, FontHandle> open_;
    std::map<std::string, bool> warned_;
    std::map<std::string, std::optional<FileRef>> systemFonts_;  ///< by language and text
};

/// `text` prepared for a renderer that lays a right-to-left line out backwards as a
/// whole: every left-to-right run (Latin letters, digits, and the spaces and marks
/// between them) is reversed, so it reads forwards on screen. Runs end at line breaks.
std::string reverseLeftToRightRuns(const std::string& text);

struct TextDef {
    std::string text;
    std::string font;          ///< font name; empty: the system default
    float size = 16;           ///< content units
    bool bold = false;
    TextAlign align = TextAlign::Left;
    float width = 0;           ///< wrapping width in content units; 0: lines break only at "\n"
    Color color = Color::white();
};

class Text : public DisplayObject {
public:
    Text(FontLibrary& fonts, TextDef def);
    ~Text() override;
    std::string_view typeName() const override { return "text"; }

    void setText(std::string text);
    const std::string& text() const { return def_.text; }
    void setFillColor(Color c) override;
    void setSize(float size);
    float size() const { return def_.size; }

    Rect localBounds() const override { return anchoredRect(width_, height_, anchorX, anchorY); }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    void describe(nlohmann::json& out) const override;

protected:
    void drawWithColor(RenderContext& context, const Affine& world, Color color) const;

private:
    void layout();

    FontLibrary& fonts_;
    TextDef def_;
    float width_ = 0, height_ = 0;
    Pixels surface_;  ///< white glyphs; the colour is applied as a tint
    mutable std::shared_ptr<Texture> texture_;
};

/// Text with a highlight below-right and a shadow above-left, one unit away.
class EmbossedText : public Text {
public:
    EmbossedText(FontLibrary& fonts, TextDef def, Color highlight, Color shadow)
        : Text(fonts, std::move(def)), highlight_(highlight), shadow_(shadow) {}
    std::string_view typeName() const override { return "embossedText"; }
    void setEmbossColors(Color highlight, Color shadow) { highlight_ = highlight; shadow_ = shadow; }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;

private:
    Color highlight_, shadow_;
};

}  // namespace engine
