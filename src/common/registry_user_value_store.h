#pragma once

#include "common/user_value_store.h"

namespace velora {

// The per-user store in the machine's per-user registry (HKEY_CURRENT_USER
// on Windows, through platform/user_registry.h). Where there is none
// (POSIX) every key is one that cannot be opened: reads are empty, writes
// do nothing.
class RegistryUserValueStore final : public UserValueStore {
public:
    std::string ReadUserValue(const std::string& keyPath, const std::string& name) override;
    void WriteUserValue(const std::string& keyPath, const std::string& name,
                        const std::string& value) override;
};

}  // namespace velora
