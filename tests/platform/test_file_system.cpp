#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using velora::platform::FileError;
using velora::platform::NewFile;
namespace fs = std::filesystem;
namespace platform = velora::platform;

// A fresh folder named with non-ASCII letters and a space (as operators'
// folders are), removed with its contents afterwards.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = "velora platform \xC3\x9C\xC3\xA7\xC3\xB8-" +
                                 std::to_string(platform::ProcessId()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = fs::temp_directory_path() / platform::PathFromUtf8(name);
        fs::remove_all(folder_);
        ASSERT_TRUE(platform::CreateFolders(folder_ / "sub", nullptr));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path At(const std::string& utf8_name) const { return folder_ / platform::PathFromUtf8(utf8_name); }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteWhole(const fs::path& path, const std::string& bytes) {
        FileError error;
        auto file = NewFile::Create(path, &error);
        ASSERT_TRUE(file) << error.text;
        ASSERT_TRUE(file->Write(bytes, &error)) << error.text;
        ASSERT_TRUE(file->FlushToDisk(&error)) << error.text;
        ASSERT_TRUE(file->Close(&error)) << error.text;
    }
    fs::path folder_;
};

TEST_F(FileSystemTest, Utf8NamesRoundTripThroughPaths) {
    for (const std::string name :
         {"plain.csv", "with space.csv", "PENJUALAN \xE2\x82\xAC \xC3\xA9t\xC3\xA9.csv",
          "\xE6\x97\xA5\xE6\x9C\xAC.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::Utf8FromPath(platform::PathFromUtf8(name)), name);
        WriteWhole(At(name), "bytes of " + name);
        EXPECT_EQ(Read(At(name)), "bytes of " + name);
    }
}

TEST_F(FileSystemTest, CreateNeverOpensAnExistingName) {
    WriteWhole(At("taken.csv"), "old");
    FileError error;
    EXPECT_FALSE(NewFile::Create(At("taken.csv"), &error));
    EXPECT_TRUE(error.exists);
    EXPECT_FALSE(error.text.empty());
    EXPECT_EQ(Read(At("taken.csv")), "old");
}

// A download is private to its owner from its first byte, whatever the
// umask. Windows files take their folder's rights instead.
TEST_F(FileSystemTest, OwnerOnlyFilesAreNeverReadableByOthers) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files take their folder's rights";
#endif
    FileError error;
    ASSERT_TRUE(NewFile::Create(At("private.part"), &error, platform::NewFileReaders::kOwnerOnly))
        << error.text;
    EXPECT_EQ(fs::status(At("private.part")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileSystemTest, CreateInMissingFolderSaysWhy) {
    FileError error;
    EXPECT_FALSE(NewFile::Create(At("missing/x.csv"), &error));
    EXPECT_FALSE(error.exists);
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(error.text.empty());
    EXPECT_NE(error.text.back(), '\n');
}

TEST_F(FileSystemTest, MoveReplacingSwapsWholeFiles) {
    WriteWhole(At("target.csv"), "old contents");
    WriteWhole(At(".target.part"), "new contents, longer than before");
    FileError error;
    ASSERT_TRUE(platform::MoveReplacing(At(".target.part"), At("target.csv"), &error)) << error.text;
    EXPECT_EQ(Read(At("target.csv")), "new contents, longer than before");
    EXPECT_FALSE(fs::exists(At(".target.part")));
    // Onto a name that does not exist yet.
    WriteWhole(At(".fresh.part"), "fresh");
    ASSERT_TRUE(platform::MoveReplacing(At(".fresh.part"), At("sub/fresh.csv"), &error)) << error.text;
    EXPECT_EQ(Read(At("sub/fresh.csv")), "fresh");
}

TEST_F(FileSystemTest, MoveReplacingAMissingSourceKeepsTheTarget) {
    WriteWhole(At("target.csv"), "kept");
    FileError error;
    EXPECT_FALSE(platform::MoveReplacing(At("no-such.part"), At("target.csv"), &error));
    EXPECT_FALSE(error.text.empty());
    EXPECT_EQ(Read(At("target.csv")), "kept");
}

TEST_F(FileSystemTest, ReadWholeFileTellsMissingFromUnreadable) {
    const std::string bytes("first line\r\nsecond\0line", 24);
    WriteWhole(At("settings.ini"), bytes);
    FileError error;
    EXPECT_EQ(platform::ReadWholeFile(At("settings.ini"), &error), bytes);
    struct Case {
        const char* name;
        bool missing;
    };
    // A folder is there but cannot be read as a file.
    for (const Case c : {Case{"absent.ini", true}, Case{"absent/below.ini", true}, Case{"sub", false}}) {
        SCOPED_TRACE(c.name);
        error = FileError{};
        EXPECT_EQ(platform::ReadWholeFile(At(c.name), &error), std::nullopt);
        EXPECT_EQ(error.missing, c.missing);
        EXPECT_FALSE(error.text.empty());
    }
}

TEST_F(FileSystemTest, RemoveFileSaysWhetherItRemoved) {
    WriteWhole(At("gone.csv"), "x");
    EXPECT_TRUE(platform::RemoveFile(At("gone.csv")));
    EXPECT_FALSE(fs::exists(At("gone.csv")));
    EXPECT_FALSE(platform::RemoveFile(At("gone.csv")));
}

TEST_F(FileSystemTest, CreateFoldersMakesTheWholeChainAndAcceptsExisting) {
    EXPECT_TRUE(platform::CreateFolders(At("a/b \xC3\xA4/c"), nullptr));
    EXPECT_TRUE(fs::is_directory(At("a/b \xC3\xA4/c")));
    EXPECT_TRUE(platform::CreateFolders(At("a/b \xC3\xA4/c"), nullptr));
    WriteWhole(At("a/file"), "x");
    FileError error;
    EXPECT_FALSE(platform::CreateFolders(At("a/file/below"), &error));
    EXPECT_FALSE(error.text.empty());
}

TEST(ProgramPathTest, NamesThisTestProgram) {
    const fs::path path = platform::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.is_absolute());
    EXPECT_NE(platform::Utf8FromPath(path.filename()).find("test_file_system"), std::string::npos);
    EXPECT_TRUE(fs::exists(path));
}

}  // namespace
