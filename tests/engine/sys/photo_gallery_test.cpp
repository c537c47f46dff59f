/*
 * Checks how the pictures folder is found, and how the desktop gallery asks for access and saves
 * PNG files there. The tests supply their own lookup function in place of the process environment
 * and point it at a temporary folder. A gallery has to be asked for access before it will save. A
 * save then gives the path of the new file or a failure, and a failed one must leave no file
 * behind.
 */
#include "engine/platform/photo_gallery_desktop.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/core/errors.h"
#include "engine/platform/sdl.h"
#include "tests/engine/sys/temp_folder.h"
#include "tests/unprivileged.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using engine::testing::TempFolder;

// The returned function owns its map, so it outlives the caller's. An absent name gives nullopt
// and a name set to "" gives an empty string, so the table below can test the two separately.
Environment environmentOf(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// --- where the pictures folder is ------------------------------------------------------

struct FolderCase {
    const char* name;
    std::map<std::string, std::string> environment;  // "@" stands for the test's folder
    const char* userDirs;                              // written to @/config/user-dirs.dirs; null: none
    std::optional<std::string> expected;               // "@" as above
};
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class PicturesFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Replaces one '@' per round until find() reports none. With the folder at /tmp/t, "@/home"
// becomes "/tmp/t/home". The text is taken by value, so the table row itself keeps its '@'.
std::string placed(std::string text, const fs::path& at) {
    for (std::size_t i; (i = text.find('@')) != std::string::npos;) text.replace(i, 1, at.string());
    return text;
}

TEST_P(PicturesFolderTest, FollowsTheEnvironmentThenUserDirsThenHome) {
    const FolderCase& c = GetParam();
    TempFolder folder;
    std::map<std::string, std::string> environment;
    for (const auto& [key, value] : c.environment) environment[key] = placed(value, folder.path());
    // Without this file the search has to go on to its next source. The path is the one meant by
    // the rows that set XDG_CONFIG_HOME to "@/config".
    if (c.userDirs) folder.write("config/user-dirs.dirs", placed(c.userDirs, folder.path()));
    auto found = picturesFolder(environmentOf(environment));
    if (!c.expected) {
        EXPECT_EQ(found, std::nullopt);
    } else {
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, fs::path(placed(*c.expected, folder.path())));
    }
}

// The wanted line stands after a comment and another folder's assignment, so it has to be picked
// by its key.
const char* kUserDirs = "# written by xdg-user-dirs-update\n"
                        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

// The rows walk down the order of the sources: the variable itself, the user-dirs file, Pictures
// under HOME, and then none. A relative value is passed over in both places, so "Pictures/../x"
// and "somewhere" together lead to @/home/Pictures. In the row with three assignments the indented
// second one counts and the one behind '#' does not, which gives @/b.
INSTANTIATE_TEST_SUITE_P(
    Sources, PicturesFolderTest,
    ::testing::Values(
        FolderCase{"TheEnvironmentComesFirst",
                   {{"HOME", "@/home"}, {"XDG_CONFIG_HOME", "@/config"}, {"XDG_PICTURES_DIR", "@/own"}}, kUserDirs,
                   "@/own"},
        FolderCase{"HomeIsExpandedInTheEnvironment", {{"HOME", "@/home"}, {"XDG_PICTURES_DIR", "$HOME/Fotos"}}, nullptr,
                   "@/home/Fotos"},
        FolderCase{"UserDirsInTheConfigFolder", {{"HOME", "@/home"}, {"XDG_CONFIG_HOME", "@/config"}}, kUserDirs,
                   "@/home/Bilder"},
        FolderCase{"TheLastAssignmentInUserDirsWins", {{"HOME", "@/home"}, {"XDG_CONFIG_HOME", "@/config"}},
                   "XDG_PICTURES_DIR=\"$HOME/A\"\n  XDG_PICTURES_DIR=\"@/b\"\n#XDG_PICTURES_DIR=\"$HOME/C\"\n", "@/b"},
        FolderCase{"ARelativeValueIsIgnored",
                   {{"HOME", "@/home"}, {"XDG_CONFIG_HOME", "@/config"}, {"XDG_PICTURES_DIR", "Pictures/../x"}},
                   "XDG_PICTURES_DIR=\"somewhere\"\n", "@/home/Pictures"},
        FolderCase{"AnEmptyValueCountsAsUnset", {{"HOME", "@/home"}, {"XDG_PICTURES_DIR", ""}}, nullptr,
                   "@/home/Pictures"},
        FolderCase{"WithoutAnyTheHomesPictures", {{"HOME", "@/home"}}, nullptr, "@/home/Pictures"},
        FolderCase{"WithoutHomeThereIsNone", {}, nullptr, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// --- permission and saving ----------------------------------------------------------------

SurfacePtr picture(int width, int height) {
    // SDL_FreeSurface travels with the pointer as its deleter, so callers do not free the surface
    // themselves.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
                         SDL_FreeSurface);
    // A null rectangle fills the whole surface, here with one opaque colour.
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 200, 30, 60, 255));
    return surface;
}

