#pragma once

// Protection of a secret by the operating system for the current user, so
// that only the same user on the same machine can read it back. Windows has
// such a service (the data protection API); the POSIX build keeps its own
// key-file scheme in common/secret_protector.cpp and has no source here.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velora::platform {

// The system refused to protect. Messages never contain the secret.
class UserSecretError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The protected form of `plain` as base64 text.
std::string ProtectForCurrentUser(std::string_view plain);

// The plain secret, or nothing when `text` is not base64 of a protected
// value this user on this machine can open (another user's or machine's
// value, a damaged one).
std::optional<std::string> UnprotectForCurrentUser(std::string_view text);

}  // namespace velora::platform
