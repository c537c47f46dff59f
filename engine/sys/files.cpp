/*
 * Resolves names inside four app folders and reads, replaces, renames and removes files, reporting
 * problems through the log and return values rather than by throwing, except for misuse. Files
 * turns a folder and a relative name into a checked path, then hands it to the free functions that
 * do the disk work. Replacing goes through a temporary file beside the target, which is flushed
 * and renamed into place. The quiet variant neither logs nor tells the platform, so FileWriter can
 * run it on its own thread and report later. The plain variant does both at once on the calling
 * thread.
 */
#include "engine/sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/sys/random_id.h"

namespace engine {
namespace {

// Leaves room in a 255-byte file name for the dot, the random part and ".tmp".
constexpr std::size_t kMaxTempStem = 200;
// Only a name that is already taken uses up another attempt; any other error ends the search at
// the first one.
constexpr int kTempNameAttempts = 8;

void warn(const std::string& message) { log::warning("sys", message); }

std::string describeErrno(int error) { return std::strerror(error); }

/// A full disk, a used-up quota and the file-size limit (`ulimit -f`) all mean one
/// thing to a writer: no room for the new content, so the file keeps its old one.
std::string describeWriteError(int error) {
    std::string text = describeErrno(error);
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) text += " (no room for it; the previous file stays)";
    return text;
}

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

/// Closes a POSIX descriptor when the scope ends, unless released.
class Descriptor {
public:
    // Takes ownership of the descriptor. A negative number from a failed open is accepted: valid()
    // is then false and the destructor does nothing.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    /// Closes now and reports whether the close succeeded (it can report a failed write).
    bool close() {
        int fd = fd_;
        // Forgotten before the close, so the destructor cannot close the same number again; by
        // then it may belong to another open file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops because write() may take only part of the data: if 65536 of 100000 bytes are accepted, the
// next round starts 65536 bytes further on with 34464 left. On false, errno still holds the
// reason, and part of the content may already be written.
bool writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // Interrupted before any byte was taken, so the position is still right and the same
            // call is repeated.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Ties a relative folder to the working directory of this moment, so that a later change of
// directory does not move it. If that fails, the path is kept as given.
std::filesystem::path absoluteOrSame(const std::filesystem::path& folder) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute;
}

void ensureFolder(Folder which, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The second test catches a path that exists but is not a folder. Either way there is only a
    // warning, and construction goes on.
    if (error || !std::filesystem::is_directory(folder, error)) {
        warn(std::string("cannot create the ") + std::string(name(which)) + " folder " + quoted(folder) +
             (error ? ": " + error.message() : ""));
    }
}

}  // namespace

std::string_view name(Folder folder) {
    switch (folder) {
        case Folder::Resource: return "resource";
        case Folder::Documents: return "documents";
        case Folder::Temporary: return "temporary";
        case Folder::Cache: return "cache";
    }
    return "?";
}

// The paths are made absolute before the folders are created, so both steps mean the same place.
// The resource folder is only checked, not created, and settingsFile is left as it was given.
Files::Files(FolderPaths paths) : paths_(std::move(paths)) {
    for (auto* folder : {&paths_.resource, &paths_.documents, &paths_.temporary, &paths_.cache}) {
        if (folder->empty()) throw ProgrammingError("Files needs all four folders");
        *folder = absoluteOrSame(*folder);
    }
    ensureFolder(Folder::Documents, paths_.documents);
    ensureFolder(Folder::Temporary, paths_.temporary);
    ensureFolder(Folder::Cache, paths_.cache);
    std::error_code error;
    if (!std::filesystem::is_directory(paths_.resource, error)) {
        warn("the resource folder " + quoted(paths_.resource) + " does not exist");
    }
}

// Returns nothing when the folder is usable, otherwise the first problem found. The tests build on
// each other: it exists, it is a folder, it can be listed, it has an entry.
std::optional<std::string> resourceFolderProblem(const std::filesystem::path& folder) {
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        return "the resource folder " + quoted(folder) + " does not exist";
    }
    if (!std::filesystem::is_directory(status)) return "the resource folder " + quoted(folder) + " is not a folder";
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return "the resource folder " + quoted(folder) + " cannot be read: " + error.message();
    // A default-constructed iterator is the end position, so equality means there is not one
    // entry. A single entry of any kind is enough to pass.
    if (entries == std::filesystem::directory_iterator()) {
        return "the resource folder " + quoted(folder) + " holds no resources";
    }
    return std::nullopt;
}

