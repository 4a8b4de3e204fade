// The stored password in a settings file, as each build (Linux's key file,
// Windows's per-user service) must treat it: its own protected value reads
// back; the other build's value, or another user's, leaves the password
// empty with a note instead of failing; a plain value (as an installation
// writes it) is read and written protected at the next save.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings.h"
#include "platform/file_system.h"

namespace velora {
namespace {

namespace fs = std::filesystem;

// A value of each form that no user here can open: random bytes under a key
// that is not ours, and a system-protected blob of another user.
constexpr char kForeignKeyFileValue[] =
    "velora-aead1:q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJCrze8SNFZ4kA==";
constexpr char kForeignSystemValue[] =
    "velora-dpapi1:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAq83vEjRWeJCrze8SNFZ4kKvN7xI0VniQ";

class SettingsStoredPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("velora-stored-password-" + std::to_string(platform::ProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = folder_ / "velora-exporter.ini";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The key folder and machine id serve the Linux scheme; Windows ignores them.
    SecretProtector Protector() const {
        return SecretProtector({folder_ / "key folder", std::string("0123456789abcdef0123456789abcdef")});
    }
    void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string StoredValue() const {
        const std::string text = Read();
        const auto start = text.find("lblpassw=");
        if (start == std::string::npos) return {};
        const auto value = start + 9;
        return text.substr(value, text.find_first_of("\r\n", value) - value);
    }

    fs::path folder_;
    fs::path path_;
};

TEST_F(SettingsStoredPasswordTest, ThisBuildsProtectedPasswordReadsBack) {
    Settings settings = DefaultSettings();
    settings.user = "SALES01";
    settings.password = "rahasia \xC3\xA9";
    SaveSettings(path_, settings, Protector());
    EXPECT_TRUE(SecretProtector::IsProtected(StoredValue())) << Read();
    EXPECT_EQ(Read().find("rahasia"), std::string::npos);

    SettingsLoadNotes notes;
    EXPECT_EQ(LoadSettings(path_, Protector(), DefaultSettings(), &notes).password, settings.password);
    EXPECT_EQ(notes.password, "");
}

TEST_F(SettingsStoredPasswordTest, PasswordProtectedElsewhereIsLeftEmptyWithANote) {
    for (const std::string value : {kForeignKeyFileValue, kForeignSystemValue}) {
        SCOPED_TRACE(value);
        Write("[general]\r\nlbluser=SALES01\r\nlblpassw=" + value + "\r\n");
        Settings base = DefaultSettings();
        base.password = "from before";
        SettingsLoadNotes notes;
        const Settings loaded = LoadSettings(path_, Protector(), base, &notes);
        EXPECT_EQ(loaded.password, "");
        EXPECT_EQ(loaded.user, "SALES01");
        EXPECT_NE(notes.password.find("cannot be read on this machine or by this user"), std::string::npos)
            << notes.password;
    }
}

TEST_F(SettingsStoredPasswordTest, PlainPasswordIsReadThenWrittenProtected) {
    Write("[general]\r\nlbluser=USERQTL0\r\nlblpassw=rahasia\r\n");
    const Settings loaded = LoadSettings(path_, Protector());
    EXPECT_EQ(loaded.password, "rahasia");

    SaveSettings(path_, loaded, Protector());
    const std::string stored = StoredValue();
    EXPECT_TRUE(SecretProtector::IsProtected(stored)) << Read();
    EXPECT_EQ(Read().find("rahasia"), std::string::npos);
    EXPECT_EQ(Protector().Unprotect(stored), "rahasia");
    EXPECT_EQ(LoadSettings(path_, Protector()).password, "rahasia");
}

}  // namespace
}  // namespace velora
