// The per-user registry service: string values written and read back, a
// missing value and one that is not text told apart (Windows, under Wine);
// no registry at all on POSIX.

#include "platform/user_registry.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velora::platform {
namespace {

using State = UserRegistryValue::State;

#ifdef _WIN32

// The key name carries the process id, so test processes running side by side write to separate
// keys, and each fixture's cleanup removes only its own tree.
const std::string kKey = "SOFTWARE\\Velora Tests\\Registry " + std::to_string(GetCurrentProcessId());

class UserRegistryTest : public ::testing::Test {
protected:
    // Deletes the whole key tree after every test, so no test sees values an earlier one wrote;
    // the char-to-wchar_t copy widens byte by byte, which is enough because the key name is plain
    // ASCII.
    ~UserRegistryTest() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, std::wstring(kKey.begin(), kKey.end()).c_str());
    }
};

TEST_F(UserRegistryTest, StringValuesRoundTripAsUtf8) {
    // Both the value name and the value hold non-ASCII UTF-8, so the check covers text that has to
    // survive the trip through the wide registry API.
    ASSERT_TRUE(WriteUserRegistryValue(kKey, "Nad\xC3\xA1", "Y \xC3\xA9"));
    const UserRegistryValue value = ReadUserRegistryValue(kKey, "Nad\xC3\xA1");
    EXPECT_EQ(value.state, State::kText);
    EXPECT_EQ(value.text, "Y \xC3\xA9");
    // An empty string is still a stored value: it must read back as kText with empty text, not as
    // kMissing.
    ASSERT_TRUE(WriteUserRegistryValue(kKey, "kosong", ""));
    EXPECT_EQ(ReadUserRegistryValue(kKey, "kosong").state, State::kText);
    EXPECT_EQ(ReadUserRegistryValue(kKey, "kosong").text, "");
}

TEST_F(UserRegistryTest, MissingAndNonTextValuesAreToldApart) {
    EXPECT_EQ(ReadUserRegistryValue(kKey, "tidak ada").state, State::kMissing);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, std::wstring(kKey.begin(), kKey.end()).c_str(), 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 1;
    // A REG_DWORD written straight through the Windows API gives a value that exists but holds no
    // text, which the service must report as kNotText rather than kMissing.
    RegSetValueExW(key, L"angka", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(ReadUserRegistryValue(kKey, "angka").state, State::kNotText);
}

#else

TEST(UserRegistry, ThereIsNoneOnPosix) {
    EXPECT_EQ(ReadUserRegistryValue("SOFTWARE\\Dornel\\Quillan", "x").state, State::kNoKey);
    EXPECT_FALSE(WriteUserRegistryValue("SOFTWARE\\Dornel\\Quillan", "x", "Y"));
}

#endif

}  // namespace
}  // namespace velora::platform
