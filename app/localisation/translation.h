#pragma once
// The translation service: chooses the language once, from the device's locale
// identifier, and answers lookups of the string table by number. A missing text
// is never an error: it costs a warning and the English text.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/localisation/text_id.h"
#include "app/localisation/translation_config.h"

namespace app {

class Logger;

/// The languages the app chooses from, in matching order; "en" is the fallback.
inline constexpr std::array<std::string_view, 18> SUPPORTED_LANGUAGES = {
    "en", "ja", "es", "ko", "de", "ru", "zh_tw", "fr", "pt", "ar", "it", "nl", "tr", "da", "cs", "zh_cn", "pl", "sv"};

/// The supported language that `localeIdentifier` ("de_AT", "zh_TW") selects, or
/// nothing. Never fails: any text, empty or odd, is a valid question.
std::optional<std::string> matchLanguage(std::string_view localeIdentifier);

class Translation {
public:
    /// Chooses the language for `deviceLocale`. `audioLocales`: the configured audio
    /// languages, unset when no screen offers a choice. `dataPolicyUrls` (language →
    /// address) replace the table's data-policy addresses; the table's stay for
    /// languages it does not name. `logger` must outlive the service.
    Translation(std::string_view deviceLocale, const Logger& logger,
                std::optional<std::vector<std::string>> audioLocales = std::nullopt,
                const std::map<std::string, std::string>& dataPolicyUrls = {},
                const TranslationConfig& table = TranslationConfig::the());
    Translation(const Translation&) = delete;  // the index points into the own table
    Translation& operator=(const Translation&) = delete;

    /// Text `id` of the index table in `language` (default: the chosen one), English
    /// with a warning when that language has none. An id the table lacks is a
    /// ProgrammingError.
    std::string getString(TextId id, std::optional<std::string_view> language = std::nullopt) const;
    /// Title of pack `packId`; "???" with a warning for an unknown pack.
    std::string getStringFromPackage(std::string_view packId,
                                     std::optional<std::string_view> language = std::nullopt) const;

    /// The numbers of the texts getString answers, ascending.
    std::vector<int> numbers() const;
    /// The chosen language code ("de", "zh_tw").
    const std::string& currentLocaleShort() const { return language_; }
    /// The device's locale identifier, lower-cased.
    const std::string& deviceLocale() const { return deviceLocale_; }
    /// The configured audio languages; empty when none are configured.
    const std::vector<std::string>& supportedAudioLocales() const;
    /// The chosen language when it is an audio language, else "en". Calling it with
    /// no audio languages configured is a ProgrammingError.
    std::string getDefaultAudioLocale() const;

private:
    struct Entry {
        const char* category;
        const LanguageTexts* texts;
    };

    const Logger& logger_;
    TranslationConfig table_;
    std::string deviceLocale_;
    std::string language_;
    std::map<TextId, Entry> index_;
    std::optional<std::vector<std::string>> audioLocales_;
};

}  // namespace app

// Why it is shaped this way
// -------------------------
// The language is fixed for the run, so it is chosen in the constructor and the
// object has no setter; a change of the device's language takes effect at the next
// launch. The service keeps its own copy of the table because the data-policy
// addresses are deployment values laid over the compiled-in texts. Lookups are not
// cached: each miss logs its warning again, which is how gaps in a language show.
//
//     Translation translation(engine.device().locale, logger);
//     kit.createWindow("WIN_PARENT_LOCK", {.caption = translation.getString(TextId::GateTitle)});
//     std::string dinos = translation.getStringFromPackage("dinosaurs");
