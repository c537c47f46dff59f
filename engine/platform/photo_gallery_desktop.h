#pragma once
// The desktop's photo gallery: the user's pictures folder (see picturesFolder). The
// desktop has no permission dialog, so it records the request and proceeds.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sys/photo_gallery.h"

namespace engine {

/// Looks up an environment variable; absent when unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

/// The process's own environment.
std::optional<std::string> processEnvironment(std::string_view name);

/// The desktop user's pictures folder: XDG_PICTURES_DIR from the environment, else
/// the XDG_PICTURES_DIR line of user-dirs.dirs (in XDG_CONFIG_HOME, else ~/.config),
/// else ~/Pictures. "$HOME" in a value is expanded; a value that is not an absolute
/// path is ignored. Absent when not even HOME is set.
std::optional<std::filesystem::path> picturesFolder(const Environment& environment);

/// The XDG_PICTURES_DIR entry of the text of a user-dirs.dirs file, "$HOME" expanded
/// with `home`; absent when there is none or it is not an absolute folder.
std::optional<std::filesystem::path> picturesFolderInUserDirs(std::string_view text,
                                                               const std::filesystem::path& home);

class DesktopPhotoGallery final : public PhotoGallery {
public:
    /// `environment` is read at every save, so the folder follows the user's settings.
    explicit DesktopPhotoGallery(Environment environment = processEnvironment);

    /// Grants at once and runs `completion` before it returns.
    void requestAccess(std::string title, std::string message, AccessCompletion completion) override;
    GalleryAccess access() const override { return access_; }
    const std::vector<GalleryRequest>& requests() const override { return requests_; }
    Result<std::filesystem::path> savePng(const Pixels& pixels, std::string_view stem) override;

    /// Names tried for one stem before giving up.
    static constexpr int kMaxNameTries = 1000;

private:
    Environment environment_;
    GalleryAccess access_ = GalleryAccess::NotAsked;
    std::vector<GalleryRequest> requests_;
};

}  // namespace engine

// Why it is shaped so: uniqueness is settled by the file system (a hard link that
// refuses an existing name), not by a look first, so two saves in one second can
// never meet on one name. The PNG is encoded in memory and written with checked
// writes, because SDL_image's own file writer reports success on a full disk.
//
//     engine::DesktopPhotoGallery gallery;
//     gallery.requestAccess("Save to Photos", "May the app add pictures?", [](bool) {});
//     auto saved = gallery.savePng(picture, "picture-3_2026-12-24");
