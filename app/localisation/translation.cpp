/*
 * Picks one language from the device's locale and serves texts by number or by pack identifier.
 * The constructor copies the string table, lays the given data-policy addresses over it, matches
 * the language and resolves each row of INDEX to a pointer into that copy, so a missing entry
 * shows at construction and not at a later lookup. getString() goes through this index, while
 * getStringFromPackage() reads the packs directly. Both try the wanted language, then English with
 * a warning, then a last resort of their own.
 */
#include "app/localisation/translation.h"

#include <algorithm>
#include <cctype>

#include "app/shell/logger.h"
#include "engine/core/errors.h"

namespace app {
namespace {

struct IndexRow {
    int number;
    // A pointer to member names the category without tying the row to one table; the constructor
    // applies it to its own copy.
    TranslationCategory TranslationConfig::* category;
    const char* categoryName;
    const char* entry;
};

// The numbers other parts of the app use to name their texts. Gaps are deliberate:
// numbers are never reused for another text. 100 is the whole `packs` category and
// is read through getStringFromPackage.
constexpr IndexRow INDEX[] = {
    {1, &TranslationConfig::rating, "rating", "title"},
    {2, &TranslationConfig::rating, "rating", "text"},
    {3, &TranslationConfig::rating, "rating", "yes"},
    {4, &TranslationConfig::rating, "rating", "no"},
    {5, &TranslationConfig::rating, "rating", "later"},
    {23, &TranslationConfig::toast, "toast", "back"},
    {24, &TranslationConfig::toast, "toast", "config"},
    {25, &TranslationConfig::toast, "toast", "home"},
    {27, &TranslationConfig::toast, "toast", "backportrait"},
    {28, &TranslationConfig::toast, "toast", "savedToPhotos"},
    {29, &TranslationConfig::toast, "toast", "notSavedToPhotos"},
    {30, &TranslationConfig::gate, "gate", "title"},
    {31, &TranslationConfig::alphabet, "alphabet", "characters"},
    {32, &TranslationConfig::numbers, "numbers", "characters"},
    {40, &TranslationConfig::promo, "promo", "moregames"},
    {41, &TranslationConfig::promo, "promo", "advertisement"},
    {50, &TranslationConfig::userConsent, "userConsent", "header"},
    {51, &TranslationConfig::userConsent, "userConsent", "body"},
    {52, &TranslationConfig::userConsent, "userConsent", "agree"},
    {53, &TranslationConfig::userConsent, "userConsent", "learn"},
    {54, &TranslationConfig::userConsent, "userConsent", "lunnickurl"},
    {55, &TranslationConfig::userConsent, "userConsent", "datapolicy"},
    {70, &TranslationConfig::settings, "settings", "configuration"},
    {71, &TranslationConfig::settings, "settings", "music"},
    {72, &TranslationConfig::settings, "settings", "sound"},
    {73, &TranslationConfig::settings, "settings", "hcmode"},
    {75, &TranslationConfig::settings, "settings", "rate"},
    {76, &TranslationConfig::settings, "settings", "disable_rewards"},
    {77, &TranslationConfig::settings, "settings", "flip_delay"},
    {78, &TranslationConfig::settings, "settings", "manual"},
    {79, &TranslationConfig::settings, "settings", "seconds"},
    {80, &TranslationConfig::errorMessage, "errorMessage", "header"},
    {81, &TranslationConfig::errorMessage, "errorMessage", "body"},
    {82, &TranslationConfig::errorMessage, "errorMessage", "button"},
    {110, &TranslationConfig::permissions, "permissions", "photoTitle"},
    {111, &TranslationConfig::permissions, "permissions", "photoBody"},
    {120, &TranslationConfig::toast, "toast", "disableRewards"},
};

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// A two-letter candidate accepts any region, while a longer one needs the whole identifier.
// "de_AT" is lowered to "de_at" and gives "de"; "zh_TW" gives "zh_tw"; "zh_HK" equals neither
// Chinese entry and gives nothing.
std::optional<std::string> matchLanguage(std::string_view localeIdentifier) {
    const std::string lowered = lowerCase(localeIdentifier);
    // A view into lowered, which must therefore stay a named local. Text shorter than two
    // characters is kept as it is and equals no candidate's first two letters.
    const std::string_view shortCode = std::string_view(lowered).substr(0, 2);
    for (std::string_view candidate : SUPPORTED_LANGUAGES) {
        if (candidate.substr(0, 2) != shortCode) continue;
        if (candidate.size() == 2 || candidate == lowered) return std::string(candidate);
    }
    return std::nullopt;
}

Translation::Translation(std::string_view deviceLocale, const Logger& logger,
                         std::optional<std::vector<std::string>> audioLocales,
                         const std::map<std::string, std::string>& dataPolicyUrls, const TranslationConfig& table)
    : logger_(logger), table_(table), deviceLocale_(lowerCase(deviceLocale)), audioLocales_(std::move(audioLocales)) {
    // Changes the service's own copy, not the table passed in. A language the entry lacks is
    // added, so an address for "de" affects just the German form of text 54.
    for (const auto& [language, url] : dataPolicyUrls) table_.userConsent["lunnickurl"][language] = url;

    if (auto match = matchLanguage(deviceLocale_)) {
        language_ = *match;
        logger_.debug("System", "Language: " + language_);
    } else {
        language_ = "en";
    }

    // Once this loop has passed, a number listed in INDEX can lack a language but not its whole
    // entry.
    for (const IndexRow& row : INDEX) {
        const TranslationCategory& category = table_.*row.category;
        auto entry = category.find(row.entry);
        if (entry == category.end()) {
            throw engine::ProgrammingError(std::string("string table lacks ") + row.categoryName + "." + row.entry);
        }
        // The pointer stays valid because std::map does not move its elements and the service
        // cannot be copied.
        index_.emplace(row.number, Entry{row.categoryName, &entry->second});
    }
}

std::string Translation::getString(int number, std::optional<std::string_view> language) const {
    auto it = index_.find(number);
    if (it == index_.end()) {
        throw engine::ProgrammingError("no text number " + std::to_string(number) + " in the string table");
    }
    const LanguageTexts& texts = *it->second.texts;
    // A language passed in is used exactly as given, without lower-casing or matching: "zh_TW"
    // would miss the key "zh_tw" and end in the English text.
    const std::string_view wanted = language ? *language : std::string_view(language_);
    if (auto text = texts.find(wanted); text != texts.end()) return text->second;
    logger_.warning("Localization", "Warning: Translation not found at index: " + std::to_string(number));
    auto english = texts.find("en");
    // The empty string is reached when the entry has no English text either.
    return english != texts.end() ? english->second : std::string();
}

std::string Translation::getStringFromPackage(std::string_view packId, std::optional<std::string_view> language) const {
    // Packs are not part of INDEX, so the constructor has not checked them and an unknown
    // identifier has to be handled here.
    auto row = table_.packs.find(packId);
    if (row == table_.packs.end()) {
        logger_.warning("Localization", "Package name not found!");
        return "???";
    }
    const std::string_view wanted = language ? *language : std::string_view(language_);
    if (auto text = row->second.find(wanted); text != row->second.end()) return text->second;
    logger_.warning("Localization", "Warning: Translation not found for pack: " + std::string(packId));
    auto english = row->second.find("en");
    // Without an English title the identifier itself is shown, so the caller still gets a name for
    // the pack.
    return english != row->second.end() ? english->second : std::string(packId);
}

std::vector<int> Translation::numbers() const {
    std::vector<int> out;
    // The ascending order comes from the map's keys, not from the order of the rows in INDEX.
    for (const auto& [number, entry] : index_) out.push_back(number);
    return out;
}

const std::vector<std::string>& Translation::supportedAudioLocales() const {
    // The function returns a reference, so the empty case needs a list that outlives the call.
    static const std::vector<std::string> none;
    return audioLocales_ ? *audioLocales_ : none;
}

std::string Translation::getDefaultAudioLocale() const {
    // Unset and empty differ: an unset list throws, an empty one gives "en".
    if (!audioLocales_) throw engine::ProgrammingError("getDefaultAudioLocale needs configured audio languages");
    const auto& list = *audioLocales_;
    // With "de" chosen, the list {"de", "en"} gives "de" and {"en", "fr"} gives "en". The fallback
    // is returned even if the list does not contain it.
    return std::find(list.begin(), list.end(), language_) != list.end() ? language_ : "en";
}

}  // namespace app
