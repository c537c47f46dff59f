#pragma once
// Brings the promo document into memory at start-up, from the copy fetched earlier
// (cache folder) or the copy shipped with the app (resource folder), checks its core
// values, takes the menu's rotation step, and then, by the day of the month, either
// fetches a fresh document in the background or goes straight to the images. It also
// creates the promo analytics client. Nothing here waits for the network.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/analytics_client.h"
#include "app/promo/image_cache.h"
#include "app/promo/promo_config.h"
#include "app/promo/promo_data.h"
#include "app/promo/promo_info.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"

namespace app {

/// What the loader uses from the platform and the deployment; all references borrowed.
struct PromoLoaderPlatform {
    AnalyticsPlatform analytics;  ///< for the promo analytics client
    std::string promoTrackingID;  ///< the promo property's production tracking ID
    /// Today's day of the month (1 to 31), local time; empty: from the platform clock.
    std::function<int()> dayOfMonth{};
    /// Shows the local-mode warning on screen; may be empty.
    std::function<void(const std::string& text)> showWarning{};
};

/// Why `document` is no promo document, or nothing when it has the shape of one: an
/// object holding `globalconfig` and `appconfig` objects, whose other sections, when
/// present, have their types (`apps` an array; `mainmenu`, `moregames`,
/// `gridinterstitial`, `thankyou` and `adConfig` objects, or empty lists).
std::optional<std::string> promoDocumentProblem(const nlohmann::json& document);

class PromoLoader {
public:
    static constexpr const char* kCachedFile = "promoConfig.json";
    static constexpr const char* kBundleFile = "Promo/Bundle/promoConfig.json";

    PromoLoader(GlobalState& state, PromoInfo& info, PromoData& data, PromoConfig config,
                PromoLoaderPlatform platform);
    ~PromoLoader();
    PromoLoader(const PromoLoader&) = delete;
    PromoLoader& operator=(const PromoLoader&) = delete;

    /// The start sequence; once per process.
    void init();
    /// The freshness decision: fetch the document, or check the images of the one in memory.
    void setupPromo();
    /// Starts the download of the document; it replaces the cached copy only when it
    /// arrives whole, within the size cap, and has the shape of a promo document.
    void fetchConfigFile();
    /// Reads, decodes and installs a document; false (document unchanged) when it
    /// cannot be read, does not decode or has not the shape of a promo document.
    bool load(std::string_view fileName, engine::Folder folder);
    bool checkCachedfile() { return load(kCachedFile, engine::Folder::Cache); }

    ImageCache& imageCache() { return *images_; }
    /// The promo analytics client; null when the deployment gives no tracking IDs.
    AnalyticsClient* analytics() { return analytics_.get(); }
    bool fetchInFlight() const { return fetching_; }

private:
    /// Copies the core values into the globals; false when one is missing.
    bool readCoreValues();
    int today() const;
    void fetched(const engine::net::Event& result);

    GlobalState& state_;
    PromoInfo& info_;
    PromoData& data_;
    PromoConfig config_;
    PromoLoaderPlatform platform_;
    std::unique_ptr<AnalyticsClient> analytics_;
    std::unique_ptr<ImageCache> images_;
    double startMs_ = 0;
    bool fetching_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  ///< the fetch's listener holds it weakly
};

}  // namespace app

// Why the order is fixed: the ad manager reads its configuration out of the document
// right after the loader, so a usable document must be in memory when init() returns;
// the fetch only replaces it later, and the rotation and core values of this start
// stay as they were until the next start.
//
//     PromoLoader loader(state, promoInfo, promoData, PromoConfig::fromSettings(settings),
//                        {.analytics = {...}, .promoTrackingID = settings.promoGoogleAnalyticsID});
//     loader.init();
