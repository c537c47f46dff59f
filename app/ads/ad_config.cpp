/*
 * Checks an ad configuration that comes from outside and reads single entries out of it. The
 * copying step replaces malformed parts with harmless values, so the manager can later read them
 * as the expected types. The entry readers repeat their own type checks and therefore also accept
 * raw or missing entries. Ad type names double as configuration keys, which ties the name lookup
 * to the copied document.
 */
#include "app/ads/ad_config.h"

#include <cmath>

namespace app {
namespace {

constexpr const char* kTag = "Ads";

// Absent fields are fine; only those present are checked. {"network": ["admob", "house"]} passes,
// {"network": 5} and {"enabled": "yes"} do not.
bool wellShapedEntry(const nlohmann::json& entry) {
    if (!entry.is_object()) return false;
    if (auto it = entry.find("enabled"); it != entry.end() && !it->is_boolean()) return false;
    if (auto it = entry.find("network"); it != entry.end()) {
        if (it->is_array()) {
            for (const auto& name : *it) {
                if (!name.is_string()) return false;
            }
        } else if (!it->is_string()) {
            return false;
        }
    }
    if (auto it = entry.find("expandAfter"); it != entry.end()) {
        // expandAfter is later compared with elapsed seconds, so negative and non-finite numbers
        // are refused along with texts.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0) return false;
    }
    if (auto it = entry.find("appId"); it != entry.end() && !it->is_number() && !it->is_string()) return false;
    return true;
}

}  // namespace

// These texts are also the keys the manager looks entries up by, so changing one means changing
// the stored configuration key.
const char* name(AdType type) {
    switch (type) {
        case AdType::Interstitial: return "interstitial";
        case AdType::RewardedVideo: return "rewardedVideo";
        case AdType::PanelView: return "panelView";
    }
    return "";
}

// Only exact names match: "rewarded" gives nothing, which is why the copy stores that entry as
// "rewardedVideo". Scene keys give nothing either.
std::optional<AdType> parseAdType(std::string_view text) {
    for (AdType type : kAdTypes) {
        if (text == name(type)) return type;
    }
    return std::nullopt;
}

bool networkSupports(AdType adType, const std::string& network) {
    if (adType == AdType::PanelView) return network == "kidoz";
    return network == "house" || network == "admob" || network == "kidoz" || network == "applovin";
}

nlohmann::json adConfigCopy(const nlohmann::json& source, const Logger& logger) {
    nlohmann::json copy = nlohmann::json::object();
    if (!source.is_object()) return copy;
    for (const auto& [key, value] : source.items()) {
        const std::string stored = key == "rewarded" ? "rewardedVideo" : key;
        if (key == "interstitial" || key == "rewarded" || key == "panelView" || key == "levelScene" ||
            key == "menuScene") {
            if (!wellShapedEntry(value)) {
                logger.warning(kTag, "adConfig: " + key + " is not a well-formed entry, counted as disabled");
                copy[stored] = {{"enabled", false}};
                // Skips the plain copy at the end of the loop, which would put the malformed value
                // back.
                continue;
            }
        } else if (key == "enabled" && !value.is_boolean()) {
            logger.warning(kTag, "adConfig: enabled is not a boolean, ads switched off");
            copy[stored] = false;
            continue;
        } else if (key == "noAdLocales") {
            nlohmann::json texts = nlohmann::json::array();
            if (value.is_array()) {
                for (const auto& item : value) {
                    if (item.is_string()) texts.push_back(item);
                }
            }
            // The type is tested apart from the size because a null has size 0, the same as the
            // empty result. ["de", 5] keeps "de" and warns.
            if (!value.is_array() || texts.size() != value.size()) {
                logger.warning(kTag, "adConfig: noAdLocales holds values that are not texts; they are left out");
            }
            copy[stored] = std::move(texts);
            continue;
        }
        // Other keys, such as "dff", pass through without a check.
        copy[stored] = value;
    }
    return copy;
}

bool entryEnabled(const nlohmann::json& entry) {
    if (!entry.is_object()) return false;
    auto it = entry.find("enabled");
    // A missing flag counts as disabled. The type test comes first because get<bool> throws on
    // other types.
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// Order and duplicates are kept: "admob" becomes a list of one, and values that are not texts are
// skipped. A missing network gives an empty list.
std::vector<std::string> entryNetworks(const nlohmann::json& entry) {
    std::vector<std::string> names;
    if (!entry.is_object()) return names;
    auto it = entry.find("network");
    if (it == entry.end()) return names;
    if (it->is_string()) names.push_back(it->get<std::string>());
    else if (it->is_array()) {
        for (const auto& n : *it) {
            if (n.is_string()) names.push_back(n.get<std::string>());
        }
    }
    return names;
}

}  // namespace app
