#pragma once
// Where each promo image is: a registry from image file name to the folder that holds
// it (the cache folder for downloads, the resource folder for images shipped under
// `imageDir`), filled by check() and by the lookup the placements use. Missing images
// are downloaded into the cache folder below the icons URL under their own name, once:
// nothing deletes or refreshes a cached image.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/promo/promo_info.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"
#include "engine/net/http.h"
#include "engine/sys/files.h"

namespace app {

class AnalyticsClient;

/// An image a placement can load: `file` is inside `folder` ("name.png" in the cache
/// folder, `imageDir` + "name.png" in the resource folder).
struct PromoImage {
    std::string name;
    engine::Folder folder = engine::Folder::Resource;
    std::string file;
};

class ImageCache {
public:
    static constexpr const char* kDefaultIcon = "defaulticon.png";

    /// Everything is borrowed and must outlive the cache. Hits go to the promo
    /// analytics client `analytics` when there is one. Downloads still in flight when
    /// the cache goes away finish unheard. A download stops, and counts as failed, as
    /// soon as it passes `maxBytes`.
    ImageCache(GlobalState& state, PromoInfo& info, engine::net::Http& http, const engine::Files& files,
               const Logger& logger, AnalyticsClient* analytics, std::uint64_t maxBytes = 2u << 20);
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// Finds `name` in the cache or resource folder, or starts its download (below the
    /// experiment icons URL when `isExperiment`). Returns at once. Names with a path
    /// separator or ".." are skipped.
    void check(const std::string& name, bool isExperiment);
    /// check() over every image the document names: the icons, promo icons and
    /// experiment variants of `moregames.apps`, and the three backgrounds.
    void fetchImages();
    std::optional<engine::Folder> getImagePath(const std::string& name) const;
    void setImagePath(const std::string& name, engine::Folder folder);

    /// The image to show for `name`, when the cache or resource folder holds one that
    /// decodes; recorded in the registry.
    std::optional<PromoImage> find(const std::string& name);
    /// find(), or the default icon from the resource folder.
    PromoImage lookup(const std::string& name);

    std::size_t downloadsInFlight() const { return downloads_; }

private:
    PromoImage image(const std::string& name, engine::Folder folder) const;
    bool inCache(const std::string& name) const;
    bool inResources(const std::string& name) const;
    void downloaded(const std::string& name, const engine::net::Event& result);

    GlobalState& state_;
    PromoInfo& info_;
    engine::net::Http& http_;
    const engine::Files& files_;
    const Logger& logger_;
    AnalyticsClient* analytics_;
    std::map<std::string, engine::Folder> registry_;
    std::uint64_t maxBytes_;
    std::size_t downloads_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  ///< listeners hold it weakly
};

}  // namespace app

// Why images are checked by decoding them: a server or a captive portal may answer an
// image request with a web page and status 200; such a file is no image, so it is
// removed at once, never recorded, and the placement shows the default icon.
//
//     ImageCache cache(state, info, http, files, logger, promoAnalytics);
//     cache.fetchImages();                         // at start, after the document
//     PromoImage icon = cache.lookup(record["icon"]);
//     addImage(files.folder(icon.folder) / icon.file);
