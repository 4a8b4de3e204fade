/*
 * Tests settings handling: the file name derived from the program name, the start-up defaults,
 * loading the [general] section of an INI file over a base Settings, and saving the eight keys
 * back. The password is stored protected by a SecretProtector that is bound to a per-user key
 * folder and a machine id, so another user or machine reads it as empty and gets a note. Saving
 * keeps the file's other lines and its line ends. Failures throw SettingsError naming the file and
 * leave the existing file unchanged. The fixture gives each test a temporary folder, the INI path
 * inside it, and a factory for protectors.
 */
#include "app/settings.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace velora {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// This is the fixed machine id given to every protector by default. The foreign-machine case uses
// a different id.
constexpr char kMachineId[] = "0123456789abcdef0123456789abcdef";

// Splits text at each eol and drops the terminators, so "a\nb\n" gives {"a","b"}. Text that does
// not end in eol loses its last piece, and the check reports it.
std::vector<std::string> Lines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(eol, start)) != std::string::npos; start = end + eol.size())
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "last line not ended";
    return lines;
}

std::string HostName() {
    char name[256] = {};
    // Passing one byte less than the zero-filled buffer keeps a terminator even if the name is cut
    // short.
    EXPECT_EQ(::gethostname(name, sizeof name - 1), 0);
    return name;
}

class SettingsTest : public ::testing::Test {
protected:
    // Each user name gets its own key folder, config-<user>, so protectors for different users or
    // machine ids cannot read each other's output.
    SecretProtector Protector(const std::string& user = "user",
                              const std::string& machine = kMachineId) const {
        return SecretProtector({folder_ / ("config-" + user), machine});
    }
    // Every field is non-empty and differs from the defaults, so a round trip shows each key.
    Settings Sample() const {
        Settings s;
        s.server = "10.0.0.5:1521:dbqtl";
        s.user = "SALES01";
        s.password = "rahasia";
        s.direktori = "/srv/velora/order";
        s.separate = ";";
        s.port = "1521";
        s.db = "KORDAN";
        s.dll = "oci.dll";
        return s;
    }
    TempFolder folder_;
    // path_ is declared after folder_, so folder_ already exists when this initializer uses it.
    std::filesystem::path path_ = folder_ / "velora-exporter.ini";
};

TEST(SettingsFileName, ProgramNameRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Tool.EXE", "Tool.ini"},
        {"tool.exe", "tool.ini"},
        {"Tool.ExE", "Tool.ini"},
        {"a.exe.EXE", "a.ini.ini"},  // every occurrence
        {"velora-export", "velora-export.ini"},
        {"velora.exporter", "velora.exporter.ini"},
    };
    for (const auto& [program, expected] : cases) EXPECT_EQ(SettingsFileName(program), expected) << program;
}

TEST(SettingsDefaults, StartUpValues) {
    // HOME is set to a known value so the default folder can be predicted, and it is restored when
    // it had a value before.
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", "/home/operator", 1);
    const Settings defaults = DefaultSettings();
    if (old_home) ::setenv("HOME", saved_home.c_str(), 1);

    // The default server is the host name followed by :1521:dbqtl.
    EXPECT_EQ(defaults.server, HostName() + ":1521:dbqtl");
    EXPECT_EQ(defaults.user, "USERQTL0");
    EXPECT_EQ(defaults.password, "");
    EXPECT_EQ(defaults.direktori, "/home/operator/VELORA/ORDER");
    EXPECT_EQ(defaults.separate, "|");
    EXPECT_EQ(defaults.port, "");
    EXPECT_EQ(defaults.db, "");
    EXPECT_EQ(defaults.dll, "");
}

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    EXPECT_EQ(LoadSettings(path_, Protector()), DefaultSettings());
    EXPECT_FALSE(std::filesystem::exists(path_));  // loading writes nothing
}

// An empty value such as lblserver= counts as missing and keeps the base value, so only user and
// db override the sample. With the defaults as base, the empty keys take the default values.
TEST_F(SettingsTest, MissingAndEmptyValuesKeepTheBase) {
    WriteFile(path_,
              "[general]\r\n"
              "lblserver=\r\n"
              "lbluser=SALES01\r\n"
              "lblpassw=\r\n"
              "lbldirektori=\r\n"
              "lbldb=KORDAN\r\n");
    Settings base = Sample();
    const Settings loaded = LoadSettings(path_, Protector(), base);
    base.user = "SALES01";
    base.db = "KORDAN";
    EXPECT_EQ(loaded, base);

    const Settings with_defaults = LoadSettings(path_, Protector());
    EXPECT_EQ(with_defaults.server, HostName() + ":1521:dbqtl");
    EXPECT_EQ(with_defaults.direktori, DefaultSettings().direktori);
    EXPECT_EQ(with_defaults.separate, "|");
    EXPECT_EQ(with_defaults.user, "SALES01");
}

