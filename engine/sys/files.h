#pragma once
// The app's four folders and whole-file access inside them. Files are small and
// read whole; writes replace a file whole and atomically, so a crash or power loss
// leaves either the old content or the new, never a mix.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/sys/launch_options.h"

namespace engine {

enum class Folder { Resource, Documents, Temporary, Cache };

/// "resource", "documents", "temporary", "cache" (for log lines and state dumps).
std::string_view name(Folder folder);

/// Where the folders are; filled from the command line or by Files::forLaunch.
struct FolderPaths {
    std::filesystem::path resource;
    std::filesystem::path documents;
    std::filesystem::path temporary;
    std::filesystem::path cache;
    std::filesystem::path settingsFile;  ///< deployment settings (JSON)
};

class Files {
public:
    /// Creates the documents, temporary and cache folders when missing (a warning
    /// when that fails); the resource folder is only read, so it is never created.
    explicit Files(FolderPaths paths);

    /// The folders from the command line; absent ones default to sub-folders of the
    /// app's per-user folder named `appFolderName` and to `defaultResource`.
    static Files forLaunch(const LaunchOptions& options, std::filesystem::path defaultResource,
                           std::string_view appFolderName);

    const std::filesystem::path& folder(Folder folder) const;
    const std::filesystem::path& settingsFile() const { return paths_.settingsFile; }

    /// The file `relativeName` ("Resource/Images/x.png") inside `folder`; empty names
    /// give the folder. Absent, with a warning, for names that would leave the folder
    /// (absolute, "..", NUL characters).
    std::optional<std::filesystem::path> path(Folder folder, std::string_view relativeName) const;

    /// The whole file; absent when missing (silently) or unreadable (with a warning).
    std::optional<std::string> read(Folder folder, std::string_view relativeName) const;

    /// Atomically replaces the file with `content`, creating missing sub-folders.
    /// False, with a warning and the old file untouched, when anything fails. The
    /// resource folder is read-only: writes to it are refused.
    bool replace(Folder folder, std::string_view relativeName, std::string_view content) const;

private:
    FolderPaths paths_;
};

/// Files larger than this are not read whole (256 MB, far above any real document).
constexpr std::size_t kLargestWholeFile = 256u << 20;

/// Whole-file read of any path, as Files::read. Only regular files are read (a FIFO
/// or a device is refused with a warning, never waited on), and only up to `sizeLimit` bytes.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t sizeLimit = kLargestWholeFile);

/// Removes the regular files of `folder` (not links, not folders) whose names `isOurs`
/// accepts and that were last changed before `before`: what a process of ours killed
/// mid-write left. Returns how many were removed.
std::size_t removeStaleFiles(const std::filesystem::path& folder, std::filesystem::file_time_type before,
                             const std::function<bool(const std::string& name)>& isOurs);

/// Removes what replaceWholeFile leaves behind when the process dies mid-write: files
/// of `folder` named ".<name>.<16 hex digits>.tmp" and last changed before `before`.
/// Other names, folders and links are left alone. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder, std::filesystem::file_time_type before);

/// Why `folder` cannot serve as the resource folder ("... does not exist", "... holds
/// no resources"), or nothing when it can: a folder holding at least one entry.
std::optional<std::string> resourceFolderProblem(const std::filesystem::path& folder);

/// Atomic whole-file replace of any path, as Files::replace: a new uniquely named
/// file in the same folder, flushed to disk, renamed over the old one, then the
/// folder itself flushed. Never throws.
bool replaceWholeFile(const std::filesystem::path& file, std::string_view content);

/// Renames `from` to `to` as std::filesystem::rename does (`error` says why not), and
/// where the folders live in a store of their own (a browser's) writes it through.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

/// Removes `file` as std::filesystem::remove does, written through as renameFile is.
/// False when nothing was removed (`error` says why, if it failed).
bool removeFile(const std::filesystem::path& file, std::error_code& error);

/// What a whole-file replace did, for a caller that reports it itself.
struct Replacement {
    bool replaced = false;  ///< the file holds the new content
    std::string warning;    ///< the line replaceWholeFile logs; empty when all went well
};

/// replaceWholeFile without its log line and without platform::fileReplaced, both left
/// to the caller: safe on any thread (the background writer's, engine/sys/file_writer.h).
Replacement replaceWholeFileQuietly(const std::filesystem::path& file, std::string_view content);

}  // namespace engine

// Why names relative to a Folder: the app only ever addresses its own folders, and
// names often come from outside (a promo document names its image files). Checking
// the name here, once, means a hostile "../../.bashrc" never becomes a path.
//
//     engine::Files files = engine::Files::forLaunch(options, buildResourceFolder, "my-app");
//     if (auto text = files.read(engine::Folder::Documents, "data.json")) parse(*text);
//     files.replace(engine::Folder::Documents, "data.json", serialised);
