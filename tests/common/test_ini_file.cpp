/*
 * Checks IniFile in three areas. Parse and Get find values, with section and key names matched
 * regardless of case. ToText writes back the exact parsed text until Set changes it. Load and Save
 * work with the file on disk. Set keeps the file's layout: it rewrites a key's line in place, adds
 * a new key after the last key of its section, adds a new section at the end, and follows the
 * file's CRLF or LF line ends. Set refuses any text that would parse back differently.
 */
#include "common/ini_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace velora {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Spaces around the key are dropped, so "  LblUser  " is found as lbluser, but the value keeps its
// own. Lines starting with ';' and lines without '=' define no key. A key above the first section
// belongs to no named section.
TEST(IniFileRead, KeysValuesAndSections) {
    const IniFile file = IniFile::Parse(
        "top=outside\r\n"
        "[General]\r\n"
        "; lbluser=commented\r\n"
        "  LblUser  =  two spaces kept \r\n"
        "lblsep=a=b\r\n"
        "lblsep=second\r\n"
        "lblempty=\r\n"
        "no equals sign\r\n"
        "[other]\r\n"
        "lblother=x\r\n");
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
        {"general", "lbluser", "  two spaces kept "},  // names ignore case, the value stands as written
        {"GENERAL", "LBLUSER", "  two spaces kept "},
        {"general", "lblsep", "a=b"},  // first "=" splits, first duplicate wins
        {"general", "lblempty", ""},
        {"general", "lblother", std::nullopt},  // belongs to [other]
        {"other", "lblother", "x"},
        {"general", "top", std::nullopt},  // before any section
        {"general", "; lbluser", std::nullopt},
        {"missing", "lbluser", std::nullopt},
    };
    for (const auto& [section, key, expected] : cases)
        EXPECT_EQ(file.Get(section, key), expected) << section << "/" << key;
    EXPECT_EQ(file.ReadString("general", "nothing", "fallback"), "fallback");
    EXPECT_EQ(file.ReadString("general", "lblempty", "fallback"), "");
    // The file's line ends are CRLF, which UsesCrLf reports so that later writes can reuse them.
    EXPECT_TRUE(file.UsesCrLf());
}

TEST(IniFileRead, LineEndsAndByteOrderMark) {
    const IniFile lf = IniFile::Parse("[general]\nkey=v\n");
    EXPECT_FALSE(lf.UsesCrLf());
    EXPECT_EQ(lf.Get("general", "key"), "v");
    // A leading UTF-8 byte order mark is skipped, so the first section header is still recognised.
    const IniFile bom = IniFile::Parse("\xEF\xBB\xBF[general]\r\nkey=v\r\n");
    EXPECT_EQ(bom.Get("general", "key"), "v");
    const IniFile unterminated = IniFile::Parse("[general]\r\nkey=v");
    EXPECT_EQ(unterminated.Get("general", "key"), "v");
    // A lone CR also ends a line, so both keys are found.
    const IniFile cr_only = IniFile::Parse("[general]\rkey=v\rother=w\r");
    EXPECT_EQ(cr_only.Get("general", "key"), "v");
    EXPECT_EQ(cr_only.Get("general", "other"), "w");
}

TEST(IniFileWrite, UnchangedFilesComeBackByteForByte) {
    // Nothing is set here, so ToText must return the parsed text byte for byte: byte order mark,
    // blank lines, comments, spaces around '=', a missing final line end, and empty input
    // included.
    for (const std::string& text : {
             std::string("[general]\r\nlbluser=A\r\n\r\n; note\r\n[x]\r\nk = v \r\n"),
             std::string("[general]\nlbluser=A\n"),
             std::string("[general]\r\nlbluser=A"),
             std::string("\xEF\xBB\xBF[general]\r\nlbluser=A\r\n"),
             std::string("[general]\rlbluser=A\r[x]\rk=v\r"),
             std::string(""),
         })
        EXPECT_EQ(IniFile::Parse(text).ToText(), text);
}

TEST(IniFileWrite, SetRewritesInPlaceAndAddsAfterTheSectionsLastKey) {
    IniFile file = IniFile::Parse(
        "; settings\r\n"
        "[GENERAL]\r\n"
        "LblUser = old\r\n"
        "lblserver=h:1521:s\r\n"
        "\r\n"
        "[other]\r\n"
        "k=v\r\n");
    // The rewritten line keeps the key as written (LblUser) but loses the spaces around '='. New
    // keys go after the section's last key and before its blank line. An empty value is allowed,
    // and spaces inside a value are kept.
    file.Set("general", "lbluser", "new");
    file.Set("general", "lblport", "");
    file.Set("general", "lblserver", " spaced ");
    EXPECT_EQ(file.ToText(),
              "; settings\r\n"
              "[GENERAL]\r\n"
              "LblUser=new\r\n"
              "lblserver= spaced \r\n"
              "lblport=\r\n"
              "\r\n"
              "[other]\r\n"
              "k=v\r\n");
}

