#include "platform/user_registry.h"

namespace velora::platform {

// No per-user registry on POSIX: every key "cannot be opened".
UserRegistryValue ReadUserRegistryValue(const std::string& /*key_path*/, const std::string& /*name*/) {
    return {};
}

bool WriteUserRegistryValue(const std::string& /*key_path*/, const std::string& /*name*/,
                            const std::string& /*value*/) {
    return false;
}

}  // namespace velora::platform
