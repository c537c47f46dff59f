/*
 * Checks that Files maps names to paths inside its folders, reads whole files and replaces them so
 * that a failed save leaves the old content. Tests set up a temporary root directly on disk, act
 * through Files and then look at the disk again, often listing the documents folder to prove that
 * no temporary stayed behind. Further tests cover the removal of stale temporaries and the folders
 * that Files::forLaunch picks from options or defaults. Some tests change state beyond the root,
 * such as permissions, the file-size limit or an environment variable, and put it back before they
 * finish.
 */
#include "engine/sys/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>

#include "tests/engine/sys/temp_folder.h"
#include "tests/test_names.h"
#include "tests/unprivileged.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

// Shares one root and one Files over it. The root needs no set-up for documents, tmp and cache,
// because constructing Files creates them.
class FilesTest : public ::testing::Test {
protected:
    FilesTest()
        : files(FolderPaths{.resource = root / "res",
                            .documents = root / "docs",
                            .temporary = root / "tmp",
                            .cache = root / "cache",
                            .settingsFile = root / "res" / "settings.json"}) {}

    /// Entries of the documents folder other than the ones named, e.g. left-over temporaries.
    std::vector<std::string> documentEntries() const { return root.entries("docs"); }

    // Must stay declared before files: members are initialised in declaration order, and the
    // folder paths given to files are built from root.
    TempFolder root;
    Files files;
};

TEST_F(FilesTest, ReplaceThenReadGivesTheExactBytes) {
    // The explicit length 22 keeps the zero byte and what follows; without it the string would end
    // after "zero ", at 15 characters.
    std::string content("line one\r\nzero \0 byte\xff", 22);
    content += std::string(200'000, 'x');  // more than one read buffer
    ASSERT_TRUE(files.replace(Folder::Documents, "data.json", content));
    EXPECT_EQ(files.read(Folder::Documents, "data.json"), content);
    // The whole listing is compared, so a leftover temporary would fail the test even though the
    // data is right.
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
}

TEST_F(FilesTest, ReplaceOverwritesWholeAndLeavesNoTemporaries) {
    // The old content is longer than the new: writing "new" in place without truncating would
    // leave 997 old bytes behind it.
    root.write("docs/data.json", std::string(1000, 'o'));
    ASSERT_TRUE(files.replace(Folder::Documents, "data.json", "new"));
    EXPECT_EQ(root.contentOf("docs/data.json"), "new");
    ASSERT_TRUE(files.replace(Folder::Documents, "data.json", ""));
    // An empty file reads as an empty string, which is different from the absent result for a
    // missing file.
    EXPECT_EQ(files.read(Folder::Documents, "data.json"), "");
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
}

TEST_F(FilesTest, ReplaceCreatesMissingSubFolders) {
    ASSERT_TRUE(files.replace(Folder::Cache, "Promo/Icons/app.png", "png"));
    EXPECT_EQ(root.contentOf("cache/Promo/Icons/app.png"), "png");
}

TEST_F(FilesTest, ReplaceOfAFolderFailsAndKeepsIt) {
    // The target name is taken by a folder that is not empty, which a rename cannot replace with a
    // file. The temporary must then be removed as well.
    root.write("docs/level_1.png/inside", "kept");
    EXPECT_FALSE(files.replace(Folder::Documents, "level_1.png", "new"));
    EXPECT_EQ(root.contentOf("docs/level_1.png/inside"), "kept");
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"level_1.png"});
}

TEST_F(FilesTest, ReplaceBelowAFileFails) {
    // The parent of the target is a regular file, so the missing sub-folder cannot be created.
    root.write("docs/plain", "kept");
    EXPECT_FALSE(files.replace(Folder::Documents, "plain/data.json", "new"));
    EXPECT_EQ(root.contentOf("docs/plain"), "kept");
}

