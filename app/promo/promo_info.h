#pragma once
// The promo document in memory and every lookup in it: values by dotted path (with a
// memo that lives as long as the process), app records by id, the icon experiments,
// the rotation of the promoted app and the request URL of the document.
//
// The document comes from outside, so every lookup checks the shape it walks: a
// section of the wrong type counts as missing, is logged under "Promo", and the
// caller gets nothing and leaves the promotion out.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "app/promo/promo_config.h"
#include "app/promo/promo_data.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"

namespace app {

/// What the request URL says about the device.
struct PromoDevice {
    std::string language = "en";  ///< lower case; "en" in the desktop simulator
    std::string locale = "en_us";  ///< lower case
};

class PromoInfo {
public:
    /// Everything is borrowed and must outlive this object; `random` is the app's
    /// generator, seeded from the clock at start-up.
    PromoInfo(GlobalState& state, const Logger& logger, PromoData& data, std::mt19937& random, PromoDevice device);

    /// Copies `config` into the global state; only the first call has an effect.
    void init(const PromoConfig& config);
    /// The promo settings in force: init()'s, as the loader has replaced them from the document.
    const PromoConfig& settings() const { return settings_; }
    PromoConfig& settings() { return settings_; }
    /// Replaces the document in memory; the memo keeps its answers.
    void setConfig(nlohmann::json document);
    const nlohmann::json& getInfo() const { return document_; }

    /// `urlBase` + the icons folder + "/" (the experiment folder when `isExperiment`).
    std::string getIconsURL(bool isExperiment) const;
    /// The document's request URL; logged at debug level.
    std::string getConfigURL() const;

    /// The first record of `apps` whose `id` equals `id` in value and type.
    std::optional<nlohmann::json> getAppInfo(const nlohmann::json& id) const;
    /// The app's `experiment` object; assigns this user a variant in `abExperiments`
    /// when the app has none for the experiment's current name.
    std::optional<nlohmann::json> getExperimentData(const nlohmann::json& id);
    std::optional<nlohmann::json> getGlobalConfig(std::string_view key) const;
    /// True when the value is the number 1; absent when `appconfig` is missing.
    std::optional<bool> getAppConfig(std::string_view key) const;

    /// Moves the rotation one step and saves it; false when the list is missing or empty.
    bool selectNextPromoGame(bool useInterstitialConfig);
    /// The id at `promoLastGame` in the rotation list, when there is one.
    std::optional<nlohmann::json> getCurrentPromoGameId(bool useInterstitialConfig);

    /// The value at a dotted path ("moregames.apps"), or `fallback`. Found values are
    /// remembered for the rest of the process, even across setConfig.
    nlohmann::json getValue(const std::string& path, const nlohmann::json& fallback = nullptr);

private:
    const nlohmann::json* rotationList(bool useInterstitialConfig);

    GlobalState& state_;
    const Logger& logger_;
    PromoData& data_;
    std::mt19937& random_;
    PromoDevice device_;
    bool initialised_ = false;
    PromoConfig settings_;
    nlohmann::json document_ = nlohmann::json::object();
    std::map<std::string, nlohmann::json, std::less<>> memo_;
    nlohmann::json rotationValue_;
};

/// An id as log lines show it: numbers bare, texts quoted.
std::string idText(const nlohmann::json& id);

}  // namespace app

// Why the memo never empties: placements built before a newer document arrives and
// those built after must agree on the lists they share within one run; the new
// document's lists take over from the next start on, as the rotation does.
//
//     PromoInfo info(state, logger, promoData, app.random(), {.language = "en", .locale = "en_us"});
//     info.init(PromoConfig::fromSettings(settings));
//     info.setConfig(document);
//     if (info.selectNextPromoGame(false))
//         if (auto id = info.getCurrentPromoGameId(false))
//             if (auto record = info.getAppInfo(*id)) show(*record);
