/*
 * Test classes inherit PromoFixture beside their gtest base, so each test starts with new folders,
 * new global state and modules built over them. A test sets the state, the rotation data or a
 * promo document, calls the modules, then checks returned values, files on disk and captured log
 * lines. The rotation data is shared: a change made through data is what info works with next.
 * tinyPng stands apart and supplies image bytes.
 */
#pragma once
// The promo modules over folders of their own: a resource, documents and cache
// folder in a temporary folder, a logger whose lines the test can read, and the
// global state they share.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/promo/promo_config.h"
#include "app/promo/promo_data.h"
#include "app/promo/promo_info.h"
#include "app/shell/global_state.h"
#include "app/shell/logger.h"
#include "engine/sys/files.h"
#include "tests/engine/sys/temp_folder.h"

namespace app::test {

class PromoFixture {
public:
    /// `initialise`: establish test promo settings (the loader tests leave that to the loader).
    explicit PromoFixture(bool initialise = true)
        : files(engine::FolderPaths{.resource = temp.path() / "res",
                                    .documents = temp.path() / "docs",
                                    .temporary = temp.path() / "tmp",
                                    .cache = temp.path() / "cache"}),
          logger([this](std::string_view text) { lines.emplace_back(text); }) {
        std::filesystem::create_directories(temp.path() / "res");
        logger.setLogLevel(LEVELS::DUMP);
        state.Market = engine::Market::Google;
        state.packageName = "com.example.dinocolouring";
        data = std::make_unique<PromoData>(files, logger);
        info = std::make_unique<PromoInfo>(state, logger, *data, random, PromoDevice{});
        if (!initialise) return;
        PromoConfig config;
        config.urlBase = "http://promo.test/xp/";
        config.localUrlBase = "http://127.0.0.1:8080/xp/";
        info->init(config);
    }

    /// Writes `content` to `name` inside `folder`, creating sub-folders.
    void write(engine::Folder folder, const std::string& name, const std::string& content) {
        std::filesystem::path file = files.folder(folder) / name;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps line endings as given, and the temporary stream closes at the end of
        // the statement, so the content can be read back at once.
        std::ofstream(file, std::ios::binary) << content;
    }
    // A missing file and an empty one both come back as empty text.
    std::string read(engine::Folder folder, const std::string& name) const {
        return files.read(folder, name).value_or("");
    }
    // Matches part of a line. This class does not clear lines, so a message from an earlier step
    // of the test counts too.
    bool logged(std::string_view part) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }
    std::size_t countLogged(std::string_view part) const {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
    }

    // Members are built in this order and destroyed in reverse: files needs temp's path, the
    // logger callback appends to lines, and the two modules go before what they were built on.
    engine::testing::TempFolder temp;
    engine::Files files;
    std::vector<std::string> lines;
    Logger logger;
    GlobalState state;
    std::mt19937 random{7};
    std::unique_ptr<PromoData> data;
    std::unique_ptr<PromoInfo> info;
};

/// A small valid PNG (one opaque pixel).
inline std::string tinyPng() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
        0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the ninth byte is zero; a string made from the pointer alone
    // would end after eight bytes.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace app::test
