#pragma once

#include <string>

namespace velora::platform {

// A string value of the per-user registry (HKEY_CURRENT_USER on Windows).
struct UserRegistryValue {
    enum class State {
        kNoKey,    // the key could not be opened or created (or there is no registry)
        kMissing,  // the key is there, the value is not
        kText,     // a string value (REG_SZ or REG_EXPAND_SZ, not expanded)
        kNotText,  // a value of another type
    };
    State state = State::kNoKey;
    std::string text;  // UTF-8, for kText
};

// Opens key_path under the per-user root, creating it when missing, and
// reads the value `name`. Key path and name are UTF-8.
UserRegistryValue ReadUserRegistryValue(const std::string& key_path, const std::string& name);

// Opens key_path (creating it when missing) and writes `value` as the string
// value `name`; false when the key cannot be opened or the write fails.
// POSIX has no registry: always false there.
bool WriteUserRegistryValue(const std::string& key_path, const std::string& name, const std::string& value);

}  // namespace velora::platform
