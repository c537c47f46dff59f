// Fuzz target: any text given as a user-dirs.dirs file gives either no pictures
// folder or an absolute one, and never throws.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/platform/photo_gallery_desktop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::log::setLevel(engine::log::Level::Error);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* home : {"/home/someone", ""}) {
        auto folder = engine::picturesFolderInUserDirs(text, home);
        if (folder && !folder->is_absolute()) __builtin_trap();
    }
    return 0;
}
