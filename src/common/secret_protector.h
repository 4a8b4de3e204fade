#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/user_secret.h"

namespace velora {

// Protection could not be done (no key could be made or read, no machine id).
// Messages never contain the secret.
class SecretProtectorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SecretProtectorOptions {
    // Folder of the per-user key file "key". Empty: $XDG_CONFIG_HOME/velora-exporter,
    // or ~/.config/velora-exporter when XDG_CONFIG_HOME is unset or not absolute.
    std::filesystem::path key_folder;
    // The machine id. Unset: the first line of /etc/machine-id, or of
    // /var/lib/dbus/machine-id when the first is missing or empty.
    std::optional<std::string> machine_id;
};

// Protects a secret so that only the same user on the same machine can read
// it back, by the platform's user-secret service: on POSIX AES-256-GCM under
// a key derived from a random per-user key file (made on the first Protect,
// mode 0600 in a folder of mode 0700) and the machine id; on Windows the
// system's per-user data protection service.
class SecretProtector {
public:
    // The POSIX build's form: this prefix and the base64 of
    // nonce (12 bytes) || ciphertext || tag (16 bytes).
    static constexpr std::string_view kProtectedPrefix = platform::kKeyFileSecretPrefix;
    // The Windows build's form: this prefix and the base64 of the system's
    // per-user protected value. Each build takes the other's values for
    // protected ones it cannot open.
    static constexpr std::string_view kWindowsProtectedPrefix = platform::kSystemSecretPrefix;

    explicit SecretProtector(SecretProtectorOptions options = {});

    // True when `value` has either build's protected prefix (whether or not
    // it can be unprotected here).
    static bool IsProtected(std::string_view value);

    // Raises SecretProtectorError when no key can be made or read or no
    // machine id is known.
    std::string Protect(std::string_view plain) const;

    // The plain secret, or nothing when `value` is not in the protected form
    // or cannot be unprotected here (another user's or machine's key, a
    // damaged or altered value, no key). Never creates a key.
    std::optional<std::string> Unprotect(std::string_view value) const;

    // Why the key file, when there is one, is not trusted: it belongs to
    // another user or others may read it. The message names the file and
    // the fix. Such a key protects and unprotects nothing.
    std::optional<std::string> KeyFileProblem() const;

    // The folder and key file actually used.
    const std::filesystem::path& KeyFolder() const { return key_folder_; }
    std::filesystem::path KeyFile() const { return key_folder_ / "key"; }

private:
    platform::UserSecretOptions Options() const;

    std::filesystem::path key_folder_;
    std::optional<std::string> machine_id_;
};

// The default key folder (see SecretProtectorOptions::key_folder).
std::filesystem::path DefaultSecretKeyFolder();
// The machine id read as described, or nothing.
std::optional<std::string> ReadMachineId();

}  // namespace velora
