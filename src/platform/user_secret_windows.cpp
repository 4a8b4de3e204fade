// The Windows build's protection of the stored password: the system's
// per-user data protection service (DPAPI).

#include <windows.h>
// dpapi.h and wincrypt.h need the types of windows.h first.
#include <dpapi.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

#include "platform/user_secret.h"

namespace velora::platform {
namespace {

// Ties our values to this program: another program's protected value for
// the same user does not open as a password here.
constexpr char kEntropy[] = "velora-exporter stored password";

struct LocalFreeDeleter {
    void operator()(BYTE* bytes) const { LocalFree(bytes); }
};

// DATA_BLOB holds a non-const byte pointer, so the const of the input is cast away to build it.
DATA_BLOB Blob(const void* data, std::size_t size) {
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

// The size leaves out the array's terminating NUL. Changing this text makes every previously
// protected value fail to open.
DATA_BLOB EntropyBlob() { return Blob(kEntropy, sizeof kEntropy - 1); }

std::string Base64(const BYTE* bytes, DWORD size) {
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // The first call, with no buffer, returns the needed length including a terminating NUL. The
    // second writes the text and sets length to the characters without the NUL, hence the resize.
    if (!CryptBinaryToStringA(bytes, size, flags, nullptr, &length))
        throw UserSecretError("Cannot encode the protected password");
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(bytes, size, flags, text.data(), &length))
        throw UserSecretError("Cannot encode the protected password");
    text.resize(length);
    return text;
}

// An empty text is rejected before sizing. The first call gives the byte count and the second
// fills the buffer.
std::optional<std::vector<BYTE>> FromBase64(std::string_view text) {
    DWORD size = 0;
    if (text.empty() || !CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()),
                                              CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return std::nullopt;
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, bytes.data(),
                              &size, nullptr, nullptr))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

}  // namespace

// Nothing: the Windows service binds values to the user and machine itself, so neither a machine
// id nor a key file is used.
std::optional<std::string> ReadMachineId() { return std::nullopt; }

std::optional<std::string> UserSecretKeyProblem(const UserSecretOptions&) { return std::nullopt; }

std::string ProtectForCurrentUser(std::string_view plain, const UserSecretOptions&) {
    DATA_BLOB in = Blob(plain.data(), plain.size());
    DATA_BLOB entropy = EntropyBlob();
    DATA_BLOB out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of prompting. The same entropy must be
    // given again to unprotect.
    if (!CryptProtectData(&in, L"velora-exporter", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        throw UserSecretError("Windows could not protect the password (error " +
                              std::to_string(GetLastError()) + ")");
    // The system allocates out.pbData; owning it here frees it with LocalFree even when encoding
    // throws.
    const std::unique_ptr<BYTE, LocalFreeDeleter> sealed(out.pbData);
    return std::string(kSystemSecretPrefix) + Base64(out.pbData, out.cbData);
}

std::optional<std::string> UnprotectForCurrentUser(std::string_view value, const UserSecretOptions&) {
    if (!value.starts_with(kSystemSecretPrefix)) return std::nullopt;
    std::optional<std::vector<BYTE>> sealed = FromBase64(value.substr(kSystemSecretPrefix.size()));
    if (!sealed) return std::nullopt;
    DATA_BLOB in = Blob(sealed->data(), sealed->size());
    DATA_BLOB entropy = EntropyBlob();
    DATA_BLOB out{};
    // Another user's value, a damaged one, or one protected with different entropy fails here and
    // yields nothing.
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const std::unique_ptr<BYTE, LocalFreeDeleter> plain(out.pbData);
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The system's copy of the plain secret is zeroed before the deleter frees it at return;
    // result holds its own copy.
    SecureZeroMemory(out.pbData, out.cbData);
    return result;
}

}  // namespace velora::platform