TEST_F(FilesTest, ReplaceInAReadOnlyFolderFailsAndKeepsTheOldFile) {
    root.write("docs/data.json", "old");
    // Permission bits do not stop the superuser, so the body runs as an ordinary user; otherwise
    // the replace would succeed in a test run as root.
    test_privileges::asOrdinaryUser(root.path(), [&] {
        std::filesystem::permissions(root / "docs",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(files.replace(Folder::Documents, "data.json", "new"));
        // Reached even when the expectation above fails, since EXPECT does not leave the function.
        // Write permission on the folder is needed to delete its entries later.
        std::filesystem::permissions(root / "docs", std::filesystem::perms::owner_all);
        EXPECT_EQ(root.contentOf("docs/data.json"), "old");
        EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
    });
}

// A write that stops half-way (here: the file-size limit, as a full disk would) must
// not reach the target, and its temporary must go.
TEST_F(FilesTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
    root.write("docs/data.json", "old");
    // Declared outside the block so that the result is checked after the limit has gone out of
    // scope.
    bool replaced;
    {
        testing::FileSizeLimit limit(4096);
        // Without a working limit the write would simply succeed and the test would prove nothing
        // about failures.
        ASSERT_TRUE(limit.active());
        // 100,000 bytes against a limit of 4096: the write can begin but not finish.
        replaced = files.replace(Folder::Documents, "data.json", std::string(100'000, 'n'));
    }

    EXPECT_FALSE(replaced);
    EXPECT_EQ(root.contentOf("docs/data.json"), "old");
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
}

TEST_F(FilesTest, TheResourceFolderIsNotWritten) {
    EXPECT_FALSE(files.replace(Folder::Resource, "settings.json", "{}"));
    // The refusal must come before any file is created, not merely be reported afterwards.
    EXPECT_FALSE(std::filesystem::exists(root / "res" / "settings.json"));
}

TEST_F(FilesTest, ReadOfAMissingFileOrAFolderIsAbsent) {
    EXPECT_FALSE(files.read(Folder::Documents, "missing.json"));
    root.write("docs/sub/x", "x");
    EXPECT_FALSE(files.read(Folder::Documents, "sub"));
}

// Whole-file reads take regular files only: a FIFO would block the read (and with it
// start-up) forever, and a device such as /dev/zero never ends.
TEST_F(FilesTest, ReadRefusesSpecialFilesWithoutWaiting) {
    // Nobody opens the FIFO for writing, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo((root / "docs" / "fifo.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", root / "docs" / "zero.json");
    // The link's target decides, not the link itself: this one leads to the FIFO and must be
    // refused like it.
    std::filesystem::create_symlink(root / "docs" / "fifo.json", root / "docs" / "link-to-fifo.json");
    for (const char* name : {"fifo.json", "zero.json", "link-to-fifo.json"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files.read(Folder::Documents, name));
    }
}

TEST_F(FilesTest, ReadRefusesFilesOverTheSizeLimit) {
    root.write("docs/big.json", std::string(1000, 'x'));
    // The limit is inclusive: 1000 bytes are refused at 999 and returned in full at 1000.
    EXPECT_FALSE(readWholeFile(root / "docs" / "big.json", 999));
    EXPECT_EQ(readWholeFile(root / "docs" / "big.json", 1000), std::string(1000, 'x'));
}

// A save killed between creating its temporary and renaming it leaves
// ".data.json.<16 hex>.tmp" behind; start-up removes those, and only those.
TEST_F(FilesTest, StaleTemporariesAreRemovedAndNothingElse) {
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Sets a file's time one hour back, well before the run start used below.
    auto age = [&](const std::string& name) { std::filesystem::last_write_time(root / "docs" / name, before); };
    const std::vector<std::string> stale{".data.json.0123456789abcdef.tmp", ".level_3.png.fedcba9876543210.tmp"};
    const std::vector<std::string> kept{
        "data.json",
        ".data.json.0123456789ABCDEF.tmp",  // not our digits
        ".data.json.0123456789abcde.tmp",   // one digit short
        "data.json.0123456789abcdef.tmp",   // no leading dot
        ".data.json.0123456789abcdef.tmp.keep",
        ".fresh.json.0123456789abcdef.tmp",  // written during this run
    };
    for (const auto& name : stale) {
        root.write("docs/" + name, "half a save");
        age(name);
    }
    for (const auto& name : kept) {
        root.write("docs/" + name, "mine");
        // This file keeps its current time, so its name matches the pattern and only its age
        // protects it.
        if (name != ".fresh.json.0123456789abcdef.tmp") age(name);
    }
    // Both names match the pattern, but neither entry is a regular file, so both must stay. The
    // link points at data.json, which was aged above.
    std::filesystem::create_directories(root / "docs" / ".folder.0123456789abcdef.tmp");
    std::filesystem::create_symlink(root / "docs" / "data.json", root / "docs" / ".link.0123456789abcdef.tmp");

    // One minute ago lies between the aged files, an hour old, and the fresh one written just now.
    const auto runStart = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    EXPECT_EQ(removeStaleTemporaries(root / "docs", runStart), stale.size());
    std::vector<std::string> expected = kept;
    expected.push_back(".folder.0123456789abcdef.tmp");
    expected.push_back(".link.0123456789abcdef.tmp");
    // The listing is compared as a vector, where order counts, so the expected names are sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(documentEntries(), expected);
}

TEST_F(FilesTest, TheWritableFoldersAreCreated) {
    for (const char* folder : {"docs", "tmp", "cache"}) EXPECT_TRUE(std::filesystem::is_directory(root / folder));
    // The resource folder is only read from, so a missing one is not created.
    EXPECT_FALSE(std::filesystem::exists(root / "res"));
}

struct NameCase {
    std::string_view name;
    // An empty path is a third case: the name is accepted and means the folder itself.
    std::optional<std::string_view> inside;  ///< expected path below the folder; absent = refused
};

// GoogleTest calls this to show the parameter. The text is cut at the first zero byte; without
// one, find gives npos and the name is shown whole.
void PrintTo(const NameCase& c, std::ostream* out) { *out << "'" << c.name.substr(0, c.name.find('\0')) << "'"; }

class FileNames : public FilesTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, StayInsideTheirFolderOrAreRefused) {
    auto path = files.path(Folder::Documents, GetParam().name);
    if (!GetParam().inside) {
        EXPECT_FALSE(path) << path->string();
        // Writing must apply the same check as path, so a refused name cannot get in through
        // replace.
        EXPECT_FALSE(files.replace(Folder::Documents, GetParam().name, "x"));
        return;
    }
    ASSERT_TRUE(path);
    const auto& folder = files.folder(Folder::Documents);
    // Appending an empty path would add a trailing separator and make the paths unequal, so that
    // case compares with the folder itself. Otherwise both sides are normalised: "./x.json" and
    // "x.json" meet at the same path.
    auto expected = GetParam().inside->empty() ? folder : (folder / *GetParam().inside).lexically_normal();
    EXPECT_EQ(path->lexically_normal(), expected);
}

using namespace std::string_view_literals;
// A ".." part is refused even where the result would stay inside, as in "a/../x", while "." is
// accepted. Absolute names are refused because appending one to a path replaces the folder
// altogether. The sv suffix on the last name keeps its zero byte and the climbing part after it.
INSTANTIATE_TEST_SUITE_P(Table, FileNames,
                         ::testing::Values(NameCase{"data.json", "data.json"},
                                           NameCase{"Resource/Images/a.png", "Resource/Images/a.png"},
                                           NameCase{"./x.json", "x.json"},
                                           NameCase{"", ""},
                                           NameCase{"..", std::nullopt},
                                           NameCase{"../x", std::nullopt},
                                           NameCase{"a/../../x", std::nullopt},
                                           NameCase{"a/../x", std::nullopt},
                                           NameCase{"/etc/passwd", std::nullopt},
                                           NameCase{"//x", std::nullopt},
                                           NameCase{"x\0/../../y"sv, std::nullopt}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, testCase.param.name); });

TEST_F(FilesTest, ARefusedNameWritesNothingOutside) {
    // The documents folder lies directly below root, so an unchecked name would create
    // root/escaped.json.
    EXPECT_FALSE(files.replace(Folder::Documents, "../escaped.json", "x"));
    EXPECT_FALSE(std::filesystem::exists(root / "escaped.json"));
}

TEST(FilesForLaunch, DefaultsArePerUserFoldersAndTheBuildsResources) {
    TempFolder home;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may become invalid once setenv changes the variable.
    std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    Files files = Files::forLaunch(LaunchOptions{}, home / "build-resources", "some-app");
    // Restored before the first expectation, so a failing check cannot leak the changed variable
    // into later tests. A variable that was unset is removed again rather than left empty.
    if (saved) {
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }

    auto perUser = home.path() / "some-app";
    // The trailing "" adds a separator, and path comparison counts it: the per-user folders end
    // with one, unlike the resource folder below.
    EXPECT_EQ(files.folder(Folder::Documents).lexically_normal(), perUser / "documents" / "");
    EXPECT_EQ(files.folder(Folder::Cache).lexically_normal(), perUser / "cache" / "");
    EXPECT_EQ(files.folder(Folder::Temporary).lexically_normal(), perUser / "temp" / "");
    for (Folder folder : {Folder::Documents, Folder::Cache, Folder::Temporary}) {
        EXPECT_TRUE(std::filesystem::is_directory(files.folder(folder))) << name(folder);
    }
    EXPECT_EQ(files.folder(Folder::Resource), home / "build-resources");
    EXPECT_EQ(files.settingsFile(), home / "build-resources" / "settings.json");
}

TEST(FilesForLaunch, TheCommandLineChoosesAndNestedFoldersAreCreated) {
    TempFolder root;
    LaunchOptions options;
    options.resources = root / "res";
    // None of the three levels exists yet, so the missing parents must be created too.
    options.documents = root / "a" / "b" / "docs";
    options.cache = root / "cache";
    options.temporary = root / "tmp";
    options.settingsFile = root / "deploy.json";
    // The options override the fallback resource folder, so "/nowhere" must not show up in any
    // result.
    Files files = Files::forLaunch(options, "/nowhere", "some-app");
    EXPECT_EQ(files.folder(Folder::Resource), root / "res");
    EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "docs"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "cache"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "tmp"));
    EXPECT_EQ(files.settingsFile(), root / "deploy.json");
}

}  // namespace
}  // namespace engine
