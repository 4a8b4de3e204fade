/*
 * Maps the platform registry reader's states onto the store's contract: non-text throws, non-empty
 * text is returned, and a missing or empty value is created empty.
 */
#include "common/registry_user_value_store.h"

#include "platform/user_registry.h"

namespace velora {

std::string RegistryUserValueStore::ReadUserValue(const std::string& keyPath, const std::string& name) {
    const platform::UserRegistryValue value = platform::ReadUserRegistryValue(keyPath, name);
    switch (value.state) {
        case platform::UserRegistryValue::State::kNotText:
            throw UserValueError("Invalid data type for '" + name + "'");
        case platform::UserRegistryValue::State::kText:
            // Empty text falls through to the write-back just as a missing value does.
            if (!value.text.empty()) return value.text;
            break;
        case platform::UserRegistryValue::State::kMissing:
            break;
        case platform::UserRegistryValue::State::kNoKey:
            // A key that cannot be opened returns empty without attempting a write.
            return {};
    }
    // A missing or empty value is written back as an empty string value.
    platform::WriteUserRegistryValue(keyPath, name, "");
    return {};
}

void RegistryUserValueStore::WriteUserValue(const std::string& keyPath, const std::string& name,
                                            const std::string& value) {
    platform::WriteUserRegistryValue(keyPath, name, value);
}

}  // namespace velora
