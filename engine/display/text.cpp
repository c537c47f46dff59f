/*
 * Finds a font that can show a given text, renders the text once into white pixels and draws those
 * as a tinted texture. FontLibrary reads fonts.json, opens font files on demand and shares each
 * open font between all texts that ask for the same file, face and size. Text renders in layout(),
 * which runs at construction and when the text or size changes; the texture is made from those
 * pixels at the first draw afterwards. For text with Arabic letters the left-to-right runs are
 * reversed before rendering.
 */
#include "engine/display/text.h"

#include <SDL_ttf.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/display/render.h"
#include "engine/display/texture.h"
#include "engine/platform/sdl.h"
#include "engine/sys/files.h"
#include "engine/platform/system_fonts.h"

namespace engine {
namespace {

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<std::uint32_t> codePoints(const std::string& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the number of bytes that follow: 0xC3 is 110 in its
        // top three bits, so one follows. -1 marks a byte that cannot start a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Also catches a sequence cut off by the end of the text. Only one byte is skipped, so
        // decoding resumes at the very next one.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Masks the length bits off the lead byte, then adds six bits per following byte: 0xC3
        // 0xA9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Control characters such as line breaks, and the replacement character, are passed over;
// otherwise a line break could rule out a font that has every visible glyph.
bool covers(FontHandle font, const std::vector<std::uint32_t>& cps) {
    for (auto cp : cps) {
        if (cp < 0x20 || cp == 0xFFFD) continue;
        if (!TTF_GlyphIsProvided32(sdl(font), cp)) return false;
    }
    return true;
}

// A single character from these ranges is enough for layout() to set the whole text right to left.
bool hasArabic(const std::vector<std::uint32_t>& cps) {
    for (auto cp : cps) {
        if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0xFB50 && cp <= 0xFEFF)) return true;
    }
    return false;
}

// The inverse of codePoints(): 0xE9 goes out as 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Letters and digits of the left-to-right scripts the app's fonts carry: Latin,
// Greek, Cyrillic (a deliberately small stand-in for the full bidi classes).
bool strongLeftToRight(std::uint32_t cp) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented Latin
    // letters but are neutral.
    return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
           (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x370 && cp <= 0x52F);
}

}  // namespace

// Copies the text, turning each run round in place: "ab 12" becomes "21 ba", which a renderer
// working backwards shows as "ab 12" again. It works on code points, since reversing bytes would
// break multi-byte characters.
std::string reverseLeftToRightRuns(const std::string& text) {
    const auto cps = codePoints(text);
    std::vector<std::uint32_t> out;
    out.reserve(cps.size());
    std::size_t i = 0;
    while (i < cps.size()) {
        if (!strongLeftToRight(cps[i])) {
            out.push_back(cps[i++]);
            continue;
        }
        // The run reaches to its last strong character before a line break or a
        // right-to-left character; neutrals after that stay outside it.
        std::size_t end = i, last = i;
        // `end` scans over neutrals while `last` remembers the latest strong character. In "ab! "
        // before an Arabic letter, `last` stays on "b", so "!" and the space are copied in their
        // own order afterwards.
        while (end < cps.size() && cps[end] >= 0x20 && (strongLeftToRight(cps[end]) || cps[end] < 0x590)) {
            if (strongLeftToRight(cps[end])) last = end;
            ++end;
        }
        // Counts down from `last` to `i` inclusive. The test comes before the decrement takes
        // effect, so the unsigned index also stops correctly when `i` is 0.
        for (std::size_t k = last + 1; k-- > i;) out.push_back(cps[k]);
        i = last + 1;
    }
    std::string result;
    result.reserve(text.size());
    for (auto cp : out) appendUtf8(result, cp);
    return result;
}

FontLibrary::FontLibrary(std::filesystem::path fontsFolder, float pixelsPerUnit, SystemFontFallback systemFallback)
    : folder_(std::move(fontsFolder)), pixelsPerUnit_(pixelsPerUnit), systemFallback_(systemFallback) {
    // SDL_ttf is one library for the whole process, so it is started only if nothing else has done
    // so.
    if (!TTF_WasInit() && TTF_Init() != 0) log::error("text", std::string("TTF_Init failed: ") + TTF_GetError());
    // Set before fonts.json is read, so that the early returns below leave usable defaults.
    default_ = {folder_ / "NotoSans-Regular.ttf", {}};
    defaultBold_ = {folder_ / "NotoSans-Bold.ttf", {}};
    auto text = readWholeFile(folder_ / "fonts.json");
    if (!text) {
        log::warning("text", "no fonts.json in " + folder_.string() + "; using the built-in names");
        return;
    }
    JsonParse parsed = parseJson(*text);
    if (!parsed) {
        log::warning("text", "fonts.json is " + parsed.failure().describe() + "; using the built-in names");
        return;
    }
    // Valid JSON can still have the wrong shape: at() throws when "file" is missing, get() when a
    // value has another type.
    try {
        const nlohmann::json& doc = parsed.value();
        auto fileRef = [&](const nlohmann::json& v) {
            FileRef ref;
            if (v.is_string()) {
                ref.file = folder_ / v.get<std::string>();
            } else if (v.is_object()) {
                ref.file = folder_ / v.at("file").get<std::string>();
                if (v.contains("faceByLanguage")) ref.faceByLanguage = v["faceByLanguage"].get<std::map<std::string, int>>();
            }
            return ref;
        };
        if (doc.contains("default")) default_ = fileRef(doc["default"]);
        if (doc.contains("defaultBold")) defaultBold_ = fileRef(doc["defaultBold"]);
        if (auto it = doc.find("names"); it != doc.end() && it->is_object()) {
            for (auto& [fontName, v] : it->items()) names_[fontName] = fileRef(v);
        }
        if (auto it = doc.find("fallbacks"); it != doc.end() && it->is_array()) {
            for (auto& v : *it) fallbacks_.push_back(fileRef(v));
        }
    } catch (const std::exception& e) {
        log::warning("text", std::string("fonts.json is broken (") + e.what() + "); using the built-in names");
    }
}