class PhotoGalleryTest : public ::testing::Test {
protected:
    // Gives a gallery that has already been asked, since savePng() fails before that. The callback
    // is left empty because these tests do not need the answer.
    DesktopPhotoGallery grantedGallery(const fs::path& pictures) {
        DesktopPhotoGallery gallery(environmentOf({{"HOME", folder.path().string()}, {"XDG_PICTURES_DIR", pictures.string()}}));
        gallery.requestAccess("Save to Photos", "May I?", {});
        return gallery;
    }
    TempFolder folder;
    // The sides differ, so a swap of width and height would show when the saved file is read back.
    Pixels pixels = adoptSurface(picture(75, 106));
};

TEST_F(PhotoGalleryTest, AsksOnceWithTheGivenTextsAndRemembersTheAnswer) {
    DesktopPhotoGallery gallery(environmentOf({{"HOME", folder.path().string()}}));
    EXPECT_EQ(gallery.access(), GalleryAccess::NotAsked);
    std::vector<bool> answers;
    // Both callbacks have run by the time the loop ends, as the answers are read straight after
    // it. The second answer comes from the remembered one, so there are two answers but one
    // request.
    for (int i = 0; i < 2; ++i) gallery.requestAccess("Title", "Body", [&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, (std::vector<bool>{true, true})) << "the desktop proceeds";
    ASSERT_EQ(gallery.requests().size(), 1u) << "the second save does not ask again";
    EXPECT_EQ(gallery.requests()[0].title, "Title");
    EXPECT_EQ(gallery.requests()[0].message, "Body");
}

TEST_F(PhotoGalleryTest, NothingIsWrittenBeforePermissionIsAsked) {
    DesktopPhotoGallery gallery(environmentOf({{"HOME", folder.path().string()}}));
    auto saved = gallery.savePng(pixels, "picture");
    EXPECT_FALSE(saved);
    // HOME alone would put the pictures here, so this shows that a save without access does not
    // even make the folder.
    EXPECT_FALSE(fs::exists(folder / "Pictures"));
}

TEST_F(PhotoGalleryTest, SavesAPngOfThePictureSizeAndNeverReplacesAnEarlierFile) {
    DesktopPhotoGallery gallery = grantedGallery(folder / "shots");  // missing: it is made
    // Occupies the number the third save would otherwise get: the saves give picture.png and
    // picture_2.png, then skip 3 and give picture_4.png.
    folder.write("shots/picture_3.png", "a photo from yesterday");
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        auto saved = gallery.savePng(pixels, "picture");
        ASSERT_TRUE(saved) << saved.error();
        names.push_back(saved.value().filename().string());
        // Decoding the file again shows that it holds a complete image, not just that a file of
        // that name exists.
        SurfacePtr back(IMG_Load(saved.value().c_str()), SDL_FreeSurface);
        ASSERT_TRUE(back) << IMG_GetError();
        EXPECT_EQ(back->w, 75);
        EXPECT_EQ(back->h, 106);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"picture.png", "picture_2.png"}));
    auto third = gallery.savePng(pixels, "picture");
    ASSERT_TRUE(third);
    EXPECT_EQ(third.value().filename(), "picture_4.png") << "picture_3.png was taken by another file";
    EXPECT_EQ(folder.contentOf("shots/picture_3.png"), "a photo from yesterday");
    EXPECT_EQ(folder.entries("shots"),
              (std::vector<std::string>{"picture.png", "picture_2.png", "picture_3.png", "picture_4.png"}))
        << "no half-written file stays behind";
}

