#pragma once
// The string table: every text the app shows, by category and entry name, one text
// per language code. The table is compiled in, so a text can never go missing at
// run time; the build reads the same table to decide which glyphs the shipped fonts
// keep (see allTexts).

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace app {

/// Language code ("en", "zh_tw") → text.
using LanguageTexts = std::map<std::string, std::string, std::less<>>;
/// Entry name → its texts. In `packs`: pack identifier → that pack's titles.
using TranslationCategory = std::map<std::string, LanguageTexts, std::less<>>;

struct TranslationConfig {
    TranslationCategory rating;
    TranslationCategory toast;
    TranslationCategory gate;
    TranslationCategory alphabet;
    TranslationCategory numbers;
    TranslationCategory promo;
    TranslationCategory userConsent;
    TranslationCategory settings;
    TranslationCategory errorMessage;
    TranslationCategory packs;
    TranslationCategory permissions;

    /// The app's own table, built on first use and never changed afterwards.
    static const TranslationConfig& the();

    /// Every category with its name, in declaration order.
    std::vector<std::pair<const char*, const TranslationCategory*>> categories() const;
    /// Every text of every entry and language, in a stable order.
    std::vector<std::string> allTexts() const;
};

}  // namespace app

// Why it is shaped this way
// -------------------------
// Categories are named members rather than a map of maps, so a misspelt category
// is a compile error; entries stay maps because their names are data the index
// table refers to. A table kept in code needs no loader and no fallback for a
// broken file, and the font subsetting step reads exactly what the app shows.
//
//     const auto& table = TranslationConfig::the();
//     std::string title = table.settings.at("configuration").at("de");  // "Einstellungen"
