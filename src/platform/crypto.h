#pragma once

// The cryptography the program needs, from the system's libraries: OpenSSL
// on POSIX, libgcrypt and the Windows system random source on Windows. No
// algorithm is implemented here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace velora::platform {

// The library failed or refused an input (a key of the wrong size, a PEM
// text without a usable key). Messages never contain secret bytes.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kEd25519KeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha512Digest = std::array<std::uint8_t, 64>;
using Ed25519PublicKey = std::array<std::uint8_t, kEd25519KeySize>;
using Ed25519Signature = std::array<std::uint8_t, kEd25519SignatureSize>;

Md5Digest Md5(ByteView data);
Sha1Digest Sha1(ByteView data);
Sha512Digest Sha512(ByteView data);

// PBKDF2 with HMAC-SHA-512, filling all of `out`.
void Pbkdf2HmacSha512(ByteView password, ByteView salt, int iterations, std::span<std::uint8_t> out);

enum class CipherDirection { kEncrypt, kDecrypt };

// AES-CBC with a 16-, 24- or 32-byte key and a 16-byte IV over whole blocks,
// no padding added or removed; `out` has the size of `in`.
void AesCbc(ByteView key, ByteView iv, ByteView in, std::span<std::uint8_t> out, CipherDirection direction);

// Cryptographically strong random bytes.
void RandomBytes(std::span<std::uint8_t> out);

// Zeroes memory in a way the compiler cannot leave out.
void SecureWipe(void* data, std::size_t size);

// The longest message the Ed25519 functions take in this build: unbounded
// with OpenSSL; 65000 bytes with libgcrypt, whose data expressions hold less
// than 64 KiB per value.
std::size_t Ed25519MaxMessageSize();

// True when `signature` (64 bytes) is the Ed25519 signature of `message` by
// `key`; false for a wrong signature, a wrong size or a key not on the curve.
// CryptoError for a message longer than Ed25519MaxMessageSize().
bool Ed25519Verify(const Ed25519PublicKey& key, ByteView message, ByteView signature);

// Signs with the 32-byte private key (the seed). CryptoError for a message
// longer than Ed25519MaxMessageSize().
Ed25519Signature Ed25519Sign(ByteView private_key, ByteView message);

// The raw keys of PEM texts as `openssl genpkey -algorithm ed25519` and
// `openssl pkey -pubout` write them. CryptoError "no PEM public key" /
// "no PEM private key" when the text holds no such block, "no Ed25519 key"
// when it holds a key of another kind.
Ed25519PublicKey Ed25519PublicKeyFromPem(std::string_view pem);
// The private key is written to `private_key` (32 bytes); the caller wipes it.
void Ed25519PrivateKeyFromPem(std::string_view pem, std::span<std::uint8_t, kEd25519KeySize> private_key);

}  // namespace velora::platform
