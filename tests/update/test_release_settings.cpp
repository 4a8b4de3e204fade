/*
 * Tests how release settings text is parsed over a base value, and how errors name their line and
 * then the file. Tests also cover loading an optional settings file and deriving the download
 * address. Load tests write, overwrite and then replace a file in a temporary folder.
 */
#include "update/release_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/update_test_support.h"

namespace velora::update {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyHex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// Bytes the test expects from parsing kKeyHex: byte i is (i % 16) * 0x11, so i = 1 gives 0x11, i =
// 15 gives 0xFF and i = 16 starts over at 0x00.
std::array<unsigned char, 32> Key() {
    std::array<unsigned char, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>((i % 16) * 0x11);
    return key;
}

// The base has both a server and a value-initialized key, so each case shows which of the two the
// text replaced.
ReleaseSettings Base() { return ReleaseSettings{"https://old.example", {}}; }

TEST(ReleaseSettings, FileValuesOverrideTheBuildsOnes) {
    struct Case {
        const char* text;
        ReleaseSettings expected;
    };
    // Empty text and lines starting with # or ; change nothing. A trailing slash and a CR before
    // the newline are stripped. An empty value clears the server instead of keeping the base one.
    const Case cases[] = {
        {"", Base()},
        {"# only comments\n; and this\n\n", Base()},
        {"server = https://dl.example.org\n", {"https://dl.example.org", {}}},
        {"server=http://10.0.0.5:8080/\r\n", {"http://10.0.0.5:8080", {}}},  // one "/" is dropped
        {"server =\n", {"", {}}},  // a deployment can switch the check off
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseReleaseSettings(c.text, Base()), c.expected) << c.text;
    }
    // Spaces around the name and the value are trimmed, and hex digits of either case are
    // accepted.
    const std::string both = std::string("server = https://a.example\n  public_key = ") + kKeyHex + "  \n";
    EXPECT_EQ(ParseReleaseSettings(both, Base()), (ReleaseSettings{"https://a.example", Key()}));
}

TEST(ReleaseSettings, ValuesNotOfTheirFormAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"server = ftp://a.example", "line 1: server must be"},
        {"server = https://", "line 1: server must be"},
        {"\nserver = https://a.example/path", "line 2: server must be"},
        {"server = https://a.example?x=1", "line 1: server must be"},
        {"server = https://user@a.example", "line 1: server must be"},
        {"server = https://a example", "line 1: server must be"},
        {"server = download.example", "line 1: server must be"},
        {"public_key = 0011", "line 1: public_key must be 64 hexadecimal digits"},
        {"public_key = 00112233445566778899aabbccddeeff00112233445566778899aabbccddeefg",
         "line 1: public_key must be 64"},
        {"# fine\nurl = https://a.example", "line 2: unknown setting \"url\""},
        {"server https://a.example", "line 1: expected name = value"},
    };
    for (const Case& c : cases) {
        try {
            ParseReleaseSettings(c.text, Base());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ReleaseSettingsError& e) {
            // rfind at position 0 only matches at the start, so each message needs only to begin
            // with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(ReleaseSettings, TheFileIsOptionalButMustBeReadableWhenThere) {
    testing::TempFolder dir;
    // With no file at the path, loading gives the build's own settings instead of throwing.
    EXPECT_EQ(LoadReleaseSettings(dir.path() / "release.conf"), BuiltInReleaseSettings());

    const fs::path file = dir.path() / "release.conf";
    std::ofstream(file) << "server = https://dl.example.org\n";
    const ReleaseSettings read = LoadReleaseSettings(file);
    EXPECT_EQ(read.server, "https://dl.example.org");
    // A file that sets only the server keeps the built-in key.
    EXPECT_EQ(read.public_key, BuiltInReleaseSettings().public_key) << "the build's key stays";
    EXPECT_EQ(ReleaseUrl(read),
              "https://dl.example.org/download/velora_export_kordan_velora/Velora_Export_KORDAN_VELORA.exe");

    std::ofstream(file) << "server = nonsense\n";
    // The inner catch checks the full message, which is prefixed by the file path, then rethrows
    // so EXPECT_THROW still sees the exception type.
    EXPECT_THROW(
        {
            try {
                LoadReleaseSettings(file);
            } catch (const ReleaseSettingsError& e) {
                EXPECT_EQ(std::string(e.what()), file.string() +
                                                     ": line 1: server must be http://host[:port] "
                                                     "or https://host[:port]");
                throw;
            }
        },
        ReleaseSettingsError);

    fs::remove(file);
    // A directory at the path exists but cannot be read, so loading must throw instead of falling
    // back.
    fs::create_directory(file);
    EXPECT_THROW(LoadReleaseSettings(file), ReleaseSettingsError);
}

// The test build names no server, so unless the machine's own file names
// one, the check has nothing to ask and says so.
TEST(ReleaseSettings, WithoutAServerTheCheckSaysSoInsteadOfAsking) {
    EXPECT_EQ(ReleaseUrl(ReleaseSettings{}), "");
    // The remaining checks read the machine's settings path, so they hold only when no file is
    // there.
    if (fs::exists(ReleaseSettingsPath())) GTEST_SKIP() << "this machine has " << ReleaseSettingsPath();
    EXPECT_FALSE(ReleaseAddressConfigured());
    EXPECT_EQ(DefaultReleaseUrl(), "");
    EXPECT_EQ(MissingReleaseAddressLine(), "no release address is configured");
    EXPECT_EQ(PublisherPublicKeyBytes(), BuiltInReleaseSettings().public_key);
}

}  // namespace
}  // namespace velora::update