FontLibrary::~FontLibrary() {
    // A font that failed to open is kept as an empty handle, which must not be closed.
    for (auto& [key, font] : open_) {
        if (font) TTF_CloseFont(sdl(font));
    }
}

// Opens a font once per file, face and size; later calls get the same handle, which the library
// goes on owning. A face listed for the current language wins over the reference's own.
FontHandle FontLibrary::open(const FileRef& ref, int pixelSize) {
    int face = validFace(ref, ref.face);
    if (auto it = ref.faceByLanguage.find(language_); it != ref.faceByLanguage.end()) face = validFace(ref, it->second);
    // For example "a.ttc#2@32" for face 2 at 32 pixels. The face is part of the key because a
    // change of language can pick another one from the same file.
    std::string key = ref.file.string() + "#" + std::to_string(face) + "@" + std::to_string(pixelSize);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    const FontHandle font(TTF_OpenFontIndex(ref.file.c_str(), pixelSize, face));
    if (!font && !warned_[ref.file.string()]) {
        warned_[ref.file.string()] = true;
        log::warning("text", "cannot open font " + ref.file.string() + ": " + TTF_GetError());
    }
    // Failures are stored too, so a missing file is not tried again for every text.
    open_[key] = font;
    return font;
}

int FontLibrary::validFace(const FileRef& ref, int face) {
    if (face == 0) return 0;
    // FreeType reads a negative index as "only count the faces" and gives back a face
    // without glyphs, which crashes the shaper; one past the count fails to open.
    long faces = 0;
    // The face count can only be read from an open font, so face 0 is opened briefly; the size 8
    // has no bearing on the count. If the file does not open, the count stays 0 and face 0 is
    // returned.
    if (face > 0) {
        if (TTF_Font* first = TTF_OpenFontIndex(ref.file.c_str(), 8, 0)) {
            faces = TTF_FontFaces(first);
            TTF_CloseFont(first);
        }
    }
    if (face > 0 && face < faces) return face;
    std::string key = ref.file.string() + "#" + std::to_string(face);
    if (!warned_[key]) {
        warned_[key] = true;
        log::warning("text", "fonts.json names face " + std::to_string(face) + " of " + ref.file.filename().string() +
                                 ", which has " + std::to_string(faces) + " face(s); using face 0");
    }
    return 0;
}

// Looks in fonts.json's names first, then for a file of that name in the folder, so an entry there
// can redirect a name. No value means the name is unknown, which fontFor() reports.
std::optional<FontLibrary::FileRef> FontLibrary::named(const std::string& name, bool bold) const {
    if (name.empty()) return bold ? defaultBold_ : default_;
    if (auto it = names_.find(name); it != names_.end()) return it->second;
    for (const char* ext : {".ttf", ".otf", ".ttc"}) {
        std::error_code ec;
        auto f = folder_ / (name + ext);
        if (std::filesystem::exists(f, ec)) return FileRef{f, {}};
    }
    return std::nullopt;
}

// Tries, in order, the named font, the fallbacks in their listed order and a system font, and
// takes the first that covers the whole text. Coverage is judged for the text as one piece; fonts
// are not mixed within it.
FontHandle FontLibrary::fontFor(const std::string& name, int pixelSize, bool bold, const std::string& text) {
    auto cps = codePoints(text);
    auto ref = named(name, bold);
    if (!ref && !warned_[name]) {
        warned_[name] = true;
        log::warning("text", "no font named \"" + name + "\"; using the default font");
    }
    const FontHandle chosen = ref ? open(*ref, pixelSize) : FontHandle();
    if (chosen && covers(chosen, cps)) return chosen;
    for (auto& fallback : fallbacks_) {
        if (FontHandle f = open(fallback, pixelSize); f && covers(f, cps)) return f;
    }
    // Only beside working fonts of our own: without any, text stays empty as before.
    if (chosen && systemFallback_ == SystemFontFallback::On) {
        // The answer does not depend on pixel size, so the key leaves it out. An unsuccessful
        // search is stored as well, which keeps the search and its warning from repeating for the
        // same text.
        const std::string key = language_ + "|" + text;
        auto cached = systemFonts_.find(key);
        if (cached == systemFonts_.end()) {
            std::optional<FileRef> found;
            if (auto system = systemFontCovering(cps, language_)) found = FileRef{system->file, {}, system->face};
            if (!found) log::warning("text", "no font on this system has every character of a text; some show as boxes");
            cached = systemFonts_.emplace(key, found).first;
        }
        if (cached->second) {
            if (FontHandle f = open(*cached->second, pixelSize); f && covers(f, cps)) return f;
        }
    }
    // Nothing covers everything, so the requested font is used and only the missing characters
    // suffer.
    if (chosen) return chosen;
    return open(bold ? defaultBold_ : default_, pixelSize);
}

