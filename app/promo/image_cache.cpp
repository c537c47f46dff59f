/*
 * Finds promo pictures by name, looking first in the cache folder, then among the bundled
 * resources, and downloads what neither holds. fetchImages() walks the promo configuration and
 * passes each name to check(), which records a hit at once or starts a request that ends in
 * downloaded(). Both record the folder in a registry that getImagePath() reads without touching
 * the disk. find() and lookup() probe the folders again and refresh that registry, but start no
 * download.
 */
#include "app/promo/image_cache.h"

#include "app/analytics/analytics_client.h"
#include "app/promo/promo_utils.h"

namespace app {

ImageCache::ImageCache(GlobalState& state, PromoInfo& info, engine::net::Http& http, const engine::Files& files,
                       const Logger& logger, AnalyticsClient* analytics, std::uint64_t maxBytes)
    : state_(state), info_(info), http_(http), files_(files), logger_(logger), analytics_(analytics),
      maxBytes_(maxBytes) {}

// Cached files lie flat under their bare name, while bundled ones need the configured directory in
// front: with an imageDir of "promo/", "a.png" becomes "promo/a.png" for any folder but Cache.
PromoImage ImageCache::image(const std::string& name, engine::Folder folder) const {
    return {.name = name, .folder = folder,
            .file = folder == engine::Folder::Cache ? name : info_.settings().imageDir + name};
}

// A file that exists but is not an image counts as a miss, so check() goes on to the bundle or a
// new download.
bool ImageCache::inCache(const std::string& name) const {
    std::optional<std::filesystem::path> path = files_.path(engine::Folder::Cache, name);
    return path && isImageFile(*path);
}

bool ImageCache::inResources(const std::string& name) const {
    return androidImageFileExists(files_, info_.settings().imageDir + name);
}

// The name is joined to both the cache folder and the URL base, so anything but a bare file name
// is turned away before either is built.
void ImageCache::check(const std::string& name, bool isExperiment) {
    if (!isBareImageName(name)) {
        logger_.warning("Promo", "Skipping an image name that is not a bare file name");
        return;
    }
    if (inCache(name)) {
        setImagePath(name, engine::Folder::Cache);
        logger_.dump("Promo", "Cache HIT '" + name);
        return;
    }
    if (inResources(name)) {
        setImagePath(name, engine::Folder::Resource);
        logger_.dump("ImageCache", "Bundle HIT '" + name);
        return;
    }
    const std::string base = info_.getIconsURL(isExperiment);
    logger_.debug("Promo", "Cache MISS, Bundle MISS for '" + name + "', downloading");
    logger_.debug("Promo", "Downloading " + name + " from URL base " + base);
    std::filesystem::path target = files_.folder(engine::Folder::Cache) / name;
    ++downloads_;
    http_.request({.url = base + name, .reportProgress = true, .downloadTo = target, .maxBodyBytes = maxBytes_},
                  [this, name, alive = std::weak_ptr<bool>(alive_)](const engine::net::Event& result) {
                      // The expiry test must come first, because `this` may be used only while
                      // alive_ exists. Progress events return here too, so downloads_ drops once,
                      // at the end of the request.
                      if (alive.expired() || result.phase != engine::net::Phase::Ended) return;
                      --downloads_;
                      downloaded(name, result);
                  });
}

void ImageCache::downloaded(const std::string& name, const engine::net::Event& result) {
    AnalyticsClient* analytics = analytics_;
    const bool arrived = !result.isError && result.status >= 200 && result.status < 300;
    std::optional<std::filesystem::path> path = files_.path(engine::Folder::Cache, name);
    if (arrived && path && !isImageFile(*path)) {
        // Not an image (an error page served with 200): never keep it under an image's name.
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
        logger_.error("Promo", "downloaded image '" + name + "' is not an image, removed");
        if (analytics) analytics->error("Network error - download failed for image " + name, false);
        return;
    }
    if (!arrived) {
        // A 404, any other failed status, no answer at all or one past the size cap (the
        // network layer's warning says which): the image did not arrive.
        if (analytics) analytics->error("Network error - download failed for image " + name, false);
        logger_.error("Promo", "Network error - download failed for '" + name + "'");
        return;
    }
    if (analytics) analytics->event("Images", "Download", name);
    // The registry is written only after the file is seen on disk. A name for which files_.path()
    // gave nothing skips the image test above and ends in the else branch.
    if (inCache(name)) {
        setImagePath(name, engine::Folder::Cache);
        logger_.debug("Promo", name + "' downloaded");
    } else {
        logger_.debug("Promo", "downloaded image '" + name + "' not found");
    }
}

void ImageCache::fetchImages() {
    // Anything but an array ends the whole pass, so the backgrounds at the end are not checked
    // either.
    nlohmann::json apps = info_.getValue("moregames.apps");
    if (!apps.is_array()) {
        logger_.error("Promo", "'moregames' section not found in promo config file");
        return;
    }
    auto checkText = [this](const nlohmann::json& record, const char* key, bool isExperiment) {
        auto it = record.find(key);
        // The type is tested before get_ref(), which throws on a value that is not a string.
        if (it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            check(it->get<std::string>(), isExperiment);
        }
    };
    for (const nlohmann::json& id : apps) {
        std::optional<nlohmann::json> record = info_.getAppInfo(id);
        if (!record) {
            logger_.warning("Promo", "No app info for id '" + idText(id) + "'");
            continue;
        }
        checkText(*record, "icon", false);
        checkText(*record, "promoicon", false);
        auto experiment = record->find("experiment");
        if (experiment != record->end() && experiment->is_object()) {
            // Variants are numbered from 1 and the first gap ends the loop: with icon1, icon2 and
            // icon4, icon4 is not reached. An empty string is skipped without ending it.
            for (int n = 1;; ++n) {
                const std::string key = "icon" + std::to_string(n);
                auto variant = experiment->find(key);
                if (variant == experiment->end() || !variant->is_string()) break;
                checkText(*experiment, key.c_str(), true);
            }
        }
    }
    for (const char* path : {"mainmenu.background", "moregames.background", "thankyou.background"}) {
        nlohmann::json name = info_.getValue(path);
        if (name.is_string() && !name.get_ref<const std::string&>().empty()) check(name.get<std::string>(), false);
    }
}

std::optional<engine::Folder> ImageCache::getImagePath(const std::string& name) const {
    auto it = registry_.find(name);
    if (it == registry_.end()) return std::nullopt;
    return it->second;
}

void ImageCache::setImagePath(const std::string& name, engine::Folder folder) { registry_[name] = folder; }

// The cache is probed first, so a downloaded picture wins over a bundled one of the same name.
std::optional<PromoImage> ImageCache::find(const std::string& name) {
    if (!isBareImageName(name)) return std::nullopt;
    if (inCache(name)) {
        setImagePath(name, engine::Folder::Cache);
        return image(name, engine::Folder::Cache);
    }
    if (inResources(name)) {
        setImagePath(name, engine::Folder::Resource);
        return image(name, engine::Folder::Resource);
    }
    return std::nullopt;
}

// On a miss the default icon is registered under its own name, so the requested name's registry
// entry stays as it was.
PromoImage ImageCache::lookup(const std::string& name) {
    if (std::optional<PromoImage> found = find(name)) return *found;
    setImagePath(kDefaultIcon, engine::Folder::Resource);
    return image(kDefaultIcon, engine::Folder::Resource);
}

}  // namespace app
