#pragma once
// What the fuzz targets share: a scratch folder for readers that take a path (the
// app's four folders inside it), a logger that swallows its lines, and a failure that
// libFuzzer reports as a crash and keeps the input of. The same targets run as
// ordinary executables over their seeds (replay_main.cpp), so nothing here may
// depend on libFuzzer.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/shell/logger.h"
#include "engine/sys/files.h"

namespace fuzz {

/// A folder of this process, made at the first call and removed at a normal exit
/// (an abort leaves it, beside the input that caused it).
inline const std::filesystem::path& scratch() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("colouring-book-fuzz-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void writeFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The app's folders inside scratch(): res/, docs/, tmp/, cache/.
inline engine::Files& files() {
    static engine::Files folders(engine::FolderPaths{.resource = scratch() / "res",
                                                     .documents = scratch() / "docs",
                                                     .temporary = scratch() / "tmp",
                                                     .cache = scratch() / "cache"});
    return folders;
}

/// A logger for readers that take one; its lines go nowhere.
inline app::Logger& quietLogger() {
    static app::Logger logger([](std::string_view) {});
    return logger;
}

/// A broken invariant.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
