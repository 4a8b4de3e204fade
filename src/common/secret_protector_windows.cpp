// The Windows build's secret protection: the system's per-user service
// instead of a key file, so the options (key folder, machine id) are not
// used. Values the POSIX build protected are recognised and give nothing.

#include "common/secret_protector.h"
#include "platform/user_secret.h"

namespace velora {

std::filesystem::path DefaultSecretKeyFolder() { return {}; }

std::optional<std::string> ReadMachineId() { return std::nullopt; }

SecretProtector::SecretProtector(SecretProtectorOptions) {}

bool SecretProtector::IsProtected(std::string_view value) {
    return value.starts_with(kProtectedPrefix) || value.starts_with(kWindowsProtectedPrefix);
}

std::string SecretProtector::Protect(std::string_view plain) const {
    try {
        return std::string(kWindowsProtectedPrefix) + platform::ProtectForCurrentUser(plain);
    } catch (const platform::UserSecretError& error) {
        throw SecretProtectorError(error.what());
    }
}

// No key file on Windows, so nothing about one to report.
std::optional<std::string> SecretProtector::KeyFileProblem() const { return std::nullopt; }

std::optional<std::string> SecretProtector::Unprotect(std::string_view value) const {
    if (!value.starts_with(kWindowsProtectedPrefix)) return std::nullopt;
    return platform::UnprotectForCurrentUser(value.substr(kWindowsProtectedPrefix.size()));
}

}  // namespace velora
