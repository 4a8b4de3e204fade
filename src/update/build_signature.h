#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/crypto.h"

// The signature of a published build travels inside the build, as a block
// of 88 bytes appended at its end:
//
//   offset 0   64 bytes  Ed25519 signature of every byte before the block
//   offset 64   8 bytes  the number of those bytes, unsigned little-endian
//   offset 72  16 bytes  "VELORA-SIGNATURE"
//
// The program runs with the block attached (nothing reads past the code), so
// the installed file is the published file and the size comparison of the
// release check holds.

namespace velora::update {

inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kSignatureBlockSize = 88;
inline constexpr std::string_view kSignatureMagic = "VELORA-SIGNATURE";
// Builds larger than this are neither signed nor accepted.
inline constexpr std::int64_t kMaxSignedBuildBytes = std::int64_t{512} * 1024 * 1024;

// A key that cannot be read, or a build that cannot be signed. The message
// names the file.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The publisher's Ed25519 public key.
class PublisherPublicKey {
public:
    static PublisherPublicKey FromRaw(const std::array<unsigned char, 32>& bytes);
    // A PEM "PUBLIC KEY" file (as `openssl pkey -pubout` writes it).
    static PublisherPublicKey FromPemFile(const std::filesystem::path& path);

    const platform::Ed25519PublicKey& Raw() const { return key_; }

private:
    explicit PublisherPublicKey(const platform::Ed25519PublicKey& key) : key_(key) {}
    platform::Ed25519PublicKey key_;
};

// The publisher's Ed25519 private key, for the signing tool only.
class PublisherPrivateKey {
public:
    // A PEM "PRIVATE KEY" file (as `openssl genpkey -algorithm ed25519`
    // writes it).
    static PublisherPrivateKey FromPemFile(const std::filesystem::path& path);

    PublisherPrivateKey(const PublisherPrivateKey&) = delete;
    PublisherPrivateKey& operator=(const PublisherPrivateKey&) = delete;
    ~PublisherPrivateKey();

    platform::ByteView Raw() const { return key_; }

private:
    // Reads the key of `pem`; SignatureError "<reason>" when there is none.
    explicit PublisherPrivateKey(std::string_view pem);
    std::array<std::uint8_t, platform::kEd25519KeySize> key_{};
};

enum class SignatureCheck {
    kValid,
    kUnreadable,   // the file cannot be read or is too large
    kMissing,      // no signature block at the end
    kMalformed,    // a block whose length does not match the file
    kInvalid,      // not a signature of these bytes by this key
    kUncheckable,  // this build's crypto library cannot check a file this large
};

// "valid", "file unreadable", "no signature", "damaged signature block",
// "signature does not match", "signature cannot be checked by this build".
std::string_view SignatureCheckText(SignatureCheck check);

// The check a downloaded build must pass before it is installed.
SignatureCheck VerifyBuildSignature(const std::filesystem::path& build, const PublisherPublicKey& key);

// The block to append to `content`.
std::string SignatureBlock(std::string_view content, const PublisherPrivateKey& key);

// Appends the signature block to the build in place (through a new file
// renamed over it, keeping its permissions). A build that already ends in a
// signature block is refused.
void SignBuild(const std::filesystem::path& build, const PublisherPrivateKey& key);

}  // namespace velora::update
