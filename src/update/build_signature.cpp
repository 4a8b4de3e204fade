/*
 * Signs builds and checks their signatures. SignBuild appends the block that SignatureBlock makes:
 * the Ed25519 signature of the content, the content's length as 8 little-endian bytes, then
 * kSignatureMagic. VerifyBuildSignature splits such a file back into content and block, and maps
 * each failure to a SignatureCheck that SignatureCheckText names. Key files are read through
 * KeyFileText, which caps their size and wipes the PEM text when it goes; the private key's bytes
 * are wiped as well.
 */
#include "update/build_signature.h"

#include "update/whole_file.h"

namespace velora::update {
namespace {

// Key files are a few hundred bytes; anything much larger is not one.
constexpr std::int64_t kMaxKeyFileBytes = 64 * 1024;

// The PEM text of a key file; wiped when released (it may hold a private key).
class KeyFileText {
public:
    // Throws SignatureError naming the file when ReadWholeFile, given the 64 KiB cap, returns
    // nothing.
    explicit KeyFileText(const std::filesystem::path& path) : path_(path) {
        std::optional<std::string> text = ReadWholeFile(path, kMaxKeyFileBytes);
        if (!text) throw SignatureError("Cannot read key file \"" + path.string() + "\"");
        text_ = std::move(*text);
    }
    // Wipes the string's own buffer before the string frees it.
    ~KeyFileText() { platform::SecureWipe(text_.data(), text_.size()); }
    KeyFileText(const KeyFileText&) = delete;
    KeyFileText& operator=(const KeyFileText&) = delete;

    std::string_view Text() const { return text_; }
    // The library's reason ("no PEM public key", ...) with the file named.
    [[noreturn]] void Refused(const platform::CryptoError& error) const {
        // Always throws, so the catch blocks in both FromPemFile functions end here and need no
        // return.
        throw SignatureError("\"" + path_.string() + "\" holds " + error.what());
    }

private:
    std::filesystem::path path_;
    std::string text_;
};

void PutLittleEndian64(std::string& out, std::uint64_t value) {
    // Byte i holds bits 8i to 8i+7, so 300 gives 2C 01 followed by six zero bytes.
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLittleEndian64(std::string_view bytes) {
    std::uint64_t value = 0;
    // Reads from the eighth byte down, so bytes[0] ends lowest, which undoes PutLittleEndian64;
    // the caller passes exactly eight bytes.
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

platform::ByteView Bytes(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

bool EndsWithMagic(std::string_view bytes) {
    // The size test comes first, so substr never starts before the data; a file shorter than a
    // block counts as unsigned.
    return bytes.size() >= kSignatureBlockSize &&
           bytes.substr(bytes.size() - kSignatureMagic.size()) == kSignatureMagic;
}

}  // namespace

PublisherPublicKey PublisherPublicKey::FromRaw(const std::array<unsigned char, 32>& bytes) {
    platform::Ed25519PublicKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return PublisherPublicKey(key);
}

PublisherPublicKey PublisherPublicKey::FromPemFile(const std::filesystem::path& path) {
    const KeyFileText file(path);
    try {
        return PublisherPublicKey(platform::Ed25519PublicKeyFromPem(file.Text()));
    } catch (const platform::CryptoError& error) {
        file.Refused(error);
    }
}

PublisherPrivateKey PublisherPrivateKey::FromPemFile(const std::filesystem::path& path) {
    const KeyFileText file(path);
    try {
        return PublisherPrivateKey(file.Text());
    } catch (const platform::CryptoError& error) {
        file.Refused(error);
    }
}

PublisherPrivateKey::PublisherPrivateKey(std::string_view pem) {
    // A CryptoError from parsing leaves this constructor, and FromPemFile turns it into a
    // SignatureError that names the file.
    platform::Ed25519PrivateKeyFromPem(pem, key_);
}

PublisherPrivateKey::~PublisherPrivateKey() { platform::SecureWipe(key_.data(), key_.size()); }

std::string_view SignatureCheckText(SignatureCheck check) {
    switch (check) {
        case SignatureCheck::kValid:
            return "valid";
        case SignatureCheck::kUnreadable:
            return "file unreadable";
        case SignatureCheck::kMissing:
            return "no signature";
        case SignatureCheck::kMalformed:
            return "damaged signature block";
        case SignatureCheck::kInvalid:
            return "signature does not match";
        case SignatureCheck::kUncheckable:
            return "signature cannot be checked by this build";
    }
    return "unknown";
}

SignatureCheck VerifyBuildSignature(const std::filesystem::path& build, const PublisherPublicKey& key) {
    // The cap leaves room for the largest signable content plus its block.
    const std::optional<std::string> bytes =
        ReadWholeFile(build, kMaxSignedBuildBytes + static_cast<std::int64_t>(kSignatureBlockSize));
    if (!bytes) return SignatureCheck::kUnreadable;
    const std::string_view file(*bytes);
    // No magic at the end means an unsigned build, which is reported apart from a damaged block.
    if (!EndsWithMagic(file)) return SignatureCheck::kMissing;
    const std::size_t content_size = file.size() - kSignatureBlockSize;
    const std::string_view block = file.substr(content_size);
    // The stored length must equal the bytes before the block: 1000 bytes of content are followed
    // by a block whose length field reads 1000, and bytes cut from or added to the content give
    // kMalformed.
    if (GetLittleEndian64(block.substr(kSignatureSize, 8)) != content_size) return SignatureCheck::kMalformed;

    // Content larger than the platform can verify is reported as uncheckable, not as invalid.
    if (content_size > platform::Ed25519MaxMessageSize()) return SignatureCheck::kUncheckable;
    // The signature covers the content only, never the block.
    const bool verified = platform::Ed25519Verify(key.Raw(), Bytes(file.substr(0, content_size)),
                                                  Bytes(block.substr(0, kSignatureSize)));
    return verified ? SignatureCheck::kValid : SignatureCheck::kInvalid;
}

std::string SignatureBlock(std::string_view content, const PublisherPrivateKey& key) {
    platform::Ed25519Signature signature{};
    try {
        signature = platform::Ed25519Sign(key.Raw(), Bytes(content));
    } catch (const platform::CryptoError& error) {
        throw SignatureError(std::string("the Ed25519 signature could not be made: ") + error.what());
    }
    // The block is laid out as signature, then 8-byte length, then magic, in the order
    // VerifyBuildSignature reads it back.
    std::string block(reinterpret_cast<const char*>(signature.data()), kSignatureSize);
    PutLittleEndian64(block, content.size());
    block += kSignatureMagic;
    return block;
}

void SignBuild(const std::filesystem::path& build, const PublisherPrivateKey& key) {
    const std::optional<std::string> content = ReadWholeFile(build, kMaxSignedBuildBytes);
    std::error_code status_error;
    const std::filesystem::file_status status = std::filesystem::status(build, status_error);
    if (!content || status_error) {
        throw SignatureError("Cannot read build \"" + build.string() +
                             "\" (missing, not a file, or larger than " +
                             std::to_string(kMaxSignedBuildBytes) + " bytes)");
    }
    // Signing twice is refused; a second block would treat the first block as part of the content.
    if (EndsWithMagic(*content)) throw SignatureError("\"" + build.string() + "\" is signed already");
    // mask keeps only the permission bits, so the rewritten build keeps its mode.
    const auto permissions = status.permissions() & std::filesystem::perms::mask;
    // The build is replaced whole by its content followed by the new block.
    WriteFileAtomically(build, *content + SignatureBlock(*content, key), static_cast<unsigned>(permissions));
}

}  // namespace velora::update
