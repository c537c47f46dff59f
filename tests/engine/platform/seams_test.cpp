// The drawing, text and sound libraries stay behind the engine's platform layer: no
// engine header outside engine/platform, and nothing in app/, names one of their
// types or includes one of their headers, so a port changes engine/platform only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Seam {
    const char* folder;     ///< below the source tree
    const char* extension;  ///< the files it looks at; empty: every file
    const char* except;     ///< a subfolder left out; empty: none
};

/// "file:line: text" for every line of `seam`'s files that names the libraries.
std::vector<std::string> crossings(const Seam& seam) {
    const std::filesystem::path root = std::filesystem::path(TEST_SOURCE_DIR) / seam.folder;
    const std::string except = *seam.except ? (root / seam.except).string() : std::string();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (*seam.extension && entry.path().extension() != seam.extension) continue;
        if (!except.empty() && path.rfind(except + "/", 0) == 0) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            for (const char* name : {"SDL_", "TTF_", "IMG_", "Mix_", "<SDL"}) {
                if (line.find(name) != std::string::npos) {
                    found.push_back(path + ":" + std::to_string(number) + ": " + line);
                    break;
                }
            }
        }
    }
    return found;
}

TEST(Seams, TheLibrariesStayInsideThePlatformLayer) {
    for (const Seam& seam : {Seam{"engine", ".h", "platform"}, Seam{"app", "", ""}}) {
        for (const std::string& line : crossings(seam)) ADD_FAILURE() << line;
    }
}

TEST(Seams, TheCheckSeesTheLibrariesWhereTheyBelong) {
    EXPECT_FALSE(crossings(Seam{"engine/platform", ".h", ""}).empty()) << "engine/platform/sdl.h names SDL";
}

}  // namespace
}  // namespace engine
