/*
 * Chooses the app's language from the device locale and finds texts by number. The constructor
 * copies the string table, adds the policy addresses, matches the locale and builds index_ from
 * the INDEX rows, so every later lookup is number, then entry, then language. A text missing in
 * the wanted language is logged and replaced by the English one. Pack names go their own way, by
 * pack id straight into the table. The index holds pointers into table_, so its entries must stay
 * in place as long as this object is used.
 */
#include "app/localisation/translation.h"

#include <algorithm>
#include <cctype>

#include "app/shell/logger.h"
#include "engine/core/errors.h"

namespace app {
namespace {

// The member pointer lets one loop reach categories that are separate fields of TranslationConfig;
// the category's name is repeated as text because a member pointer cannot be printed in an error.
// A new text needs both a TextId and a row here, or getString() throws for it.
struct IndexRow {
    TextId id;
    TranslationCategory TranslationConfig::* category;
    const char* categoryName;
    const char* entry;
};

// The numbers other parts of the app use to name their texts. Gaps are deliberate:
// numbers are never reused for another text. 100 is the whole `packs` category and
// is read through getStringFromPackage.
constexpr IndexRow INDEX[] = {
    {TextId::RatingTitle, &TranslationConfig::rating, "rating", "title"},
    {TextId::RatingText, &TranslationConfig::rating, "rating", "text"},
    {TextId::Yes, &TranslationConfig::rating, "rating", "yes"},
    {TextId::No, &TranslationConfig::rating, "rating", "no"},
    {TextId::Later, &TranslationConfig::rating, "rating", "later"},
    {TextId::ToastBack, &TranslationConfig::toast, "toast", "back"},
    {TextId::ToastConfig, &TranslationConfig::toast, "toast", "config"},
    {TextId::ToastHome, &TranslationConfig::toast, "toast", "home"},
    {TextId::ToastBackPortrait, &TranslationConfig::toast, "toast", "backportrait"},
    {TextId::ToastSavedToPhotos, &TranslationConfig::toast, "toast", "savedToPhotos"},
    {TextId::ToastNotSavedToPhotos, &TranslationConfig::toast, "toast", "notSavedToPhotos"},
    {TextId::GateTitle, &TranslationConfig::gate, "gate", "title"},
    {TextId::Alphabet, &TranslationConfig::alphabet, "alphabet", "characters"},
    {TextId::Numbers, &TranslationConfig::numbers, "numbers", "characters"},
    {TextId::MoreGames, &TranslationConfig::promo, "promo", "moregames"},
    {TextId::Advertisement, &TranslationConfig::promo, "promo", "advertisement"},
    {TextId::ConsentHeader, &TranslationConfig::userConsent, "userConsent", "header"},
    {TextId::ConsentBody, &TranslationConfig::userConsent, "userConsent", "body"},
    {TextId::ConsentAgree, &TranslationConfig::userConsent, "userConsent", "agree"},
    {TextId::ConsentLearnMore, &TranslationConfig::userConsent, "userConsent", "learn"},
    {TextId::DataPolicyUrl, &TranslationConfig::userConsent, "userConsent", "lunnickurl"},
    {TextId::DataPolicy, &TranslationConfig::userConsent, "userConsent", "datapolicy"},
    {TextId::SettingsTitle, &TranslationConfig::settings, "settings", "configuration"},
    {TextId::SettingsMusic, &TranslationConfig::settings, "settings", "music"},
    {TextId::SettingsSound, &TranslationConfig::settings, "settings", "sound"},
    {TextId::SettingsHcMode, &TranslationConfig::settings, "settings", "hcmode"},
    {TextId::SettingsRate, &TranslationConfig::settings, "settings", "rate"},
    {TextId::SettingsDisableRewards, &TranslationConfig::settings, "settings", "disable_rewards"},
    {TextId::SettingsFlipDelay, &TranslationConfig::settings, "settings", "flip_delay"},
    {TextId::SettingsManual, &TranslationConfig::settings, "settings", "manual"},
    {TextId::SettingsSeconds, &TranslationConfig::settings, "settings", "seconds"},
    {TextId::ErrorHeader, &TranslationConfig::errorMessage, "errorMessage", "header"},
    {TextId::ErrorBody, &TranslationConfig::errorMessage, "errorMessage", "body"},
    {TextId::ErrorButton, &TranslationConfig::errorMessage, "errorMessage", "button"},
    {TextId::PhotoPermissionTitle, &TranslationConfig::permissions, "permissions", "photoTitle"},
    {TextId::PhotoPermissionBody, &TranslationConfig::permissions, "permissions", "photoBody"},
    {TextId::ToastDisableRewards, &TranslationConfig::toast, "toast", "disableRewards"},
};

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char can have for bytes above
    // 127, hence the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Finds the supported language for a locale such as "de_DE": lowered to "de_de", its first two
// letters "de" select the candidates. A two-letter candidate matches whatever the region; a longer
// one matches only if it equals the whole lowered identifier, so it must be listed in lower case
// and with the same separator. The first match in list order wins.
std::optional<std::string> matchLanguage(std::string_view localeIdentifier) {
    const std::string lowered = lowerCase(localeIdentifier);
    // The view points into `lowered`, which therefore has to be a named variable. A locale shorter
    // than two characters gives a shorter code and no error.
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
    // Done before the index is built: these addresses create the entry if the table has none, and
    // replace the table's address for the same language. With no addresses given, the table itself
    // must have the entry.
    for (const auto& [language, url] : dataPolicyUrls) table_.userConsent["lunnickurl"][language] = url;

    if (auto match = matchLanguage(deviceLocale_)) {
        language_ = *match;
        logger_.debug("System", "Language: " + language_);
    } else {
        // An unsupported locale falls back to English without a log line.
        language_ = "en";
    }

    // Every row is checked at construction, so a gap in the table shows at start and not when a
    // text is first needed, for example as "string table lacks toast.home". Only the entry is
    // checked here; a language missing inside it comes out in getString().
    for (const IndexRow& row : INDEX) {
        const TranslationCategory& category = table_.*row.category;
        auto entry = category.find(row.entry);
        if (entry == category.end()) {
            throw engine::ProgrammingError(std::string("string table lacks ") + row.categoryName + "." + row.entry);
        }
        index_.emplace(row.id, Entry{row.categoryName, &entry->second});
    }
}

// An unknown number is a programming error and throws, while a missing translation only warns and
// still returns something, at worst an empty string.
std::string Translation::getString(TextId id, std::optional<std::string_view> language) const {
    auto it = index_.find(id);
    if (it == index_.end()) {
        throw engine::ProgrammingError("no text number " + std::to_string(number(id)) + " in the string table");
    }
    const LanguageTexts& texts = *it->second.texts;
    // A language passed in counts for this call only. It is not put through matchLanguage(), so it
    // must be spelled exactly like the table's key; "de_DE" would not find "de".
    const std::string_view wanted = language ? *language : std::string_view(language_);
    if (auto text = texts.find(wanted); text != texts.end()) return text->second;
    logger_.warning("Localization", "Warning: Translation not found at index: " + std::to_string(number(id)));
    auto english = texts.find("en");
    return english != texts.end() ? english->second : std::string();
}

std::string Translation::getStringFromPackage(std::string_view packId, std::optional<std::string_view> language) const {
    auto row = table_.packs.find(packId);
    if (row == table_.packs.end()) {
        logger_.warning("Localization", "Package name not found!");
        return "???";
    }
    const std::string_view wanted = language ? *language : std::string_view(language_);
    if (auto text = row->second.find(wanted); text != row->second.end()) return text->second;
    logger_.warning("Localization", "Warning: Translation not found for pack: " + std::string(packId));
    auto english = row->second.find("en");
    return english != row->second.end() ? english->second : std::string(packId);
}

// Built from the index, so pack names, which have no number of their own, are not in it.
std::vector<int> Translation::numbers() const {
    std::vector<int> out;
    for (const auto& [id, entry] : index_) out.push_back(number(id));
    return out;
}

const std::vector<std::string>& Translation::supportedAudioLocales() const {
    // A reference is returned, so the empty list must outlive the call; being static, it does.
    // Callers cannot tell unset audio languages from an empty list here.
    static const std::vector<std::string> none;
    return audioLocales_ ? *audioLocales_ : none;
}

// Unset audio languages throw, but a set and empty list gives "en". The language must be in the
// list exactly as written: with "de" chosen and only "en" and "fr" listed, the result is "en".
// That fallback is returned without a check that the list contains it.
std::string Translation::getDefaultAudioLocale() const {
    if (!audioLocales_) throw engine::ProgrammingError("getDefaultAudioLocale needs configured audio languages");
    const auto& list = *audioLocales_;
    return std::find(list.begin(), list.end(), language_) != list.end() ? language_ : "en";
}

}  // namespace app
