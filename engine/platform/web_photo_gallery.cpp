// The photo gallery in the browser: a page has no gallery, so a saved picture becomes a
// download of its PNG (the browser's downloads are where a person finds it). Nothing
// needs a permission for that: access is granted at once, without a dialog. The
// app's own gate still stands before the save.

#include <emscripten.h>

#include <memory>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/display/png.h"
#include "engine/platform/services.h"

namespace engine {

namespace {

// False when the page could not offer it (a browser that throws on a blob or a click
// is a failed save, never an exception through the frame).
EM_JS(int, downloadFile, (const char* name, const char* bytes, int size), {
    try {
        var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: "image/png" });
        var link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = UTF8ToString(name);
        link.style.display = "none";
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
        return 1;
    } catch (error) {
        console.warn("[gallery] the download could not be offered: " + error);
        return 0;
    }
});

class WebPhotoGallery final : public PhotoGallery {
public:
    void requestAccess(std::string /*title*/, std::string /*message*/, AccessCompletion completion) override {
        access_ = GalleryAccess::Granted;
        if (completion) completion(true);
    }
    GalleryAccess access() const override { return access_; }
    const std::vector<GalleryRequest>& requests() const override { return requests_; }

    /// A download leaves nothing half-written in a folder of ours.
    std::size_t removeLeftovers(std::string_view, std::filesystem::file_time_type) override { return 0; }

    Result<std::filesystem::path> savePng(const Pixels& pixels, std::string_view stem) override {
        if (!isPlainFileStem(stem)) throw ProgrammingError("savePng: not a plain file name: " + std::string(stem));
        if (access_ != GalleryAccess::Granted) return Failure{"no permission to add photos"};
        auto png = encodePng(pixels);
        if (!png) return Failure{"the picture could not be encoded as PNG"};
        // The browser numbers a name that is taken ("picture (1).png"), so nothing is replaced.
        const std::string name = std::string(stem) + ".png";
        if (!downloadFile(name.c_str(), png->data(), static_cast<int>(png->size()))) {
            return Failure{"the browser did not take the download"};
        }
        log::info("gallery", "picture offered as the download " + name);
        return std::filesystem::path("downloads") / name;
    }

private:
    GalleryAccess access_ = GalleryAccess::NotAsked;
    std::vector<GalleryRequest> requests_;
};

}  // namespace

std::unique_ptr<PhotoGallery> platform::makePhotoGallery() { return std::make_unique<WebPhotoGallery>(); }

}  // namespace engine