TEST_F(SettingsTest, SaveWritesAllEightKeysInOrderThePasswordProtected) {
    SaveSettings(path_, Sample(), Protector());
    const std::string text = ReadFile(path_);
    const std::vector<std::string> lines = Lines(text, "\n");
    // Nine lines are expected: the section header and then the eight keys in a fixed order.
    ASSERT_EQ(lines.size(), 9u) << text;
    EXPECT_EQ(lines[0], "[general]");
    EXPECT_EQ(lines[1], "lblserver=10.0.0.5:1521:dbqtl");
    EXPECT_EQ(lines[2], "lbluser=SALES01");
    EXPECT_TRUE(lines[3].starts_with("lblpassw=velora-aead1:")) << lines[3];
    EXPECT_EQ(lines[4], "lbldirektori=/srv/velora/order");
    EXPECT_EQ(lines[5], "lblseparate=;");
    EXPECT_EQ(lines[6], "lblport=1521");
    EXPECT_EQ(lines[7], "lbldb=KORDAN");
    EXPECT_EQ(lines[8], "lbldll=oci.dll");
    // The plain password must not appear anywhere in the saved file.
    EXPECT_EQ(text.find("rahasia"), std::string::npos);

    EXPECT_EQ(LoadSettings(path_, Protector()), Sample());
}

TEST_F(SettingsTest, EmptyValuesAreWrittenEmptyAndReadAsDefaults) {
    Settings cleared;  // all empty
    SaveSettings(path_, cleared, Protector());
    // A newly written file uses "\n" line ends, and empty values are written as empty.
    EXPECT_EQ(ReadFile(path_),
              "[general]\n"
              "lblserver=\n"
              "lbluser=\n"
              "lblpassw=\n"
              "lbldirektori=\n"
              "lblseparate=\n"
              "lblport=\n"
              "lbldb=\n"
              "lbldll=\n");
    EXPECT_FALSE(std::filesystem::exists(Protector().KeyFolder()));  // no password, no key made
    EXPECT_EQ(LoadSettings(path_, Protector()), DefaultSettings());
}

TEST_F(SettingsTest, InstallationFileWithPlainPasswordIsReadAndRewrittenProtected) {
    const std::string installed =
        "[general]\r\n"
        "lblserver=KORDAN-SRV:1521:dbqtl\r\n"
        "lbluser=USERQTL0\r\n"
        "lblpassw=rahasia\r\n"
        "lbldirektori=C:\\VELORA\\ORDER\r\n"
        "lblseparate=|\r\n"
        "lblport=\r\n"
        "lbldb=ORCL\r\n"
        "lbldll=\r\n";
    WriteFile(path_, installed);
    const Settings loaded = LoadSettings(path_, Protector());
    EXPECT_EQ(loaded.server, "KORDAN-SRV:1521:dbqtl");
    EXPECT_EQ(loaded.password, "rahasia");
    EXPECT_EQ(loaded.direktori, "C:\\VELORA\\ORDER");
    EXPECT_EQ(loaded.db, "ORCL");
    EXPECT_EQ(loaded.port, "");

    Settings to_save = loaded;
    to_save.port = "";  // as the box shows it: empty stays empty
    SaveSettings(path_, to_save, Protector());
    const std::string text = ReadFile(path_);
    const std::vector<std::string> before = Lines(installed, "\r\n");
    const std::vector<std::string> after = Lines(text, "\r\n");
    ASSERT_EQ(after.size(), before.size()) << text;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 3) {
            EXPECT_TRUE(after[i].starts_with("lblpassw=velora-aead1:")) << after[i];
        } else {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    EXPECT_EQ(text.find("rahasia"), std::string::npos);
    EXPECT_EQ(LoadSettings(path_, Protector()), loaded);
}

TEST_F(SettingsTest, OtherContentOfTheFileIsKept) {
    // The existing lbluser is updated in place and the unknown key stays. The keys that were
    // missing are added at the end of [general], before the blank line and the [other] section.
    WriteFile(path_, "; written by hand\n[general]\nlbluser=A\nextra=keep me\n\n[other]\nk=v\n");
    SaveSettings(path_, Sample(), Protector());
    const std::string text = ReadFile(path_);
    EXPECT_TRUE(text.starts_with("; written by hand\n[general]\nlbluser=SALES01\nextra=keep me\nlblserver="))
        << text;
    EXPECT_TRUE(text.ends_with("lbldll=oci.dll\n\n[other]\nk=v\n")) << text;
}

