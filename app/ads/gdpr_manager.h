#pragma once
// The user's consent to advertising: a level, when it was decided and the wording on
// screen at that moment, kept in gdpr.json (documents folder) apart from the user
// data. The manager owns it; the ad networks and the state dump read consent().
//
// Levels: -1 no decision yet, 0 consent not required (honoured when stored, never
// recorded by the app), 1 agreed in the consent popup, 2 outside the consent region.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/localisation/text_id.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"

namespace engine {
class Files;
class Clock;
}  // namespace engine

namespace app {

/// True when the region part of `locale` ("en_GB" → "GB") is one of the 30 regions
/// where consent must be asked (the EU, Liechtenstein, Norway, and GB).
bool isConsentRegion(std::string_view locale);

/// "%c" of `epochSeconds` in local time, in Swedish when this system has that locale.
std::string consentDateText(std::int64_t epochSeconds);

/// The consent record, as gdpr.json holds it.
struct ConsentState {
    int consentLevel = -1;  ///< -1 undecided, 0 not required, 1 agreed, 2 outside the region
    std::optional<std::string> consentDate;  ///< local "%c" text; a record for people only
    std::string consentText;                 ///< string 51 when the level was set
    std::string consentBtn0;                 ///< string 52 then
    std::string consentBtn1;                 ///< string 53 then
};

class GDPRManager {
public:
    /// Everything is borrowed and must outlive the manager; `text` gives string N
    /// of the string table in the language in force when it is called.
    GDPRManager(const GlobalState& state, const engine::Files& files, const engine::Clock& clock, const Logger& logger,
                std::string deviceLocale, std::function<std::string(TextId)> text);

    /// Defaults, then load().
    void init();
    /// Reads gdpr.json; a missing file is created with the current state, an unreadable
    /// one is left alone (the defaults stay in memory).
    void load();
    /// Writes the five fields whole; a failed write keeps the state in memory only.
    void save();
    bool is_eu() const;
    int get_consent() const;
    bool have_consent() const;
    /// Records `level` with the date and the texts of strings 51 to 53, then saves.
    void set_consent(int level);
    /// The record in force: the defaults until init(), then the file's or the last decision.
    const ConsentState& consent() const { return consent_; }

private:
    const GlobalState& state_;  ///< `offlineMode`
    ConsentState consent_;
    const engine::Files& files_;
    const engine::Clock& clock_;
    const Logger& logger_;
    std::string deviceLocale_;
    std::function<std::string(TextId)> text_;
};

}  // namespace app

// Why the consent record lives in this object rather than in the global table: the
// manager is the one writer of it and of its file, and the ad adapters, the menu and
// the state dump only read it, through consent(). The file is read whole and replaced
// whole, so a half-written file can never be mistaken for a decision.
//
//     GDPRManager gdpr(state, files, clock, logger, device.locale, getString);
//     gdpr.init();
//     if (!gdpr.have_consent() && gdpr.is_eu()) showConsentPopup();
