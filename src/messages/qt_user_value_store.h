#pragma once

#include "common/user_value_store.h"

namespace velora {

// The per-user store over QSettings. A key path of the form
// "SOFTWARE\<organization>\<application>" is QSettings(organization,
// application) in the user scope:
// HKEY_CURRENT_USER\SOFTWARE\... in the registry on Windows, the user's
// configuration folder elsewhere. On Windows any other path is taken as a
// registry path under HKEY_CURRENT_USER; elsewhere it cannot be opened.
class QtUserValueStore final : public UserValueStore {
public:
    std::string ReadUserValue(const std::string& keyPath, const std::string& name) override;
    void WriteUserValue(const std::string& keyPath, const std::string& name,
                        const std::string& value) override;
};

}  // namespace velora