TEST_F(SettingsTest, PasswordOfAnotherUserOrMachineOrAlteredIsLeftEmpty) {
    const std::string foreign_machine =
        Protector("user", "fedcba9876543210fedcba9876543210").Protect("rahasia");
    const std::string foreign_user = Protector("someone-else").Protect("rahasia");
    std::string altered = Protector().Protect("rahasia");
    // Index 20 becomes 'B' if it was 'A' and 'A' otherwise, so the protected text always changes
    // and must fail to open.
    altered[20] = altered[20] == 'A' ? 'B' : 'A';
    for (const std::string& value : {foreign_machine, foreign_user, altered}) {
        WriteFile(path_, "[general]\r\nlbluser=SALES01\r\nlblpassw=" + value + "\r\n");
        Settings base = DefaultSettings();
        base.password = "from before";
        SettingsLoadNotes notes;
        const Settings loaded = LoadSettings(path_, Protector(), base, &notes);
        // The unreadable password is cleared rather than keeping the base value "from before", and
        // a note names the file.
        EXPECT_EQ(loaded.password, "") << value;
        EXPECT_EQ(loaded.user, "SALES01");
        EXPECT_EQ(notes.password,
                  "The password stored in " + path_.string() +
                      " cannot be read on this machine or by this user; it must be entered again");
    }
}

// Lines ending in a lone CR are read. The section name is matched ignoring case and trailing
// spaces. Keys outside a [general] section are ignored with an explanatory note, while a file
// holding only a comment gives no note.
TEST_F(SettingsTest, FilesWithCrLineEndsAreReadAndFilesWithoutTheSectionExplained) {
    const std::string unused = "The settings file " + path_.string() +
                               " has no [general] section, so its values are not used; put \"[general]\" on "
                               "the line before the settings";
    struct Case {
        std::string text;
        std::string user;  // as read
        std::string note;
    };
    const Case cases[] = {
        {"[general]\rlbluser=SALES01\rlblseparate=;\r", "SALES01", ""},
        {"lbluser=SALES01\r\nlblseparate=;\r\n", "USERQTL0", unused},
        {"[General ]\nlbluser=SALES01\n", "SALES01", ""},
        {"[settings]\nlbluser=SALES01\n", "USERQTL0", unused},
        {"; only a comment\n", "USERQTL0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path_, c.text);
        SettingsLoadNotes notes;
        const Settings loaded = LoadSettings(path_, Protector(), DefaultSettings(), &notes);
        EXPECT_EQ(loaded.user, c.user);
        EXPECT_EQ(notes.section, c.note);
        EXPECT_EQ(notes.password, "");
    }
}

TEST_F(SettingsTest, UnwritableFileIsAnErrorNamingIt) {
    // Saving fails both into a folder that does not exist and onto a path that is itself a folder.
    // Either way the message names the path and never contains the password.
    for (const auto& path : {folder_ / "missing-folder" / "velora-exporter.ini", folder_.path()}) {
        try {
            SaveSettings(path, Sample(), Protector());
            ADD_FAILURE() << "saved to " << path;
        } catch (const SettingsError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
            EXPECT_EQ(message.find("rahasia"), std::string::npos) << message;
        }
    }
}

TEST_F(SettingsTest, FailedSaveLeavesTheFileAsItWas) {
    const std::string original = "[general]\r\nlbluser=A\r\n";
    WriteFile(path_, original);
    // An empty machine id makes protecting the password fail, and a newline inside a value is
    // refused. Both throw before the original file is changed.
    const SecretProtector no_machine_id({folder_ / "config-user", std::string()});
    EXPECT_THROW(SaveSettings(path_, Sample(), no_machine_id), SettingsError);
    Settings broken = Sample();
    broken.direktori = "two\nlines";
    EXPECT_THROW(SaveSettings(path_, broken, Protector()), SettingsError);
    EXPECT_EQ(ReadFile(path_), original);
}

TEST_F(SettingsTest, UnreadableFileIsAnErrorNamingIt) {
    // A folder standing where the file should be makes loading fail, with its path in the message.
    const auto folder_as_file = folder_ / "settings.ini";
    std::filesystem::create_directory(folder_as_file);
    try {
        LoadSettings(folder_as_file, Protector());
        ADD_FAILURE() << "read a folder";
    } catch (const SettingsError& error) {
        EXPECT_NE(std::string(error.what()).find(folder_as_file.string()), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace velora
