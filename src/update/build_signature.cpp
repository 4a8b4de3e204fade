#include "update/build_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sys/stat.h>

#include <cstdio>

#include "update/whole_file.h"

namespace velora::update {
namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

EVP_PKEY* ReadPemKey(const std::filesystem::path& path, bool private_key) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw SignatureError("Cannot read key file \"" + path.string() + "\"");
    EVP_PKEY* key = private_key ? PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr)
                                : PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr);
    if (key == nullptr) {
        throw SignatureError("\"" + path.string() + "\" holds no PEM " +
                             (private_key ? "private" : "public") + " key");
    }
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        throw SignatureError("\"" + path.string() + "\" holds no Ed25519 key");
    }
    return key;
}

void PutLittleEndian64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLittleEndian64(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool EndsWithMagic(std::string_view bytes) {
    return bytes.size() >= kSignatureBlockSize &&
           bytes.substr(bytes.size() - kSignatureMagic.size()) == kSignatureMagic;
}

}  // namespace

void KeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

PublisherPublicKey PublisherPublicKey::FromRaw(const std::array<unsigned char, 32>& bytes) {
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes.data(), bytes.size());
    if (key == nullptr) throw SignatureError("the built-in publisher key is not an Ed25519 key");
    return PublisherPublicKey(key);
}

PublisherPublicKey PublisherPublicKey::FromPemFile(const std::filesystem::path& path) {
    return PublisherPublicKey(ReadPemKey(path, false));
}

PublisherPublicKey::PublisherPublicKey(const PublisherPublicKey& other) : key_(other.key_.get()) {
    if (key_) EVP_PKEY_up_ref(key_.get());
}

PublisherPublicKey& PublisherPublicKey::operator=(const PublisherPublicKey& other) {
    if (this != &other) *this = PublisherPublicKey(other);
    return *this;
}

PublisherPrivateKey PublisherPrivateKey::FromPemFile(const std::filesystem::path& path) {
    return PublisherPrivateKey(ReadPemKey(path, true));
}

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
    }
    return "unknown";
}

SignatureCheck VerifyBuildSignature(const std::filesystem::path& build, const PublisherPublicKey& key) {
    const std::optional<std::string> bytes =
        ReadWholeFile(build, kMaxSignedBuildBytes + static_cast<std::int64_t>(kSignatureBlockSize));
    if (!bytes) return SignatureCheck::kUnreadable;
    const std::string_view file(*bytes);
    if (!EndsWithMagic(file)) return SignatureCheck::kMissing;
    const std::size_t content_size = file.size() - kSignatureBlockSize;
    const std::string_view block = file.substr(content_size);
    if (GetLittleEndian64(block.substr(kSignatureSize, 8)) != content_size) return SignatureCheck::kMalformed;

    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.Get()) != 1) {
        return SignatureCheck::kInvalid;
    }
    const int verified =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(block.data()), kSignatureSize,
                         reinterpret_cast<const unsigned char*>(file.data()), content_size);
    return verified == 1 ? SignatureCheck::kValid : SignatureCheck::kInvalid;
}

std::string SignatureBlock(std::string_view content, const PublisherPrivateKey& key) {
    DigestContext context(EVP_MD_CTX_new());
    unsigned char signature[kSignatureSize];
    std::size_t signature_size = sizeof signature;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.Get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &signature_size,
                       reinterpret_cast<const unsigned char*>(content.data()), content.size()) != 1 ||
        signature_size != kSignatureSize) {
        throw SignatureError("the Ed25519 signature could not be made");
    }
    std::string block(reinterpret_cast<const char*>(signature), kSignatureSize);
    PutLittleEndian64(block, content.size());
    block += kSignatureMagic;
    return block;
}

void SignBuild(const std::filesystem::path& build, const PublisherPrivateKey& key) {
    struct stat attributes {};
    const std::optional<std::string> content = ReadWholeFile(build, kMaxSignedBuildBytes);
    if (!content || ::stat(build.c_str(), &attributes) != 0) {
        throw SignatureError("Cannot read build \"" + build.string() +
                             "\" (missing, not a file, or larger than " +
                             std::to_string(kMaxSignedBuildBytes) + " bytes)");
    }
    if (EndsWithMagic(*content)) throw SignatureError("\"" + build.string() + "\" is signed already");
    WriteFileAtomically(build, *content + SignatureBlock(*content, key), attributes.st_mode & 07777);
}

}  // namespace velora::update
