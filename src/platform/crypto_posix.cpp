/*
 * Provides the program's cryptography through OpenSSL's EVP interface. Library objects are held in
 * unique_ptr types whose deleters call the matching free function, so every return, including a
 * throw, releases them. Library failures become CryptoError through Fail, and bad sizes or
 * unusable keys throw CryptoError with their own messages. Ed25519Verify instead reports a bad
 * signature or key as false. ReadPem loads PEM keys for both key readers and accepts only Ed25519
 * keys.
 */
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdint>
#include <memory>

#include "platform/crypto.h"

namespace velora::platform {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Library failures share one prefix, and the message holds only the constant text passed in, never
// input bytes.
[[noreturn]] void Fail(const char* what) { throw CryptoError(std::string("cryptographic library: ") + what); }

template <std::size_t N>
std::array<std::uint8_t, N> Digest(const EVP_MD* md, ByteView data) {
    std::array<std::uint8_t, N> out{};
    unsigned int size = 0;
    // The reported length is checked against N so the array type must fit the algorithm, e.g.
    // Digest<20> with EVP_sha512 fails because 64 != 20.
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) != 1 || size != N)
        Fail("digest failed");
    return out;
}

const EVP_CIPHER* AesCbcFor(std::size_t key_size) {
    switch (key_size) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            // Any other length, e.g. 20 bytes, throws "AES key of 20 bytes" before a cipher
            // context is made.
            throw CryptoError("AES key of " + std::to_string(key_size) + " bytes");
    }
}

Key ReadPem(std::string_view pem, bool private_key) {
    // The memory BIO reads the caller's text in place and is freed when ReadPem returns or throws.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) Fail("out of memory");
    Key key(private_key ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                        : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key) throw CryptoError(private_key ? "no PEM private key" : "no PEM public key");
    // A valid PEM key of another type, such as RSA, passes the read but is rejected here, so
    // callers only ever get an Ed25519 key.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) throw CryptoError("no Ed25519 key");
    return key;
}

}  // namespace

Md5Digest Md5(ByteView data) { return Digest<16>(EVP_md5(), data); }
Sha1Digest Sha1(ByteView data) { return Digest<20>(EVP_sha1(), data); }
Sha512Digest Sha512(ByteView data) { return Digest<64>(EVP_sha512(), data); }

void Pbkdf2HmacSha512(ByteView password, ByteView salt, int iterations, std::span<std::uint8_t> out) {
    // Zero or negative counts are rejected before OpenSSL is called, giving this message instead
    // of the generic failure.
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                          salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha512(),
                          static_cast<int>(out.size()), out.data()) != 1)
        Fail("PBKDF2 failed");
}

void AesCbc(ByteView key, ByteView iv, ByteView in, std::span<std::uint8_t> out, CipherDirection direction) {
    if (iv.size() != kAesBlockSize) throw CryptoError("AES-CBC needs a 16-byte IV");
    // out must be exactly as long as in, since with padding off one output byte is written per
    // input byte.
    if (in.size() % kAesBlockSize != 0 || out.size() != in.size())
        throw CryptoError("AES-CBC input is not a whole number of blocks");
    const EVP_CIPHER* cipher = AesCbcFor(key.size());
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    int size = 0;
    int tail = 0;
    // Padding is switched off, so for whole blocks the update writes all in.size() bytes and the
    // final step writes none, leaving tail at 0; e.g. 32 bytes in gives size 32.
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(),
                          direction == CipherDirection::kEncrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), out.data(), &size, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + size, &tail) != 1)
        Fail("AES-CBC failed");
}

void RandomBytes(std::span<std::uint8_t> out) {
    // An empty span returns without calling RAND_bytes.
    if (!out.empty() && RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) Fail("no random bytes");
}

void SecureWipe(void* data, std::size_t size) {
    if (size != 0) OPENSSL_cleanse(data, size);
}

// SIZE_MAX stands for no limit, so a caller's size check against it always passes.
std::size_t Ed25519MaxMessageSize() { return SIZE_MAX; }

bool Ed25519Verify(const Ed25519PublicKey& key, ByteView message, ByteView signature) {
    // A signature of the wrong size, or a key OpenSSL will not load, gives false, not CryptoError.
    if (signature.size() != kEd25519SignatureSize) return false;
    Key public_key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    DigestContext context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message goes
    // into the one-shot EVP_DigestVerify.
    if (!public_key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                            message.size()) == 1;
}

Ed25519Signature Ed25519Sign(ByteView private_key, ByteView message) {
    if (private_key.size() != kEd25519KeySize) throw CryptoError("Ed25519 private key of the wrong size");
    // The 32 bytes are taken as the raw private key (the seed); OpenSSL derives the public half
    // from it.
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, private_key.data(), private_key.size()));
    DigestContext context(EVP_MD_CTX_new());
    Ed25519Signature signature{};
    std::size_t size = signature.size();
    // The written size is checked too, so a signature shorter than 64 bytes fails instead of being
    // returned with zero bytes at its end.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1 ||
        size != signature.size())
        Fail("the Ed25519 signature could not be made");
    return signature;
}

Ed25519PublicKey Ed25519PublicKeyFromPem(std::string_view pem) {
    const Key key = ReadPem(pem, false);
    Ed25519PublicKey raw{};
    std::size_t size = raw.size();
    // Any length other than the 32 bytes of an Ed25519 public key throws.
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size) != 1 || size != raw.size())
        throw CryptoError("no Ed25519 key");
    return raw;
}

void Ed25519PrivateKeyFromPem(std::string_view pem, std::span<std::uint8_t, kEd25519KeySize> private_key) {
    // The EVP_PKEY is released by KeyFree when key leaves scope; only the bytes written to
    // private_key are left for the caller.
    const Key key = ReadPem(pem, true);
    std::size_t size = private_key.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), private_key.data(), &size) != 1 || size != private_key.size())
        throw CryptoError("no Ed25519 key");
}

}  // namespace velora::platform
