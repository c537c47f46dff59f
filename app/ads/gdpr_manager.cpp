/*
 * Keeps the advertising consent in memory and mirrors it to gdpr.json. Initialising goes back to
 * the undecided defaults and then takes over each stored field that has the right type; recording
 * a decision fills all five fields and rewrites the file. Whether consent exists is answered from
 * the level in memory and the offline flag, while the region test looks at the device locale alone
 * and changes nothing.
 */
#include "app/ads/gdpr_manager.h"

#include <array>
#include <cctype>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/sys/files.h"

namespace app {
namespace {

constexpr const char* kTag = "GDPR";
constexpr const char* kFileName = "gdpr.json";

// Upper case, as regionOf returns it, since the comparison is exact. The size must equal the
// number of codes: a spare slot would be an empty string and match every locale without a region.
constexpr std::array<std::string_view, 30> kRegions = {
    "BE", "BG", "CZ", "DK", "DE", "EE", "IE", "GR", "ES", "FR", "HR", "IT", "CY", "LV", "LT",
    "LU", "HU", "MT", "NL", "AT", "PL", "PT", "RO", "SI", "SK", "FI", "SE", "GB", "LI", "NO"};

// Drops the first three characters, a two-letter language and its separator: "sv-se" becomes
// "SV-SE" and then "SE". Three characters or fewer, such as "en", give an empty region. The
// unsigned char cast is needed because toupper is undefined for negative values.
std::string regionOf(std::string_view locale) {
    std::string upper(locale);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.size() > 3 ? upper.substr(3) : std::string();
}

/// A Swedish time locale if the system has one. std::locale is used rather than
/// setlocale(LC_TIME) so that no other part of the process changes its formatting.
std::locale swedishTimeLocale() {
    // Systems spell the name differently; std::locale throws runtime_error for an unknown one and
    // the loop tries the next. If none exists, the process's global locale is used.
    for (const char* name : {"sv_SE.UTF-8", "sv_SE.utf8", "sv_SE", "sv"}) {
        try {
            return std::locale(std::locale::classic(), name, std::locale::time);
        } catch (const std::runtime_error&) {
        }
    }
    return std::locale();
}

}  // namespace

bool isConsentRegion(std::string_view locale) {
    const std::string region = regionOf(locale);
    for (std::string_view code : kRegions) {
        if (region == code) return true;
    }
    return false;
}

std::string consentDateText(std::int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    std::ostringstream out;
    out.imbue(swedishTimeLocale());
    out << std::put_time(&local, "%c");
    return out.str();
}

GDPRManager::GDPRManager(const GlobalState& state, const engine::Files& files, const engine::Clock& clock,
                         const Logger& logger, std::string deviceLocale, std::function<std::string(TextId)> text)
    : state_(state), files_(files), clock_(clock), logger_(logger), deviceLocale_(std::move(deviceLocale)),
      text_(std::move(text)) {}

void GDPRManager::init() {
    // Reset first, because load() changes only the fields it finds valid and would otherwise leave
    // older values standing.
    consent_ = ConsentState{};
    load();
}

void GDPRManager::load() {
    std::optional<std::string> content = files_.read(engine::Folder::Documents, kFileName);
    if (!content) {
        save();
        return;
    }
    engine::JsonParse parsed = engine::parseJson(*content);
    if (!parsed || !parsed.value().is_object()) {
        logger_.warning(kTag, std::string(kFileName) + " is " +
                                  (parsed ? std::string("not an object") : parsed.failure().describe()) +
                                  "; consent stays undecided until it is set again");
        return;
    }
    const nlohmann::json& doc = parsed.value();
    // A field of the wrong type keeps its default; the others are still taken.
    auto wrongType = [this](const char* key) { logger_.warning(kTag, std::string(kFileName) + ": " + key + " has the wrong type"); };
    if (auto it = doc.find("consentLevel"); it != doc.end()) {
        // The range is tested on 64 bits before narrowing to int, so 4294967297 is refused rather
        // than cut down to 1. The values 3, "1" and 1.0 are refused too, and the level stays as it
        // was.
        if (it->is_number_integer() && it->get<std::int64_t>() >= -1 && it->get<std::int64_t>() <= 2) {
            consent_.consentLevel = it->get<int>();
        } else {
            wrongType("consentLevel");
        }
    }
    if (auto it = doc.find("consentDate"); it != doc.end()) {
        if (it->is_string()) consent_.consentDate = it->get<std::string>();
        else wrongType("consentDate");
    }
    auto text = [&](const char* key, std::string& into) {
        auto it = doc.find(key);
        if (it == doc.end()) return;
        if (it->is_string()) into = it->get<std::string>();
        else wrongType(key);
    };
    text("consentText", consent_.consentText);
    text("consentBtn0", consent_.consentBtn0);
    text("consentBtn1", consent_.consentBtn1);
}

void GDPRManager::save() {
    nlohmann::json doc = {{"consentLevel", consent_.consentLevel},
                          {"consentText", consent_.consentText},
                          {"consentBtn0", consent_.consentBtn0},
                          {"consentBtn1", consent_.consentBtn1}};
    // An undecided record has no date; leaving the key out, rather than writing null, keeps load()
    // from warning about a wrong type.
    if (consent_.consentDate) doc["consentDate"] = *consent_.consentDate;
    // Files::replace logs its own failure; the state in memory stays as it is.
    files_.replace(engine::Folder::Documents, kFileName, doc.dump());
}

bool GDPRManager::is_eu() const {
    const std::string region = regionOf(deviceLocale_);
    const bool inside = isConsentRegion(deviceLocale_);
    logger_.debug(kTag, "is_eu: " + region + " " + (inside ? "true" : "false"));
    return inside;
}

int GDPRManager::get_consent() const {
    logger_.debug(kTag, "get_consent: " + std::to_string(consent_.consentLevel));
    return consent_.consentLevel;
}

// A level above 0 counts as consent, so 2 passes like 1. Offline passes even at -1, but nothing is
// stored, so the same undecided record gives false once offlineMode is cleared.
bool GDPRManager::have_consent() const {
    if (consent_.consentLevel > 0) {
        logger_.debug(kTag, "have_consent: true");
        return true;
    }
    if (consent_.consentLevel == 0 || state_.offlineMode) {
        logger_.debug(kTag, "have_consent: consent not necessary");
        return true;
    }
    return false;
}

void GDPRManager::set_consent(int level) {
    consent_.consentLevel = level;
    consent_.consentDate = consentDateText(clock_.epochWholeSeconds());
    // The wording is stored as text, so a later change of language does not alter the record of
    // what was on screen. Without a text source the three fields become empty.
    consent_.consentText = text_ ? text_(TextId::ConsentBody) : std::string();
    consent_.consentBtn0 = text_ ? text_(TextId::ConsentAgree) : std::string();
    consent_.consentBtn1 = text_ ? text_(TextId::ConsentLearnMore) : std::string();
    logger_.debug(kTag, "consentText: " + consent_.consentText);
    logger_.debug(kTag, "consentBtn0: " + consent_.consentBtn0);
    logger_.debug(kTag, "consentBtn1: " + consent_.consentBtn1);
    save();
    logger_.debug(kTag, "set_consent: " + *consent_.consentDate + " " + std::to_string(level));
}

}  // namespace app
