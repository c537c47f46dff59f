/*
 * Applies the promo rules to one app record and holds the small file, image and background helpers
 * next to them. A record is filtered by market and by installed app, then turned into a link, and
 * the link's scheme is checked before the platform is asked to open it. Field values go through
 * two typed readers, so a missing or mistyped one counts as absent instead of throwing. The
 * functions share no mutable state; link prefixes are looked up in PromoInfo at each call, with
 * the constants below as fallbacks.
 */
#include "app/promo/promo_utils.h"

#include <cmath>
#include <fstream>

#include "app/analytics/analytics_client.h"
#include "app/promo/promo_info.h"
#include "engine/display/image.h"
#include "engine/display/image_file.h"
#include "engine/display/shapes.h"
#include "engine/core/errors.h"

namespace app {
namespace {

const char* kDefaultGooglePrefix = "market://details?id=";
const char* kDefaultApplePrefix = "https://apps.apple.com/app/id";
const char* kDefaultAppleSuffix = "?mt=8&ct=xp&at=1000lqx";
const char* kDefaultAmazonPrefix = "http://www.amazon.com/gp/mas/dl/android?p=";

// find() gives end() on JSON that is not an object, so such a record simply has no text. An empty
// string does come back as present, which is why callers test for emptiness themselves.
std::optional<std::string> text(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Availability and store ids: a number; anything else counts as not given.
std::optional<double> number(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    // NaN fails both comparisons of a range check such as the one on appleid, and would then reach
    // an integer cast.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string pathText(PromoInfo& info, const std::string& path, const char* fallback) {
    // A value of another type under the path, say a number, is replaced by the fallback too, so a
    // link is built from text in either case.
    nlohmann::json value = info.getValue(path, fallback);
    return value.is_string() ? value.get<std::string>() : std::string(fallback);
}

std::string wholeNumberText(double value) {
    // Formatting the double directly would give "123456789.000000"; the cast yields "123456789".
    // The caller must bound the value first, since a cast outside the range of long long is
    // undefined.
    return std::to_string(static_cast<long long>(value));
}

}  // namespace

bool fileExists(const engine::Files& files, std::string_view fileName, engine::Folder folder) {
    if (fileName.empty()) throw engine::ProgrammingError("fileName is missing");
    std::optional<std::filesystem::path> path = files.path(folder, fileName);
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary);
    // On some platforms a directory opens as a stream without error, so it is ruled out
    // separately.
    return in.good() && !std::filesystem::is_directory(*path);
}

bool isImageFile(const std::filesystem::path& file) { return engine::decodesAsImage(file); }

bool androidImageFileExists(const engine::Files& files, std::string_view resourcePath) {
    if (resourcePath.empty()) throw engine::ProgrammingError("fileName is missing");
    std::optional<std::filesystem::path> path = files.path(engine::Folder::Resource, resourcePath);
    return path && isImageFile(*path);
}

bool isBareImageName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // An embedded NUL would end the name early once it is passed on as a C string, so what was
    // checked would differ from what is opened.
    if (name.find('/') != name.npos || name.find('\\') != name.npos || name.find('\0') != name.npos) return false;
    // Two dots are refused anywhere, so "a..b.png" fails as well as "..", while "bg.png" passes.
    return name.find("..") == name.npos;
}

void loadBackground(engine::Group& group, const std::string& fileName, std::optional<engine::Folder> folder,
                    engine::TextureCache& textures, const engine::Files& files, const std::string& imageDir,
                    AnalyticsClient* analytics, float width, float height) {
    std::shared_ptr<engine::Texture> texture;
    if (folder && isBareImageName(fileName)) {
        // The two parts are joined without a separator, so imageDir has to end with its own slash.
        const std::string name = *folder == engine::Folder::Resource ? imageDir + fileName : fileName;
        if (std::optional<std::filesystem::path> path = files.path(*folder, name); path && isImageFile(*path)) {
            texture = textures.load(*path);
        }
    }
    engine::DisplayObject* background = nullptr;
    // A refused name, an undecodable file and a null result from the texture cache all end in the
    // solid colour, so the group gets a background in each case.
    if (texture) {
        background = &group.add<engine::Image>(texture, width, height);
    } else {
        if (analytics) {
            analytics->error("Could not find background image " + fileName + ", defaulting to solid color",
                                        false);
        }
        auto& solid = group.add<engine::RectShape>(width, height);
        solid.setFillColor(kBackgroundFallback);
        background = &solid;
    }
    background->setAnchor(0.5f, 0.5f);
    background->setPosition({width / 2, height / 2});
}

