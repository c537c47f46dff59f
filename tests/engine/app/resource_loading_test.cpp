/*
 * Checks that the engine loads files by folder and name, and that a name cannot reach outside its
 * folder. The fixture builds a small folder tree in the system's temporary directory and starts a
 * headless engine on it, so the files exist before the engine does. The tests then ask only the
 * engine for textures, texts and sounds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/app/engine.h"
#include "engine/audio/audio.h"
#include "engine/display/texture.h"

namespace engine {
namespace {

// A resource folder of our own: one picture, one text, one sound-less name.
class ResourceLoading : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time apart; leftovers under the same
    // name are cleared first.
    ResourceLoading() : dir(std::filesystem::temp_directory_path() / ("resource-loading-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "res/Resource/Images");
        std::filesystem::copy_file(std::filesystem::path(TEST_RESOURCE_DIR) / "Resource/Images/Buttons/undo.png",
                                   dir / "res/Resource/Images/undo.png");
        std::ofstream(dir / "res/Resource/notes.txt") << "hello";
        // Lies beside res, so "../outside.txt" names a file that exists: getting nothing means the
        // name was refused, not that the file was missing.
        std::ofstream(dir / "outside.txt") << "secret";
        engine = std::make_unique<Engine>(LaunchOptions{.mode = RunMode::Headless,
                                                        .resources = dir / "res",
                                                        .documents = dir / "docs",
                                                        .cache = dir / "cache",
                                                        .temporary = dir / "tmp",
                                                        .screen = {480, 320}},
                                          dir / "res", nullptr);
    }
    ~ResourceLoading() override {
        // The engine goes first, while the folders it was given still exist.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(ResourceLoading, LoadsByFolderAndNameInOneCall) {
    auto texture = engine->loadTexture(Folder::Resource, "Resource/Images/undo.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(texture->pixelWidth(), 0);
    // Compares pointers: the second call must return the same texture object.
    EXPECT_EQ(engine->loadTexture(Folder::Resource, "Resource/Images/undo.png"), texture) << "through the cache";
    EXPECT_EQ(engine->readText(Folder::Resource, "Resource/notes.txt"), "hello");
}

TEST_F(ResourceLoading, MissingFilesAndNamesThatLeaveTheFolderGiveNothing) {
    EXPECT_EQ(engine->loadTexture(Folder::Resource, "Resource/Images/none.png"), nullptr);
    EXPECT_EQ(engine->readText(Folder::Resource, "../outside.txt"), std::nullopt);
    // Joining a folder and an absolute path with std::filesystem yields the absolute path alone,
    // so such names need refusing too.
    EXPECT_EQ(engine->loadTexture(Folder::Resource, "/etc/hostname"), nullptr);
    // Unlike textures, sounds that cannot be loaded come back as an empty object, not as null.
    auto sound = engine->loadSound(Folder::Resource, "../outside.txt");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->empty());
    EXPECT_TRUE(engine->loadStream(Folder::Resource, "Resource/Sounds/none.mp3")->empty());
}

}  // namespace
}  // namespace engine