Files Files::forLaunch(const LaunchOptions& options, std::filesystem::path defaultResource,
                       std::string_view appFolderName) {
    if (appFolderName.empty()) throw ProgrammingError("Files::forLaunch needs the app's folder name");
    FolderPaths paths;
    paths.resource = options.resources.value_or(std::move(defaultResource));
    // The conditional calls perUserFolder only when no folder was given; value_or would evaluate
    // its argument in either case.
    paths.documents = options.documents ? *options.documents : platform::perUserFolder(appFolderName, "documents");
    paths.temporary = options.temporary ? *options.temporary : platform::perUserFolder(appFolderName, "temp");
    paths.cache = options.cache ? *options.cache : platform::perUserFolder(appFolderName, "cache");
    // Needs paths.resource to be set already: with resources at "/a" and no settings file given,
    // this becomes "/a/settings.json".
    paths.settingsFile = options.settingsFile.value_or(paths.resource / "settings.json");
    return Files(std::move(paths));
}

// The reference points into this object, so it must not outlive it.
const std::filesystem::path& Files::folder(Folder which) const {
    switch (which) {
        case Folder::Resource: return paths_.resource;
        case Folder::Documents: return paths_.documents;
        case Folder::Temporary: return paths_.temporary;
        case Folder::Cache: return paths_.cache;
    }
    throw ProgrammingError("unknown folder");
}

// Judges the text of the name alone, without touching the disk, so it also serves files that do
// not exist yet. An empty name yields the folder itself; a refusal is logged and yields nothing.
std::optional<std::filesystem::path> Files::path(Folder which, std::string_view relativeName) const {
    auto refuse = [&](std::string_view why) -> std::optional<std::filesystem::path> {
        // The name may hold anything; print it only up to a NUL.
        warn("refused file name '" + std::string(relativeName.substr(0, relativeName.find('\0'))) + "' in the " +
             std::string(name(which)) + " folder: " + std::string(why));
        return std::nullopt;
    };
    // System calls take the path as a C string and would stop at the NUL, using a shorter name
    // than the one checked here.
    if (relativeName.find('\0') != std::string_view::npos) return refuse("it holds a NUL character");
    std::filesystem::path relative(relativeName);
    // Joining with "/" drops the left side when the right one is absolute: folder / "/x" is just
    // "/x", outside the folder.
    if (relative.has_root_name() || relative.has_root_directory()) return refuse("it is absolute");
    // Whole parts are compared, so "a..b" passes, while "a/../b" is refused even though it would
    // end up inside the folder.
    for (const auto& part : relative) {
        if (part == "..") return refuse("it climbs out with '..'");
    }
    if (relative.empty()) return folder(which);
    return folder(which) / relative;
}

// Nothing comes back both for a refused name and for a file that cannot be read; an empty file
// gives an empty string.
std::optional<std::string> Files::read(Folder which, std::string_view relativeName) const {
    auto file = path(which, relativeName);
    if (!file) return std::nullopt;
    return readWholeFile(*file);
}

bool Files::replace(Folder which, std::string_view relativeName, std::string_view content) const {
    if (which == Folder::Resource) {
        warn("refused to write '" + std::string(relativeName) + "': the resource folder is read-only");
        return false;
    }
    auto file = path(which, relativeName);
    if (!file) return false;
    // "sub/" has an empty file name, and an empty relativeName makes path() return the folder
    // itself. Neither can be the target of a rename from a file.
    if (file->filename().empty() || *file == folder(which)) {
        warn("refused to write '" + std::string(relativeName) + "': it names a folder, not a file");
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    if (error) {
        warn("cannot write " + quoted(*file) + ": cannot create its folder: " + error.message());
        return false;
    }
    return replaceWholeFile(*file, content);
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t sizeLimit) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        int error = errno;
        // A missing file is noted at debug level only, while other errors are warnings. The caller
        // gets the same empty result for both.
        if (error == ENOENT) {
            log::debug("sys", "no file " + quoted(file));
        } else {
            warn("cannot read " + quoted(file) + ": " + describeErrno(error));
        }
        return std::nullopt;
    }
    struct stat status {};
    // Asks about the open descriptor rather than the path, so the checks below concern the very
    // file that is read, even if the name is given to another one meanwhile.
    if (::fstat(fd.get(), &status) != 0) {
        warn("cannot read " + quoted(file) + ": " + describeErrno(errno));
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        warn("cannot read " + quoted(file) + ": it is a folder");
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        warn("cannot read " + quoted(file) + ": it is not a regular file");
        return std::nullopt;
    }
    auto tooLarge = [&] {
        warn("cannot read " + quoted(file) + ": it is larger than " + std::to_string(sizeLimit) + " bytes");
        return std::nullopt;
    };
    // Tested before reserving, so a huge file costs no memory. A file of exactly sizeLimit bytes
    // is still accepted.
    if (static_cast<std::uint64_t>(status.st_size) > sizeLimit) return tooLarge();
    std::string content;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // reports 0 but has content is read too.
    if (status.st_size > 0) content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            warn("cannot read " + quoted(file) + ": " + describeErrno(errno));
            return std::nullopt;
        }
        if (got == 0) return content;
        // The file may grow while it is read.
        if (content.size() + static_cast<std::size_t>(got) > sizeLimit) return tooLarge();
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