bool passesMarketFilter(const nlohmann::json& record, engine::Market market, std::string_view ownPackage) {
    if (!record.is_object()) return false;
    std::optional<std::string> package = text(record, "package");
    const bool own = package && *package == ownPackage;
    const bool store = market == engine::Market::Google || market == engine::Market::Amazon || market == engine::Market::Apple;
    // The presence of "google" marks a record that states its availability. Without it the record
    // is shown, except the running app's own record in one of the three stores.
    if (!record.contains("google")) return !(own && store);
    if (!store) return true;
    if (own) return false;
    // A missing or mistyped availability counts as 0: the app cannot be linked there.
    auto available = [&](const char* key) { return number(record, key).value_or(0) != 0; };
    if (market == engine::Market::Google) return available("google");
    if (market == engine::Market::Amazon) return available("amazon");
    // Apple links are built from the numeric id, so availability alone is not enough: {"apple": 1,
    // "appleid": 0} is filtered out.
    return available("apple") && available("appleid");
}

bool isInstalled(const nlohmann::json& record, engine::Market market, bool simulator,
                 const engine::InstalledApps& installed, const Logger& logger) {
    if (simulator || (market != engine::Market::Google && market != engine::Market::Amazon)) return false;
    std::optional<std::string> package = text(record, "package");
    // A record without a package cannot be looked up and counts as not installed, so it stays
    // eligible.
    if (!package || !installed.hasLauncherIcon(*package)) return false;
    logger.dump("Promo", "App with package name  " + *package + " installed, not showing");
    return true;
}

std::optional<std::string> storeLink(const nlohmann::json& record, Placement placement, PromoInfo& info,
                                     engine::Market market, std::string_view ownPackage) {
    if (!record.is_object()) return std::nullopt;
    std::optional<std::string> override = text(record, "override");
    if (placement == Placement::InlineTile) {
        // For a tile on Apple without availability or id, the override is returned as it stands:
        // absent gives no link, and an empty one gives an empty string, which openPromoLink turns
        // down. Other placements go on to build a store link.
        const bool appleMissing = market == engine::Market::Apple && (number(record, "apple").value_or(0) == 0 ||
                                                        number(record, "appleid").value_or(0) == 0);
        if ((override && !override->empty()) || appleMissing) return override;
    } else if (override && !override->empty()) {
        return override;
    }

    std::optional<std::string> package = text(record, "package");
    const std::string own(ownPackage);
    if (market == engine::Market::Apple) {
        std::optional<double> appleid = number(record, "appleid");
        // Whole numbers up to 1e15 lie below 2^53, so a double holds them exactly and the digits
        // in the link match the document's.
        if (!appleid || *appleid < 0 || *appleid > 1e15) return std::nullopt;
        return pathText(info, "moregames.appleprefix", kDefaultApplePrefix) + wholeNumberText(*appleid) +
               pathText(info, "moregames.applesuffix", kDefaultAppleSuffix);
    }
    if (!package) return std::nullopt;
    if (market == engine::Market::Amazon) return pathText(info, "moregames.amazonprefix", kDefaultAmazonPrefix) + *package;
    const std::string google = pathText(info, "moregames.googleprefix", kDefaultGooglePrefix) + *package;
    // Outside the three stores the plain Google link is used, except for the inline tile, which
    // gets none.
    const bool googleMarket = market == engine::Market::Google;
    switch (placement) {
        case Placement::MoreGames:
            if (!googleMarket) return google;
            // %3D and %26 are an encoded "=" and "&", which keep the campaign fields together as
            // one referrer value. The campaign is the package of the app showing the promo, not of
            // the one promoted.
            return google + "&referrer=utm_source%3DLunnick%26utm_medium%3DMoreGames%26utm_campaign%3D" + own;
        case Placement::MoreGamesInterstitial:
            if (!googleMarket) return google;
            return google +
                   "&referrer=utm_source%3DLunnickInterstitial%26utm_medium%3DMoreGamesInterstitial%26utm_campaign%3D" +
                   own;
        case Placement::InlineTile:
            if (!googleMarket) return std::nullopt;
            return google + "&referrer=utm_source%3DLunnickInline%26utm_campaign%3D" + own;
        case Placement::MenuButton:
            return google;
    }
    return std::nullopt;
}

bool isPromoLinkScheme(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == url.npos || colon == 0) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        // Schemes are case-insensitive, so "HTTPS:" must match too; converting ASCII by hand keeps
        // the result independent of the locale.
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme == "http" || scheme == "https" || scheme == "market" || scheme == "itms-apps" || scheme == "amzn";
}

bool openPromoLink(std::string_view url, engine::NativeServices& native, const Logger& logger) {
    if (url.empty()) return false;
    // A link without a colon ends up here as well; find() then returns npos and min() limits the
    // logged part to 32 characters.
    if (!isPromoLinkScheme(url)) {
        // Only the scheme: the rest of the link is outside input and may be long.
        std::string_view scheme = url.substr(0, std::min<std::size_t>(url.find(':'), 32));
        logger.warning("Promo", "Ignoring a promo link whose scheme is not a store or web link: " + std::string(scheme));
        return false;
    }
    return native.openUrl(url);
}

}  // namespace app
