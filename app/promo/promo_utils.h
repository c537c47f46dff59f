#pragma once
// Small file and image checks shared by the promo modules, and the rules every promo
// placement (menu button, more-games screen, inline tile) applies to an app record:
// the market filter, the installed-app check and the store link, and the guard in
// front of every link that comes from the document.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/global_state.h"
#include "app/shell/logger.h"
#include "engine/display/object.h"
#include "engine/display/texture.h"
#include "engine/sys/files.h"
#include "engine/sys/installed_apps.h"
#include "engine/sys/native.h"

namespace app {

class AnalyticsClient;
class PromoInfo;

/// True when `fileName` can be opened for reading in `folder`. An empty name is misuse.
bool fileExists(const engine::Files& files, std::string_view fileName, engine::Folder folder = engine::Folder::Resource);
/// True when `resourcePath` in the resource folder decodes as an image. An empty name is misuse.
bool androidImageFileExists(const engine::Files& files, std::string_view resourcePath);
/// True when the file is a PNG or JPEG of at most 4096 x 4096 pixels that decodes; a
/// web page saved under an image's name does not, nor a header that states a huge size.
bool isImageFile(const std::filesystem::path& file);
/// True for a name the document may use for an image: a bare file name, no path
/// separator, no ".." and not empty.
bool isBareImageName(std::string_view name);

/// The colour behind a promo screen whose background image cannot be shown.
constexpr engine::Color kBackgroundFallback{136 / 255.0f, 190 / 255.0f, 228 / 255.0f, 1};

/// Puts a full-screen background into `group`: the image `fileName` from `folder`
/// (below `imageDir` in the resource folder), centred and stretched to `width` ×
/// `height` content units; without a folder or such an image, a rectangle of the
/// fallback colour, reported to the promo analytics client `analytics` when there is one.
void loadBackground(engine::Group& group, const std::string& fileName, std::optional<engine::Folder> folder,
                    engine::TextureCache& textures, const engine::Files& files, const std::string& imageDir,
                    AnalyticsClient* analytics, float width, float height);

/// Whether the record may be shown in `market` to the app `ownPackage`.
bool passesMarketFilter(const nlohmann::json& record, engine::Market market, std::string_view ownPackage);
/// True when the record's app is installed (asked in "google" and "amazon" only, never
/// in the simulator); installed apps are not promoted.
bool isInstalled(const nlohmann::json& record, engine::Market market, bool simulator,
                 const engine::InstalledApps& installed, const Logger& logger);

enum class Placement { MoreGames, MoreGamesInterstitial, InlineTile, MenuButton };

/// The link a placement opens for the record in `market`; absent when it has none
/// (the tile outside the three stores, a record without a usable package or store id).
std::optional<std::string> storeLink(const nlohmann::json& record, Placement placement, PromoInfo& info,
                                     engine::Market market, std::string_view ownPackage);

/// True for the schemes a store or web link uses: http, https, market, itms-apps, amzn.
bool isPromoLinkScheme(std::string_view url);
/// Opens a link that came from the promo document; any other scheme is logged and
/// ignored. False when it was not opened.
bool openPromoLink(std::string_view url, engine::NativeServices& native, const Logger& logger);

}  // namespace app

// Why the link guard sits here: the document is downloaded over plain HTTP, so its
// `override` and prefixes are outside input. Only schemes that lead to a store or a web
// page leave the app; a "file:", "intent:" or "javascript:" link never reaches the platform.
//
//     if (passesMarketFilter(record, state.Market, state.packageName) &&
//         !isInstalled(record, state.Market, device.isSimulator(), installed, logger))
//         if (auto link = storeLink(record, Placement::MoreGames, info, state.Market, state.packageName))
//             openPromoLink(*link, native, logger);
