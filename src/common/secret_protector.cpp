#include "common/secret_protector.h"

namespace velora {

SecretProtector::SecretProtector(SecretProtectorOptions options)
    : key_folder_(std::move(options.key_folder)), machine_id_(std::move(options.machine_id)) {}

bool SecretProtector::IsProtected(std::string_view value) {
    return value.starts_with(kProtectedPrefix);
}

std::string SecretProtector::Protect(std::string_view) const {
    throw SecretProtectorError("not implemented yet");
}

std::optional<std::string> SecretProtector::Unprotect(std::string_view) const { return {}; }

std::filesystem::path DefaultSecretKeyFolder() { return {}; }
std::optional<std::string> ReadMachineId() { return {}; }

}  // namespace velora
