#pragma once
// Stands in for the device's photo gallery service (the photo library on iOS, the
// shared pictures collection on Android): it asks the person for permission to add
// photos, once, and adds PNG images to the gallery. The desktop has no permission
// dialog, so it records the request and proceeds; its gallery is the user's pictures
// folder (see picturesFolder). Adding never replaces an earlier photo.

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

enum class GalleryAccess { NotAsked, Granted, Denied };

/// One permission request: the texts the device's dialog was given.
struct GalleryRequest {
    std::string title;
    std::string message;
};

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

class PhotoGallery {
public:
    using AccessCompletion = std::function<void(bool granted)>;

    /// `environment` is read at every save, so the folder follows the user's settings.
    explicit PhotoGallery(Environment environment = processEnvironment);

    /// Asks for permission to add photos when it has not been asked yet, with `title`
    /// and `message` in the device's dialog; afterwards answers from the person's
    /// earlier choice without asking again. A device runs `completion` when the person
    /// answers; the desktop, which grants at once, before this returns.
    void requestAccess(std::string title, std::string message, AccessCompletion completion);
    GalleryAccess access() const { return access_; }
    /// The dialogs shown so far (at most one on a device).
    const std::vector<GalleryRequest>& requests() const { return requests_; }

    /// Adds `pixels` as a PNG named `stem` + ".png", or `stem` + "_2.png" and so on when
    /// that name is taken; never replaces a file. The path written, or why nothing
    /// was (no permission, no folder, a failed write); a failed write leaves no file.
    Result<std::filesystem::path> savePng(SDL_Surface& pixels, std::string_view stem);

    /// Names tried for one stem before giving up.
    static constexpr int kMaxNameTries = 1000;

private:
    Environment environment_;
    GalleryAccess access_ = GalleryAccess::NotAsked;
    std::vector<GalleryRequest> requests_;
};

/// Removes what savePng leaves in `folder` when the process dies mid-save: the hidden
/// ".<stem>.partial" file and its own temporary file, for stems that begin with
/// `stemPrefix` (the caller's own names: the folder is the person's), last changed
/// before `before`. Other names, folders and links stay. Returns how many were removed.
std::size_t removeGalleryLeftovers(const std::filesystem::path& folder, std::string_view stemPrefix,
                                   std::filesystem::file_time_type before);

/// True for a stem that names a file inside a folder: not empty, no path separators,
/// no NUL, not "." or "..", not starting with a dot.
bool isPlainFileStem(std::string_view stem);

}  // namespace engine

// Why it is shaped so: the app only ever asks two things of a gallery (may I, and
// add this image), so the stand-in offers exactly those, in the order a phone
// enforces. The permission answer is kept for the run, as a phone keeps it for the
// app; the desktop grants it. Uniqueness is settled by the file system (a hard link
// that refuses an existing name), not by a look first, so two saves in one second
// can never meet on one name. The PNG is encoded in memory and written with checked
// writes, because SDL_image's own file writer reports success on a full disk.
//
//     engine::PhotoGallery gallery;
//     gallery.requestAccess("Save to Photos", "May the app add pictures?", [&](bool granted) {
//         if (!granted) return;
//         auto saved = gallery.savePng(*pixels, "picture-3_2026-12-24");
//         if (!saved) log::warning("App", saved.error());
//     });
