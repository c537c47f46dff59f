/*
 * Finds the user's pictures folder and puts PNG images there under names not yet taken. The folder
 * comes from an injected environment lookup, from user-dirs.dirs or from the home folder, and is
 * worked out afresh for each save. A save needs access to have been granted by requestAccess
 * first; it then writes a hidden partial file and gives that file its final name. If the process
 * dies in between, the partial stays behind, and removeGalleryLeftovers recognises it by the name
 * pattern that savePng uses, so the two must change together.
 */
#include "engine/sys/photo_gallery.h"

#include <SDL_image.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/display/png.h"
#include "engine/sys/files.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "gallery";
constexpr std::size_t kLargestUserDirs = 64 * 1024;  // a handful of lines in practice

// An empty variable counts as unset, so the callers fall through to their next source.
std::optional<std::string> nonEmpty(const Environment& environment, std::string_view name) {
    auto value = environment(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

/// A folder value as user-dirs.dirs writes it: "$HOME/Pictures" or an absolute path.
std::optional<fs::path> folderValue(std::string value, const fs::path& home, std::string_view origin) {
    // Quotes go only as a pair; the size check keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    fs::path folder;
    if (value == "$HOME" || value.starts_with("$HOME/")) {
        if (home.empty()) return std::nullopt;
        // Steps over the slash as well: "$HOME/Pictures" gives "Pictures", while joining
        // "/Pictures" would drop `home`, since an absolute right side replaces the left. A bare
        // "$HOME" leaves nothing to join.
        folder = home / value.substr(value.size() > 5 ? 6 : 5);
    } else {
        folder = value;
    }
    if (!folder.is_absolute()) {
        log::warning(kTag, std::string(origin) + " is not an absolute folder, so it is not used: " + value);
        return std::nullopt;
    }
    return folder.lexically_normal();
}

// Takes the error code so that a failed clean-up neither throws nor hides the result the caller is
// about to return.
void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

}  // namespace

std::optional<std::string> processEnvironment(std::string_view name) {
    // The copy supplies the terminating NUL that getenv needs and a string_view may lack.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

// Tries XDG_PICTURES_DIR, then user-dirs.dirs, then "Pictures" under HOME; a value that
// folderValue rejects moves on to the next source. The folder may not exist yet: savePng creates
// it.
std::optional<fs::path> picturesFolder(const Environment& environment) {
    const fs::path home = nonEmpty(environment, "HOME").value_or("");
    if (auto value = nonEmpty(environment, "XDG_PICTURES_DIR")) {
        if (auto folder = folderValue(*value, home, "XDG_PICTURES_DIR")) return folder;
    }
    fs::path config;
    if (auto value = nonEmpty(environment, "XDG_CONFIG_HOME"); value && fs::path(*value).is_absolute()) {
        config = *value;
    } else if (!home.empty()) {
        config = home / ".config";
    }
    // With no config folder the path would be a bare "user-dirs.dirs", looked up in the working
    // directory, hence the check for empty.
    if (const fs::path file = config / "user-dirs.dirs"; !config.empty() && fs::exists(file)) {
        if (auto text = readWholeFile(file, kLargestUserDirs)) {
            if (auto folder = picturesFolderInUserDirs(*text, home)) return folder;
        }
    }
    if (home.empty() || !home.is_absolute()) return std::nullopt;
    return (home / "Pictures").lexically_normal();
}

std::optional<fs::path> picturesFolderInUserDirs(std::string_view text, const fs::path& home) {
    std::optional<std::string> found;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (line.compare(start, key.size(), key) == 0) found = line.substr(start + key.size());
    }
    // The last assignment wins, as when a shell sources the file.
    if (!found) return std::nullopt;
    return folderValue(*found, home, "user-dirs.dirs");
}

bool isPlainFileStem(std::string_view stem) {
    if (stem.empty() || stem.front() == '.') return false;
    // The explicit length 3 keeps the NUL in the set; built from the pointer alone, the view would
    // end before it.
    return stem.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

PhotoGallery::PhotoGallery(Environment environment) : environment_(std::move(environment)) {}

void PhotoGallery::requestAccess(std::string title, std::string message, AccessCompletion completion) {
    // Only the first call records a request. Access is set before the completion runs, so the
    // completion may call savePng at once.
    if (access_ == GalleryAccess::NotAsked) {
        log::info(kTag, "permission to add photos asked: " + title);
        requests_.push_back({std::move(title), std::move(message)});
        access_ = GalleryAccess::Granted;  // the desktop has no dialog and proceeds
    }
    if (completion) completion(access_ == GalleryAccess::Granted);
}

std::size_t removeGalleryLeftovers(const fs::path& folder, std::string_view stemPrefix, fs::file_time_type before) {
    // An empty prefix would match other programs' hidden ".partial" files in the person's folder.
    if (!isPlainFileStem(stemPrefix)) return 0;
    // ".<stem>.partial", and replaceWholeFile's "..<stem>.partial.<16 hex digits>.tmp" beside it.
    const std::string hidden = "." + std::string(stemPrefix);
    // A plain stem never starts with a dot, so a name with this two-dot start cannot also match
    // `hidden`.
    const std::string temporary = ".." + std::string(stemPrefix);
    return removeStaleFiles(folder, before, [&](const std::string& name) {
        if (name.starts_with(temporary)) {
            // Searches from the end because the stem may itself contain ".partial.". For
            // "..cat.partial.0123456789abcdef.tmp" `end` is 5, and 5 + 9 + 16 + 4 is the full
            // length of 34. The digits are counted, not checked.
            const std::size_t end = name.rfind(".partial.");
            return end != std::string::npos && name.ends_with(".tmp") &&
                   name.size() == end + std::string_view(".partial.").size() + 16 + 4;
        }
        return name.starts_with(hidden) && name.ends_with(".partial") && name.size() > hidden.size() + 8;
    });
}

Result<fs::path> PhotoGallery::savePng(SDL_Surface& pixels, std::string_view stem) {
    if (access_ != GalleryAccess::Granted) return Failure{"no permission to add photos"};
    // Checked before the stem becomes part of a path, since a separator in it could lead out of
    // the folder.
    if (!isPlainFileStem(stem)) throw ProgrammingError("not a plain file name: " + std::string(stem));
    auto folder = picturesFolder(environment_);
    if (!folder) return Failure{"there is no pictures folder (HOME is not set)"};
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return Failure{"cannot make the pictures folder " + folder->string() + ": " + ec.message()};

    // The image is written whole under a hidden name first, so no one sees half a
    // photo, then linked under the first free name: a link never replaces a file.
    auto png = encodePng(pixels);
    if (!png) return Failure{std::string("cannot encode the picture: ") + IMG_GetError()};
    // Lies in the target folder itself because neither a hard link nor a rename can cross file
    // systems.
    const fs::path partial = *folder / ("." + std::string(stem) + ".partial");
    if (!replaceWholeFile(partial, *png)) {
        removeQuietly(partial);
        return Failure{"cannot write into " + folder->string()};
    }
    // Tries "stem.png", then "stem_2.png", "stem_3.png" and so on, up to kMaxNameTries.
    for (int n = 1; n <= kMaxNameTries; ++n) {
        fs::path target = *folder / (std::string(stem) + (n == 1 ? "" : "_" + std::to_string(n)) + ".png");
        // Creating the link tests and claims the name in one step, so two savers cannot both get
        // it.
        fs::create_hard_link(partial, target, ec);
        if (!ec) {
            // Both names now refer to the same file; dropping the hidden one leaves the photo in
            // place.
            removeQuietly(partial);
            return target;
        }
        if (ec == std::errc::file_exists) continue;
        if (ec == std::errc::operation_not_supported || ec == std::errc::function_not_supported ||
            ec == std::errc::operation_not_permitted) {
            // File systems without hard links: a rename after a look, the best they allow.
            if (fs::exists(target)) continue;
            // A successful rename uses up the partial, so nothing is left to remove; a failed one
            // sets `ec` for the message below.
            fs::rename(partial, target, ec);
            if (!ec) return target;
        }
        removeQuietly(partial);
        return Failure{"cannot add " + target.string() + ": " + ec.message()};
    }
    removeQuietly(partial);
    return Failure{"every name for " + std::string(stem) + " in " + folder->string() + " is taken"};
}

}  // namespace engine
