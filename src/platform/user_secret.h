#pragma once

// Protection of a secret (the stored password) for the current user, so that
// only the same user on the same machine can read it back: on Windows the
// system's per-user data protection service; on POSIX a per-user key file
// and the machine id (user_secret_posix.cpp).

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velora::platform {

// Protection could not be done (no key could be made or read, no machine id,
// the system refused). Messages never contain the secret.
class UserSecretError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the POSIX scheme needs; Windows keeps its keys itself and ignores it.
struct UserSecretOptions {
    std::filesystem::path key_folder;  // holds the per-user key file "key"
    std::optional<std::string> machine_id;
};

// The two protected forms, each its name and the base64 of its bytes. Each
// build takes the other's values for protected ones it cannot open.
inline constexpr std::string_view kKeyFileSecretPrefix = "velora-aead1:";  // POSIX
inline constexpr std::string_view kSystemSecretPrefix = "velora-dpapi1:";  // Windows

// This build's protected form of `plain`, prefix included.
std::string ProtectForCurrentUser(std::string_view plain, const UserSecretOptions& options);

// The plain secret, or nothing when `value` is not this build's form or
// cannot be opened here (another user's or machine's value, a damaged one,
// no key). Never creates a key.
std::optional<std::string> UnprotectForCurrentUser(std::string_view value, const UserSecretOptions& options);

// Why the key file, when there is one, is not trusted (another user's, or
// readable by others), naming the file and the fix; never on Windows.
std::optional<std::string> UserSecretKeyProblem(const UserSecretOptions& options);

// The machine id: the first line of /etc/machine-id, or of
// /var/lib/dbus/machine-id when the first is missing or empty; nothing on
// Windows, whose service binds to the machine itself.
std::optional<std::string> ReadMachineId();

}  // namespace velora::platform
