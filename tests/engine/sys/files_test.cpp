#include "engine/sys/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ostream>

#include "tests/engine/sys/temp_folder.h"
#include "tests/test_names.h"
#include "tests/unprivileged.h"

namespace engine {
namespace {

using engine::testing::TempFolder;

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

    TempFolder root;
    Files files;
};

TEST_F(FilesTest, ReplaceThenReadGivesTheExactBytes) {
    std::string content("line one\r\nzero \0 byte\xff", 22);
    content += std::string(200'000, 'x');  // more than one read buffer
    ASSERT_TRUE(files.replace(Folder::Documents, "data.json", content));
    EXPECT_EQ(files.read(Folder::Documents, "data.json"), content);
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
}

TEST_F(FilesTest, ReplaceOverwritesWholeAndLeavesNoTemporaries) {
    root.write("docs/data.json", std::string(1000, 'o'));
    ASSERT_TRUE(files.replace(Folder::Documents, "data.json", "new"));
    EXPECT_EQ(root.contentOf("docs/data.json"), "new");
    ASSERT_TRUE(files.replace(Folder::Documents, "data.json", ""));
    EXPECT_EQ(files.read(Folder::Documents, "data.json"), "");
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
}

TEST_F(FilesTest, ReplaceCreatesMissingSubFolders) {
    ASSERT_TRUE(files.replace(Folder::Cache, "Promo/Icons/app.png", "png"));
    EXPECT_EQ(root.contentOf("cache/Promo/Icons/app.png"), "png");
}

TEST_F(FilesTest, ReplaceOfAFolderFailsAndKeepsIt) {
    root.write("docs/level_1.png/inside", "kept");
    EXPECT_FALSE(files.replace(Folder::Documents, "level_1.png", "new"));
    EXPECT_EQ(root.contentOf("docs/level_1.png/inside"), "kept");
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"level_1.png"});
}

TEST_F(FilesTest, ReplaceBelowAFileFails) {
    root.write("docs/plain", "kept");
    EXPECT_FALSE(files.replace(Folder::Documents, "plain/data.json", "new"));
    EXPECT_EQ(root.contentOf("docs/plain"), "kept");
}

TEST_F(FilesTest, ReplaceInAReadOnlyFolderFailsAndKeepsTheOldFile) {
    root.write("docs/data.json", "old");
    test_privileges::asOrdinaryUser(root.path(), [&] {
        std::filesystem::permissions(root / "docs",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(files.replace(Folder::Documents, "data.json", "new"));
        std::filesystem::permissions(root / "docs", std::filesystem::perms::owner_all);
        EXPECT_EQ(root.contentOf("docs/data.json"), "old");
        EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
    });
}

// A write that stops half-way (here: the file-size limit, as a full disk would) must
// not reach the target, and its temporary must go.
TEST_F(FilesTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
    root.write("docs/data.json", "old");
    bool replaced;
    {
        testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        replaced = files.replace(Folder::Documents, "data.json", std::string(100'000, 'n'));
    }

    EXPECT_FALSE(replaced);
    EXPECT_EQ(root.contentOf("docs/data.json"), "old");
    EXPECT_EQ(documentEntries(), std::vector<std::string>{"data.json"});
}

TEST_F(FilesTest, TheResourceFolderIsNotWritten) {
    EXPECT_FALSE(files.replace(Folder::Resource, "settings.json", "{}"));
    EXPECT_FALSE(std::filesystem::exists(root / "res" / "settings.json"));
}

TEST_F(FilesTest, ReadOfAMissingFileOrAFolderIsAbsent) {
    EXPECT_FALSE(files.read(Folder::Documents, "missing.json"));
    root.write("docs/sub/x", "x");
    EXPECT_FALSE(files.read(Folder::Documents, "sub"));
}

TEST_F(FilesTest, TheWritableFoldersAreCreated) {
    for (const char* folder : {"docs", "tmp", "cache"}) EXPECT_TRUE(std::filesystem::is_directory(root / folder));
    EXPECT_FALSE(std::filesystem::exists(root / "res"));
}

struct NameCase {
    std::string_view name;
    std::optional<std::string_view> inside;  ///< expected path below the folder; absent = refused
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << "'" << c.name.substr(0, c.name.find('\0')) << "'"; }

class FileNames : public FilesTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, StayInsideTheirFolderOrAreRefused) {
    auto path = files.path(Folder::Documents, GetParam().name);
    if (!GetParam().inside) {
        EXPECT_FALSE(path) << path->string();
        EXPECT_FALSE(files.replace(Folder::Documents, GetParam().name, "x"));
        return;
    }
    ASSERT_TRUE(path);
    const auto& folder = files.folder(Folder::Documents);
    auto expected = GetParam().inside->empty() ? folder : (folder / *GetParam().inside).lexically_normal();
    EXPECT_EQ(path->lexically_normal(), expected);
}

using namespace std::string_view_literals;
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
    EXPECT_FALSE(files.replace(Folder::Documents, "../escaped.json", "x"));
    EXPECT_FALSE(std::filesystem::exists(root / "escaped.json"));
}

TEST(FilesForLaunch, DefaultsArePerUserFoldersAndTheBuildsResources) {
    TempFolder home;
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    Files files = Files::forLaunch(LaunchOptions{}, home / "build-resources", "some-app");
    if (saved) {
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }

    auto perUser = home.path() / "some-app";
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
    options.documents = root / "a" / "b" / "docs";
    options.cache = root / "cache";
    options.temporary = root / "tmp";
    options.settingsFile = root / "deploy.json";
    Files files = Files::forLaunch(options, "/nowhere", "some-app");
    EXPECT_EQ(files.folder(Folder::Resource), root / "res");
    EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "docs"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "cache"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "tmp"));
    EXPECT_EQ(files.settingsFile(), root / "deploy.json");
}

}  // namespace
}  // namespace engine
