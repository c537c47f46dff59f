#pragma once
// What the promo fuzz targets share: folders in a temporary folder that lives as long
// as the process, and a logger that swallows its lines.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/shell/logger.h"
#include "engine/sys/files.h"

namespace app::fuzz {

inline const std::filesystem::path& fuzzRoot() {
    static const std::filesystem::path root = [] {
        auto path = std::filesystem::temp_directory_path() / ("promo-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "res/Promo/Bundle/Images");
        return path;
    }();
    return root;
}

inline engine::Files& fuzzFiles() {
    static engine::Files files(engine::FolderPaths{.resource = fuzzRoot() / "res",
                                                   .documents = fuzzRoot() / "docs",
                                                   .temporary = fuzzRoot() / "tmp",
                                                   .cache = fuzzRoot() / "cache"});
    return files;
}

inline Logger& quietLogger() {
    static Logger logger([](std::string_view) {});
    return logger;
}

}  // namespace app::fuzz
