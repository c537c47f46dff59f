#include "app/shell/settings.h"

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
        warn("settings file " + file.string() + " is " + parsed.error->describe() +
             "; using the built-in sample values");
        return settings;
    }
    const nlohmann::json& doc = parsed.value;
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
    if (!missing.empty()) {
        std::string names;
        for (auto& m : missing) names += (names.empty() ? "" : ", ") + m;
        warn("settings file " + file.string() + " lacks or mistypes " + names + "; using the built-in values");
    }
    return settings;
}

}  // namespace app
