#include "app/shell/settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace app {

Settings readSettings(const std::filesystem::path& file, const std::function<void(const std::string&)>& warn) {
    Settings settings;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        warn("no settings file " + file.string() + "; using the built-in sample values");
        return settings;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The parser's own message quotes the text around a fault, which could be a key.
    nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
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
    text("appVersion", settings.appVersion);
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
    if (!missing.empty()) {
        std::string names;
        for (auto& m : missing) names += (names.empty() ? "" : ", ") + m;
        warn("settings file " + file.string() + " lacks or mistypes " + names + "; using the built-in values");
    }
    return settings;
}

}  // namespace app
