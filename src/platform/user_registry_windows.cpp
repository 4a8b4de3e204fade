/*
 * Implements the per-user registry on Windows. Each call opens the key under HKEY_CURRENT_USER,
 * creating it when missing, through a UserKey that closes it when the call returns. Paths, names
 * and texts are converted between UTF-8 and UTF-16 on the way in and out. A read first asks for
 * the value's type and size, then fetches it.
 */
#include <windows.h>

#include "platform/user_registry.h"
#include "platform/windows_text.h"

namespace velora::platform {
namespace {

using windows::Utf8FromWide;
using windows::WideFromUtf8;

// The key, opened for reading and writing, released with the object.
class UserKey {
public:
    // RegCreateKeyExW opens an existing key or creates a missing one. On failure key_ is reset to
    // null, and callers see that through Handle.
    explicit UserKey(const std::string& key_path) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(key_path).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~UserKey() {
        if (key_) RegCloseKey(key_);
    }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;

    HKEY Handle() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

UserRegistryValue ReadUserRegistryValue(const std::string& key_path, const std::string& name) {
    UserKey key(key_path);
    if (!key.Handle()) return {};
    const std::wstring value_name = WideFromUtf8(name);
    DWORD type = 0;
    DWORD size = 0;
    // Passing no buffer asks only for the type and the size in bytes, so the buffer can be sized
    // before the real read.
    const LONG probe = RegQueryValueExW(key.Handle(), value_name.c_str(), nullptr, &type, nullptr, &size);
    if (probe == ERROR_FILE_NOT_FOUND) return {UserRegistryValue::State::kMissing, {}};
    if (probe != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {UserRegistryValue::State::kNotText, {}};
    // One spare wide character beyond the reported size. For example, 10 bytes give a 6-character
    // (12-byte) buffer; a read of 10 bytes resizes it to 5 characters, and dropping the stored
    // terminator leaves 4.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.Handle(), value_name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(text.data()), &read) != ERROR_SUCCESS)
        return {};
    text.resize(read / sizeof(wchar_t));
    // The stored terminator (if any) is no part of the text.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return {UserRegistryValue::State::kText, Utf8FromWide(text)};
}

bool WriteUserRegistryValue(const std::string& key_path, const std::string& name, const std::string& value) {
    UserKey key(key_path);
    if (!key.Handle()) return false;
    const std::wstring text = WideFromUtf8(value);
    // The byte count includes the terminator: a 4-character value is written as (4 + 1) * 2 = 10
    // bytes.
    return RegSetValueExW(key.Handle(), WideFromUtf8(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace velora::platform