TEST_F(PhotoGalleryTest, AReadOnlyFolderFailsAndLeavesNothing) {
    fs::create_directories(folder / "Pictures");
    test_privileges::asOrdinaryUser(folder.path(), [&] {
        // Read and execute permission stay, so the folder can still be listed below; what is taken
        // away is creating files in it. This has no effect on the superuser, hence the ordinary
        // user.
        fs::permissions(folder / "Pictures", fs::perms::owner_read | fs::perms::owner_exec);
        DesktopPhotoGallery gallery = grantedGallery(folder / "Pictures");
        auto saved = gallery.savePng(pixels, "picture");
        EXPECT_FALSE(saved);
        EXPECT_NE(saved.error().find("Pictures"), std::string::npos) << saved.error();
        EXPECT_TRUE(folder.entries("Pictures").empty());
    });
}

TEST_F(PhotoGalleryTest, AFullDiskFailsAndLeavesNothing) {
    DesktopPhotoGallery gallery = grantedGallery(folder / "Pictures");
    fs::create_directories(folder / "Pictures");
    // 400 by 400 pixels of 4 bytes are 640,000 bytes before compression, against a limit of 4096
    // below.
    SurfacePtr large = picture(400, 400);
    // Noise does not compress, so the PNG is far larger than the limit.
    for (int y = 0; y < large->h; ++y) {
        // The pitch is a row's length in bytes and may exceed the width times 4, so the offset is
        // added to a byte pointer before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(large->pixels) + y * large->pitch);
        // The products are unsigned and simply wrap on overflow. The mask sets the top byte, which
        // is alpha in this format, to opaque.
        for (int x = 0; x < large->w; ++x) row[x] = 0xff000000u | static_cast<Uint32>((x * 2654435761u) ^ (y * 40503u));
    }
    // Declared outside the block because the limit has to end before the checks, while the result
    // is still needed for them. It starts as a failure only to have a value.
    Result<fs::path> saved = Failure{""};
    {
        engine::testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        saved = gallery.savePng(adoptSurface(std::move(large)), "picture");
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(folder.entries("Pictures").empty());
}

TEST_F(PhotoGalleryTest, APicturesPathThatIsAFileFails) {
    folder.write("Pictures", "not a folder");
    DesktopPhotoGallery gallery = grantedGallery(folder / "Pictures");
    // Trouble on the disk comes back as a failed result, unlike the bad stems in the next test,
    // which throw.
    EXPECT_FALSE(gallery.savePng(pixels, "picture"));
    EXPECT_EQ(folder.contentOf("Pictures"), "not a folder");
}

TEST_F(PhotoGalleryTest, AStemThatIsNotAPlainNameIsMisuse) {
    DesktopPhotoGallery gallery = grantedGallery(folder / "Pictures");
    // One stem for each broken rule: empty, climbing out of the folder, holding a separator, and
    // starting with a dot.
    for (const char* stem : {"", "../picture", "a/b", ".hidden"}) {
        EXPECT_THROW(gallery.savePng(pixels, stem), ProgrammingError) << stem;
    }
}

}  // namespace
}  // namespace engine
