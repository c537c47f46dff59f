// Part files of downloads that a killed process left behind: the same names on every
// platform, since the HTTP implementations share openPartFile's pattern.

#include <filesystem>
#include <string>

#include "engine/net/http.h"
#include "engine/sys/files.h"

namespace engine::net {

std::size_t removeStaleDownloads(const std::filesystem::path& folder, std::filesystem::file_time_type before) {
    return removeStaleFiles(folder, before, [](const std::string& name) {
        // "." + target name + "." + six letters or digits (mkstemps) + ".part", as openPartFile makes them.
        constexpr std::size_t kTail = 1 + 6 + 5;
        if (name.size() < 1 + 1 + kTail || name[0] != '.' || !name.ends_with(".part")) return false;
        const std::size_t dot = name.size() - kTail;
        if (name[dot] != '.') return false;
        for (std::size_t i = dot + 1; i < dot + 7; ++i) {
            const char c = name[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
        }
        return true;
    });
}

}  // namespace engine::net
