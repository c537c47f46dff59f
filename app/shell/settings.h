#pragma once
// Deployment settings: the values that differ between builds and must not live in
// code (store identifiers, server addresses, ad network keys). Read once from
// settings.json; a missing or broken file, or a missing key, keeps the built-in
// harmless value with a warning. Secrets are never written to the log.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace app {

struct Settings {
    std::string appName = "Colouring Book";  ///< the display name (window title)
    std::string appVersion = "1.0.0";
    std::string packageName = "com.example.dinocolouring";
    std::string appleID = "1000000000";
    std::string errorReportUrl = "http://errors.example.com/xp/errorhandler.php";
    std::vector<std::string> debugDeviceIds;  ///< eleven identifiers of the maker's test devices
    std::string socialPageUrl = "https://www.example.com/dino-colouring";
    /// Language code → address of the maker's data-policy page in that language.
    std::map<std::string, std::string> dataPolicyUrls;
    std::string sdkFolderName = "ColouringSDK";
    std::string googleAnalyticsID;
    std::string googleAnalyticsTestID;
    std::string admobAppID;
    std::string admobInterstitialID;
    std::string kidozPublisherID;
    std::string kidozSecurityToken;  ///< secret
    std::string applovinSdkKey;      ///< secret
    std::string amazonStoreHost = "www.amazon.com";
    // Sample server addresses point at port 9 of this machine, where nothing listens:
    // a run without deployment settings never reaches out to the internet.
    std::string promoUrlBase = "http://127.0.0.1:9/xp/";
    std::string promoLocalUrlBase = "http://127.0.0.1:8080/xp/";
    std::string dlcUrlBase = "http://promo.example.com/dlc/";
    std::string promoGoogleAnalyticsID;  ///< the promo property's own production tracking ID
    /// Bytes at which a promo document or one promo image stops downloading: a server
    /// that never stops sending must not fill the device. Optional keys.
    std::uint64_t promoConfigMaxBytes = 8u << 20;
    std::uint64_t promoImageMaxBytes = 2u << 20;
    /// Measurement Protocol collection endpoint (plain HTTP, path "/collect").
    std::string analyticsEndpoint = "http://127.0.0.1:9/collect";
    /// The build for the stores' children's categories: no third-party ad network,
    /// no consent prompt, no ad controls, and analytics only to the maker's own collector.
    bool kidsSafe = kKidsSafeDefault;
    /// Collection endpoints the maker runs itself, compared with `analyticsEndpoint`
    /// as whole URLs; only these receive hits in the kids-safe build.
    std::vector<std::string> ownAnalyticsEndpoints;

#ifdef COLOURING_BOOK_KIDS_SAFE
    static constexpr bool kKidsSafeDefault = true;
#else
    static constexpr bool kKidsSafeDefault = false;
#endif
};

/// True when analytics hits may leave the device: always outside the kids-safe build,
/// inside it only when `analyticsEndpoint` is one of `ownAnalyticsEndpoints`.
bool analyticsHitsMayLeave(const Settings& settings);

/// Reads `file`; `warn` gets one line per problem (key names only, never values).
/// A `kidsSafe` that is present but not a boolean counts as on: a slip in a children's
/// build must not switch tracking and third-party ads on.
Settings readSettings(const std::filesystem::path& file, const std::function<void(const std::string&)>& warn);

}  // namespace app
