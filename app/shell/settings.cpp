#include "app/shell/settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/json.h"
#include "engine/sys/files.h"

namespace app {

Settings readSettings(const std::filesystem::path& file, const std::function<void(const std::string&)>& warn) {
    Settings settings;
    std::error_code absent;
    if (!std::filesystem::exists(file, absent)) {
        warn("no settings file " + file.string() + "; using the built-in sample values");
        return settings;
    }
    auto content = engine::readWholeFile(file);
    if (!content) {
        warn("cannot read the settings file " + file.string() + "; using the built-in sample values");
        return settings;
    }
    // The error names a byte offset only: the text around a fault could be a secret.
    engine::JsonParse parsed = engine::parseJson(*content);
    if (!parsed) {
        warn("settings file " + file.string() + " is " + parsed.failure().describe() +
             "; using the built-in sample values");
        return settings;
    }
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_object()) {
        warn("settings file " + file.string() + " is not a JSON object; using the built-in sample values");
        return settings;
    }
    std::vector<std::string> missing;
    auto text = [&](const char* key, std::string& out) {
        auto it = doc.find(key);
        if (it != doc.end() && it->is_string()) {
            out = it->get<std::string>();
        } else {
            missing.push_back(key);
        }
    };
    // The two names are shown and reported; an empty one keeps the default.
    auto name = [&](const char* key, std::string& out) {
        auto it = doc.find(key);
        if (it != doc.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            out = it->get<std::string>();
        } else {
            missing.push_back(key);
        }
    };
    name("appName", settings.appName);
    name("appVersion", settings.appVersion);
    text("packageName", settings.packageName);
    text("appleID", settings.appleID);
    text("errorReportUrl", settings.errorReportUrl);
    text("socialPageUrl", settings.socialPageUrl);
    text("sdkFolderName", settings.sdkFolderName);
    text("googleAnalyticsID", settings.googleAnalyticsID);
    text("googleAnalyticsTestID", settings.googleAnalyticsTestID);
    text("admobAppID", settings.admobAppID);
    text("admobInterstitialID", settings.admobInterstitialID);
    text("kidozPublisherID", settings.kidozPublisherID);
    text("kidozSecurityToken", settings.kidozSecurityToken);
    text("applovinSdkKey", settings.applovinSdkKey);
    text("amazonStoreHost", settings.amazonStoreHost);
    text("promoUrlBase", settings.promoUrlBase);
    text("promoLocalUrlBase", settings.promoLocalUrlBase);
    text("dlcUrlBase", settings.dlcUrlBase);
    text("promoGoogleAnalyticsID", settings.promoGoogleAnalyticsID);
    text("analyticsEndpoint", settings.analyticsEndpoint);
    // Optional: absent keeps the built-in cap; only a value that is no byte count warns.
    auto byteCount = [&](const char* key, std::uint64_t& out) {
        auto it = doc.find(key);
        if (it == doc.end()) return;
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > 0) {
            out = it->get<std::uint64_t>();
        } else {
            warn("settings file " + file.string() + " has a " + key + " that is not a positive whole number of "
                 "bytes; using " + std::to_string(out));
        }
    };
    byteCount("promoConfigMaxBytes", settings.promoConfigMaxBytes);
    byteCount("promoImageMaxBytes", settings.promoImageMaxBytes);
    if (auto it = doc.find("debugDeviceIds"); it != doc.end() && it->is_array()) {
        for (auto& id : *it) {
            if (id.is_string()) settings.debugDeviceIds.push_back(id.get<std::string>());
        }
    } else {
        missing.push_back("debugDeviceIds");
    }
    if (auto it = doc.find("dataPolicyUrls"); it != doc.end() && it->is_object()) {
        for (auto& [language, url] : it->items()) {
            if (url.is_string()) settings.dataPolicyUrls[language] = url.get<std::string>();
        }
    } else {
        missing.push_back("dataPolicyUrls");
    }
    // Absent means the ordinary build (or the build option's choice). Anything else that
    // is not a boolean counts as on: a children's build with a typo must not start
    // tracking, while an ordinary build with one merely loses its ads, visibly.
    if (auto it = doc.find("kidsSafe"); it != doc.end()) {
        if (it->is_boolean()) {
            settings.kidsSafe = it->get<bool>();
        } else {
            settings.kidsSafe = true;
            warn("settings file " + file.string() + " has a kidsSafe that is not true or false; "
                 "taking it as true (no third-party ads, no analytics but the maker's own)");
        }
    }
    if (auto it = doc.find("ownAnalyticsEndpoints"); it != doc.end()) {
        bool clean = it->is_array();
        if (clean) {
            for (auto& url : *it) {
                if (url.is_string() && !url.get_ref<const std::string&>().empty()) {
                    settings.ownAnalyticsEndpoints.push_back(url.get<std::string>());
                } else {
                    clean = false;
                }
            }
        }
        // Only the well-formed entries count: an unreadable one names no collector.
        if (!clean) warn("settings file " + file.string() + " has an ownAnalyticsEndpoints that is not a list of "
                         "addresses; only its addresses count");
    }
    if (!missing.empty()) {
        std::string names;
        for (auto& m : missing) names += (names.empty() ? "" : ", ") + m;
        warn("settings file " + file.string() + " lacks or mistypes " + names + "; using the built-in values");
    }
    return settings;
}

// Under kidsSafe the endpoint must equal a listed one character for character, so a differing
// trailing slash is enough to block it. An empty list blocks everything.
bool analyticsHitsMayLeave(const Settings& settings) {
    if (!settings.kidsSafe) return true;
    const auto& own = settings.ownAnalyticsEndpoints;
    return std::find(own.begin(), own.end(), settings.analyticsEndpoint) != own.end();
}

}  // namespace app
