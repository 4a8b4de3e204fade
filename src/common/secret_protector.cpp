/*
 * Adapts the platform's user-secret service to the program's settings: the constructor settles the
 * key folder and machine id once, and every call passes both to the platform through Options.
 */
#include "common/secret_protector.h"

#include <utility>

#include "common/settings_location.h"

namespace velora {

// The key lives beside the settings file it protects a password of.
std::filesystem::path DefaultSecretKeyFolder() { return UserSettingsFolder(); }

std::optional<std::string> ReadMachineId() { return platform::ReadMachineId(); }

// An empty key folder falls back to the per-user settings folder, and an unset machine id is read
// from the machine here, once per object.
SecretProtector::SecretProtector(SecretProtectorOptions options)
    : key_folder_(options.key_folder.empty() ? DefaultSecretKeyFolder() : std::move(options.key_folder)),
      machine_id_(options.machine_id ? std::move(options.machine_id) : ReadMachineId()) {
    // An empty id counts as none, the same as one that could not be read.
    if (machine_id_ && machine_id_->empty()) machine_id_.reset();
}

bool SecretProtector::IsProtected(std::string_view value) {
    return value.starts_with(kProtectedPrefix) || value.starts_with(kWindowsProtectedPrefix);
}

std::string SecretProtector::Protect(std::string_view plain) const {
    try {
        return platform::ProtectForCurrentUser(plain, Options());
    } catch (const platform::UserSecretError& error) {
        // Platform errors are rethrown as SecretProtectorError with the same message, so callers
        // catch one type.
        throw SecretProtectorError(error.what());
    }
}

std::optional<std::string> SecretProtector::Unprotect(std::string_view value) const {
    return platform::UnprotectForCurrentUser(value, Options());
}

std::optional<std::string> SecretProtector::KeyFileProblem() const {
    return platform::UserSecretKeyProblem(Options());
}

platform::UserSecretOptions SecretProtector::Options() const {
    return platform::UserSecretOptions{.key_folder = key_folder_, .machine_id = machine_id_};
}

}  // namespace velora