// Looks at the folder's direct entries only and returns how many it removed. A folder that cannot
// be opened gives an empty iteration and so 0.
std::size_t removeStaleFiles(const std::filesystem::path& folder, std::filesystem::file_time_type before,
                             const std::function<bool(const std::string& name)>& isOurs) {
    std::size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (!isOurs(entry.path().filename().string())) continue;
        // The link test is needed as well, because is_regular_file follows a link and would answer
        // for its target.
        if (entry.is_symlink(entryError) || !entry.is_regular_file(entryError)) continue;
        auto changed = entry.last_write_time(entryError);
        // A file changed exactly at `before` stays, and so does one whose time cannot be read.
        if (entryError || changed >= before) continue;
        if (std::filesystem::remove(entry.path(), entryError)) {
            ++removed;
            log::debug("sys", "removed the stale file " + quoted(entry.path()));
        }
    }
    return removed;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder, std::filesystem::file_time_type before) {
    return removeStaleFiles(folder, before, [](const std::string& name) {
        // "." + target name + "." + 16 hex digits + ".tmp", as replaceWholeFile makes them.
        constexpr std::size_t kTail = 1 + 16 + 4;
        if (name.size() < 1 + 1 + kTail || name[0] != '.' || !name.ends_with(".tmp")) return false;
        // The length test above keeps this subtraction from wrapping round. For
        // ".data.json.0123456789abcdef.tmp", 31 characters, the dot is at 31 - 21 = 10 and the
        // digits fill 11 to 26.
        std::size_t dot = name.size() - kTail;
        if (name[dot] != '.') return false;
        for (std::size_t i = dot + 1; i < dot + 17; ++i) {
            char c = name[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        }
        return true;
    });
}

// Until the rename succeeds the old file is untouched, and each failure before that returns
// replaced = false with the reason in warning.
Replacement replaceWholeFileQuietly(const std::filesystem::path& file, std::string_view content) {
    auto fail = [&](const std::string& why) {
        return Replacement{.replaced = false, .warning = "cannot write " + quoted(file) + ": " + why};
    };
    std::string stem = file.filename().string();
    if (stem.empty()) return fail("it names a folder, not a file");
    std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();

    // Same folder as the target, so that the rename stays on one file system and is atomic.
    std::filesystem::path temporary;
    int fdNumber = -1;
    // O_EXCL makes the open fail with EEXIST when the name is taken, so an existing file is not
    // overwritten; a new random part is then tried.
    for (int attempt = 0; attempt < kTempNameAttempts && fdNumber < 0; ++attempt) {
        temporary = folder / ("." + stem.substr(0, kMaxTempStem) + "." + randomHexId() + ".tmp");
        // 0666 lets the umask decide the permissions, as for any new file.
        fdNumber = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fdNumber < 0 && errno != EEXIST) break;
    }
    if (fdNumber < 0) return fail("cannot create a temporary file in " + quoted(folder) + ": " + describeErrno(errno));
    Descriptor fd(fdNumber);

    auto discard = [&](const std::string& why) {
        // Saved first, because unlink may change errno. Unlinking while the descriptor is still
        // open is fine on POSIX; its destructor closes it on return.
        int error = errno;
        ::unlink(temporary.c_str());
        return fail(why + ": " + describeWriteError(error));
    };
    if (!writeAll(fd.get(), content)) return discard("writing failed");
    // The content must be on disk before the rename, or a crash could leave the final name
    // pointing at incomplete data.
    if (::fsync(fd.get()) != 0) return discard("flushing to disk failed");
    // Closed explicitly before the rename, so that an error reported only at closing still keeps
    // the old file in place.
    if (!fd.close()) return discard("closing failed");
    if (::rename(temporary.c_str(), file.c_str()) != 0) return discard("renaming over the old file failed");

    // The rename itself lives in the folder; without this a power loss may undo it.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place here, so a failure is only a warning: replaced stays true,
    // and callers must look at both fields.
    if (!directory.valid() || ::fsync(directory.get()) != 0) {
        return {.replaced = true,
                .warning = "wrote " + quoted(file) + " but could not flush its folder: " + describeErrno(errno)};
    }
    return {.replaced = true};
}

bool replaceWholeFile(const std::filesystem::path& file, std::string_view content) {
    Replacement done = replaceWholeFileQuietly(file, content);
    if (!done.warning.empty()) warn(done.warning);
    if (done.replaced) platform::fileReplaced(file);
    return done.replaced;
}

// The platform hears of the rename only after it has succeeded; a failure is left in `error`,
// without a log line.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
    std::filesystem::rename(from, to, error);
    if (!error) platform::fileRenamed(from, to);
}

bool removeFile(const std::filesystem::path& file, std::error_code& error) {
    // False also when there was no such file; `error` is then clear, which tells that case from a
    // failed removal.
    const bool removed = std::filesystem::remove(file, error);
    if (removed) platform::fileRemoved(file);
    return removed;
}

}  // namespace engine
