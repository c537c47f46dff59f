#pragma once
// The device's photo gallery service (the photo library on iOS, the shared pictures
// collection on Android): it asks the person for permission to add photos, once,
// and adds PNG images to the gallery. Adding never replaces an earlier photo. This
// is what the app sees; each platform implements it in engine/platform/
// (photo_gallery_desktop.h: the desktop, whose gallery is the user's pictures folder).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "engine/display/pixels.h"

namespace engine {

enum class GalleryAccess { NotAsked, Granted, Denied };

/// One permission request: the texts the device's dialog was given.
struct GalleryRequest {
    std::string title;
    std::string message;
};

class PhotoGallery {
public:
    using AccessCompletion = std::function<void(bool granted)>;

    virtual ~PhotoGallery() = default;

    /// Asks for permission to add photos when it has not been asked yet, with `title`
    /// and `message` in the device's dialog; afterwards answers from the person's
    /// earlier choice without asking again. `completion` runs when the person answers
    /// (where the platform grants at once, before this returns).
    virtual void requestAccess(std::string title, std::string message, AccessCompletion completion) = 0;
    virtual GalleryAccess access() const = 0;
    /// The dialogs shown so far (at most one on a device).
    virtual const std::vector<GalleryRequest>& requests() const = 0;

    /// Adds `pixels` as a PNG named `stem` + ".png", or `stem` + "_2.png" and so on when
    /// that name is taken; never replaces a file. Where it went, or why nothing was
    /// added (no permission, no gallery, a failed write); a failed write leaves no
    /// file. A `stem` that is not a plain file name (isPlainFileStem) is misuse.
    virtual Result<std::filesystem::path> savePng(const Pixels& pixels, std::string_view stem) = 0;
    /// Removes what savePng left behind when an earlier run died mid-save, for stems
    /// beginning with `stemPrefix` and files last changed before `before` (see
    /// removeGalleryLeftovers); how many went. A gallery without files removes nothing.
    virtual std::size_t removeLeftovers(std::string_view stemPrefix, std::filesystem::file_time_type before) = 0;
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
// add this image), so the service offers exactly those, in the order a phone
// enforces. The permission answer is kept for the run, as a phone keeps it for the
// app.
//
//     engine::PhotoGallery& gallery = engine.gallery();
//     gallery.requestAccess("Save to Photos", "May the app add pictures?", [&](bool granted) {
//         if (!granted) return;
//         auto saved = gallery.savePng(picture, "picture-3_2026-12-24");
//         if (!saved) log::warning("App", saved.error());
//     });