TEST(IniFileWrite, NewSectionGoesAtTheEndInTheFilesLineEnds) {
    // The text has no final line end, so one is added before the new section. Otherwise "k=v" and
    // "[general]" would run together on one line.
    IniFile crlf = IniFile::Parse("[other]\r\nk=v");
    crlf.Set("general", "a", "1");
    crlf.Set("general", "b", "2");
    EXPECT_EQ(crlf.ToText(), "[other]\r\nk=v\r\n[general]\r\na=1\r\nb=2\r\n");

    IniFile lf = IniFile::Parse("[other]\nk=v\n");
    lf.Set("general", "a", "1");
    EXPECT_EQ(lf.ToText(), "[other]\nk=v\n[general]\na=1\n");

    // A fresh IniFile writes LF until SetCrLf(true) switches the whole output to CRLF.
    IniFile empty;
    empty.Set("general", "a", "1");
    EXPECT_EQ(empty.ToText(), "[general]\na=1\n");  // a new file on Linux ends lines with LF
    empty.SetCrLf(true);
    EXPECT_EQ(empty.ToText(), "[general]\r\na=1\r\n");
}

TEST(IniFileWrite, RejectsWhatCouldNotBeReadBack) {
    // Each rejected name or value would read back as a different key or section. The exception is
    // thrown before anything changes, so the file stays empty.
    IniFile file;
    EXPECT_THROW(file.Set("general", "key", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(file.Set("general", "key", "cr\r"), std::invalid_argument);
    EXPECT_THROW(file.Set("general", "a=b", "v"), std::invalid_argument);
    EXPECT_THROW(file.Set("general", "", "v"), std::invalid_argument);
    EXPECT_THROW(file.Set("gen]eral", "key", "v"), std::invalid_argument);
    EXPECT_EQ(file.ToText(), "");
}

TEST(IniFileDisk, MissingFileIsEmptyAndSaveLoadsBack) {
    TempFolder folder;
    const auto path = folder / "Tool.ini";
    // A missing file, even one inside a missing folder, loads as an empty IniFile instead of
    // failing.
    IniFile file = IniFile::Load(path);
    EXPECT_EQ(file.ToText(), "");
    file.Set("general", "lbluser", "USERQTL0");
    file.Save(path);
    EXPECT_EQ(ReadFile(path), "[general]\nlbluser=USERQTL0\n");
    EXPECT_EQ(IniFile::Load(path).Get("general", "lbluser"), "USERQTL0");
    EXPECT_EQ(IniFile::Load(folder / "none" / "Tool.ini").ToText(), "");
}

// Save keeps the replaced file's 0640 mode. It leaves one entry in the folder, so any temporary
// file it uses is gone afterwards.
TEST(IniFileDisk, SaveReplacesTheFileKeepingItsModeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const auto path = folder / "Tool.ini";
    WriteFile(path, "[general]\r\nlbluser=A\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    IniFile file = IniFile::Load(path);
    file.Set("general", "lbluser", "B");
    file.Save(path);
    EXPECT_EQ(ReadFile(path), "[general]\r\nlbluser=B\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// Saving through the link leaves the link in place and writes the new text into its target.
TEST(IniFileDisk, SaveThroughASymbolicLinkUpdatesItsTarget) {
    TempFolder folder;
    const auto target = folder / "real.ini";
    const auto link = folder / "Tool.ini";
    WriteFile(target, "[general]\nk=1\n");
    std::filesystem::create_symlink("real.ini", link);
    IniFile file = IniFile::Load(link);
    file.Set("general", "k", "2");
    file.Save(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[general]\nk=2\n");
}

// Each failing Save, and a Load of a folder, throws IniFileError whose message contains the path
// involved.
TEST(IniFileDisk, FailuresNameTheFile) {
    TempFolder folder;
    IniFile file;
    file.Set("general", "k", "v");
    const std::vector<std::filesystem::path> unwritable = {
        folder / "no-such-folder" / "Tool.ini",
        folder.path(),  // a folder, not a file
    };
    for (const auto& path : unwritable) {
        try {
            file.Save(path);
            ADD_FAILURE() << "saved to " << path;
        } catch (const IniFileError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
    }
    try {
        IniFile::Load(folder.path());
        ADD_FAILURE() << "read a folder";
    } catch (const IniFileError& error) {
        EXPECT_NE(std::string(error.what()).find(folder.path().string()), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace velora
