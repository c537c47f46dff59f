/*
 * Checks what the engine hands back when textures, text, sounds and streams are asked for by
 * folder and name, using a small throwaway resource folder on disk. The fixture builds that folder
 * and a headless engine before a test and removes both afterwards. The cases are a name that
 * resolves, a name with no file behind it and a name that points outside the folder; they differ
 * in whether the caller gets null, no value or an empty sound.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/runtime/engine.h"
#include "engine/audio/audio.h"
#include "engine/display/texture.h"

namespace engine {
namespace {

// A resource folder of our own: one picture, one text, one sound-less name.
class ResourceLoading : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, so it is cleared before it is filled.
    ResourceLoading() : dir(std::filesystem::temp_directory_path() / ("resource-loading-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "res/Resource/Images");
        std::filesystem::copy_file(std::filesystem::path(TEST_RESOURCE_DIR) / "Resource/Images/Buttons/undo.png",
                                   dir / "res/Resource/Images/undo.png");
        std::ofstream(dir / "res/Resource/notes.txt") << "hello";
        // Lies beside `res`, not in it, so `../outside.txt` names a file that exists: an empty
        // answer cannot be put down to a missing file.
        std::ofstream(dir / "outside.txt") << "secret";
        engine = std::make_unique<Engine>(LaunchOptions{.mode = RunMode::Headless,
                                                        .resources = dir / "res",
                                                        .documents = dir / "docs",
                                                        .cache = dir / "cache",
                                                        .temporary = dir / "tmp",
                                                        .screen = {480, 320}},
                                          AppIdentity{.name = "Test", .folderName = "engine-test"}, dir / "res",
                                          nullptr);
    }
    ~ResourceLoading() override {
        // The engine goes before its document, cache and temporary folders are deleted.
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
    // Compares the objects, not the pixels: decoding the file a second time would give another
    // object and fail here.
    EXPECT_EQ(engine->loadTexture(Folder::Resource, "Resource/Images/undo.png"), texture) << "through the cache";
    EXPECT_EQ(engine->readText(Folder::Resource, "Resource/notes.txt"), "hello");
}

TEST_F(ResourceLoading, MissingFilesAndNamesThatLeaveTheFolderGiveNothing) {
    EXPECT_EQ(engine->loadTexture(Folder::Resource, "Resource/Images/none.png"), nullptr);
    EXPECT_EQ(engine->readText(Folder::Resource, "../outside.txt"), std::nullopt);
    EXPECT_EQ(engine->loadTexture(Folder::Resource, "/etc/hostname"), nullptr);
    auto sound = engine->loadSound(Folder::Resource, "../outside.txt");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->empty());
    EXPECT_TRUE(engine->loadStream(Folder::Resource, "Resource/Sounds/none.mp3")->empty());
    EXPECT_EQ(engine->loadBlurredTexture(Folder::Resource, "../outside.txt", 4), nullptr);
}

// Callers that skip playing without a sound ask for null on a refused name; a file
// that is only missing still gives the empty sound, as for every other caller.
TEST_F(ResourceLoading, SoundLoadersSayWhatARefusedNameGives) {
    struct Case {
        const char* name;
        RefusedName refused;
        bool null;
    };
    // Four rows with two loaders give eight checks. `../outside.txt` appears under both settings,
    // so only the setting can explain null in one row and an empty sound in the other.
    for (const Case& c : {Case{"../outside.txt", RefusedName::Nothing, true},
                          Case{"/etc/hostname", RefusedName::Nothing, true},
                          Case{"../outside.txt", RefusedName::Silent, false},
                          Case{"Resource/Sounds/none.mp3", RefusedName::Nothing, false}}) {
        for (bool stream : {false, true}) {
            auto sound = stream ? engine->loadStream(Folder::Resource, c.name, c.refused)
                                : engine->loadSound(Folder::Resource, c.name, c.refused);
            EXPECT_EQ(sound == nullptr, c.null) << c.name << (stream ? " as a stream" : " as a sound");
            if (sound) {
                EXPECT_TRUE(sound->empty()) << c.name;
            }
        }
    }
}

TEST_F(ResourceLoading, BlurredTexturesLoadByFolderAndName) {
    auto blurred = engine->loadBlurredTexture(Folder::Resource, "Resource/Images/undo.png", 4);
    ASSERT_NE(blurred, nullptr);
    auto plain = engine->loadTexture(Folder::Resource, "Resource/Images/undo.png");
    // The blurred texture was loaded first, so a cache that looked only at the file name would
    // return it for the plain request too.
    EXPECT_NE(blurred, plain) << "a blurred copy, not the plain one";
    EXPECT_EQ(blurred->pixelWidth(), plain->pixelWidth());
}

}  // namespace
}  // namespace engine