// --- Text ----------------------------------------------------------------------------

Text::Text(FontLibrary& fonts, TextDef def) : fonts_(fonts), def_(std::move(def)) {
    // The colour moves to `fill_`, which drawing reads; changing it later needs no new layout
    // because the glyphs are white.
    fill_ = def_.color;
    layout();
}

Text::~Text() = default;

void Text::setText(std::string text) {
    // Rendering is costly, so setting the same text again does nothing.
    if (text == def_.text) return;
    def_.text = std::move(text);
    layout();
}

void Text::setFillColor(Color c) { fill_ = c; }

void Text::setSize(float size) {
    def_.size = size;
    layout();
}

// Rebuilds pixels and measurements from `def_`. The old pixels and texture go first, so a failure
// on the way leaves a text that draws nothing rather than its former content.
void Text::layout() {
    surface_ = Pixels();
    texture_.reset();
    float ppu = fonts_.pixelsPerUnit();
    // Glyphs are rendered at device resolution: size 16 at 1.5 pixels per unit asks for 24 pixels.
    // Dividing by the same factor below brings the measurements back to content units.
    int pixelSize = std::clamp(pixelInt(std::round(def_.size * ppu)), 1, 4096);
    TTF_Font* font = sdl(fonts_.fontFor(def_.font, pixelSize, def_.bold, def_.text));
    width_ = 0;
    // An empty text keeps the height of one line, with width 0.
    height_ = font ? static_cast<float>(TTF_FontHeight(font)) / ppu : def_.size;
    if (!font || def_.text.empty()) return;

    auto cps = codePoints(def_.text);
    bool rtl = hasArabic(cps);
    // Direction, script and alignment are settings of the font, which other texts share, so each
    // layout sets them all again before rendering.
    TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(font, rtl ? "Arab" : "Zyyy");
    TTF_SetFontWrappedAlign(font, def_.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                  : def_.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_LEFT);
    // SDL_ttf takes 0 to mean that only line breaks in the text end a line.
    auto wrap = static_cast<Uint32>(std::max(0.0f, def_.width * ppu));
    const std::string shaped = rtl ? reverseLeftToRightRuns(def_.text) : def_.text;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, shaped.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
    if (!rendered) {
        log::warning("text", std::string("cannot render text: ") + TTF_GetError());
        return;
    }
    surface_ = adoptSurface(SurfacePtr(SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0), SDL_FreeSurface));
    SDL_FreeSurface(rendered);
    if (!surface_) return;
    width_ = static_cast<float>(surface_.width()) / ppu;
    height_ = static_cast<float>(surface_.height()) / ppu;
    // A wrapping width makes the text box that wide, so that alignment is inside it.
    if (def_.width > 0) width_ = std::max(width_, def_.width);
}

void Text::drawWithColor(RenderContext& context, const Affine& world, Color color) const {
    if (!surface_) return;
    // Made at the first draw, because layout() has no renderer at hand, and kept until the next
    // layout.
    if (!texture_ && context.textures) texture_ = context.textures->fromPixels(surface_, fonts_.pixelsPerUnit());
    if (!texture_) return;
    Rect b = localBounds();
    float w = texture_->contentWidth(), h = texture_->contentHeight();
    float left = b.x0;
    // With a wrapping width the box can be wider than the picture: 150 units centred in a box of
    // 200 start 25 units in.
    if (def_.align == TextAlign::Center) left = b.x0 + (b.width() - w) / 2;
    if (def_.align == TextAlign::Right) left = b.x1 - w;
    context.drawTexture(*texture_, PixelRect{0, 0, texture_->pixelWidth(), texture_->pixelHeight()},
                        Rect{left, b.y0, left + w, b.y0 + h}, world, color);
}

void Text::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    Color c = fill_;
    c.a *= parentAlpha * alpha;
    drawWithColor(context, world, c);
}

void Text::describe(nlohmann::json& out) const {
    DisplayObject::describe(out);
    out["text"] = def_.text;
}

void EmbossedText::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    float a = parentAlpha * alpha;
    auto faded = [a](Color c) { return Color{c.r, c.g, c.b, c.a * a}; };
    // The plain text comes last so that it lies over both offset copies. All three use the one
    // texture and differ only in tint and place.
    drawWithColor(context, world * Affine::translation(1, 1), faded(highlight_));
    drawWithColor(context, world * Affine::translation(-1, -1), faded(shadow_));
    drawWithColor(context, world, faded(fill_));
}

}  // namespace engine
