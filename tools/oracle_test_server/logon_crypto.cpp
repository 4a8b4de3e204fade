/*
 * Implements the server's side of the O5LOGON password exchange with OpenSSL EVP calls.
 * MakeVerifier derives the stored key from password and salt; EncryptServerPart encrypts the
 * server's random part with that key; ComboKey decrypts the client's part and mixes both into the
 * combo key that DecryptPassword, SpeedyKeyMatches and ServerResponse then use. All AES goes
 * through one raw CBC helper with a zero IV and no padding, so each input must be whole 16-byte
 * blocks and callers add or strip padding. OpenSSL failures throw std::runtime_error, while
 * malformed client hex gives nullopt or false.
 */
#include "logon_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace ots {
namespace {

// Hashes into a buffer of the largest digest size, then trims it to the length OpenSSL reports: 20
// bytes for SHA-1, 16 for MD5, 64 for SHA-512.
Bytes Digest(const EVP_MD* md, const Bytes& data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1)
        throw std::runtime_error("digest failed");
    out.resize(length);
    return out;
}

Bytes Pbkdf2Sha512(std::string_view password, const Bytes& salt, int rounds, std::size_t length) {
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), rounds, EVP_sha512(), static_cast<int>(length),
                          out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// The key length alone picks the AES variant: a 32-byte 12c key gives AES-256, a 24-byte 11g key
// AES-192.
const EVP_CIPHER* AesCbcFor(std::size_t key_size) {
    switch (key_size) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw std::runtime_error("bad AES key size");
    }
}

// Raw AES-CBC with a zero IV over whole blocks; padding is the caller's.
Bytes AesCbc(bool encrypt, const Bytes& key, const Bytes& data) {
    if (data.size() % 16 != 0) throw std::runtime_error("AES input not whole blocks");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    const std::uint8_t iv[16] = {};
    // One spare block of room for what the final step may write; with padding off, n + tail equals
    // the input size.
    Bytes out(data.size() + 16);
    int n = 0, tail = 0;
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), AesCbcFor(key.size()), nullptr, key.data(), iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        throw std::runtime_error("AES failed");
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

std::uint32_t VerifierTypeCode(VerifierKind kind) { return kind == VerifierKind::k12c ? 0x4815 : 0xB152; }

StoredVerifier MakeVerifier(VerifierKind kind, std::string_view password, const Bytes& salt) {
    StoredVerifier v;
    v.kind = kind;
    v.salt = salt;
    // 12c: PBKDF2-SHA512 over the salt followed by "AUTH_PBKDF2_SPEEDY_KEY" gives the 64-byte
    // speedy key, and the first 32 bytes of SHA-512(speedy key, salt) become the AES key. 11g: the
    // 20-byte SHA-1 of password then salt is zero-filled to 24 bytes.
    if (kind == VerifierKind::k12c) {
        static constexpr std::string_view kSpeedy = "AUTH_PBKDF2_SPEEDY_KEY";
        Bytes speedy_salt = salt;
        speedy_salt.insert(speedy_salt.end(), kSpeedy.begin(), kSpeedy.end());
        v.speedy_key = Pbkdf2Sha512(password, speedy_salt, kVerifierRounds, 64);
        v.key = Digest(EVP_sha512(), Concat(v.speedy_key, salt));
        v.key.resize(32);
    } else {
        Bytes data(password.begin(), password.end());
        data.insert(data.end(), salt.begin(), salt.end());
        v.key = Digest(EVP_sha1(), data);
        v.key.resize(24, 0);
    }
    return v;
}

std::string EncryptServerPart(const StoredVerifier& verifier, const Bytes& server_part) {
    return HexUpper(AesCbc(true, verifier.key, server_part));
}

std::optional<Bytes> ComboKey(const StoredVerifier& verifier, const Bytes& server_part, const Bytes& csk_salt,
                              std::string_view client_sesskey_hex) {
    Bytes encrypted;
    // Both parts must be the same whole-block length, e.g. 48 bytes each in the 11g exchange.
    if (!HexDecode(client_sesskey_hex, encrypted) || encrypted.size() != server_part.size() ||
        encrypted.size() % 16 != 0)
        return std::nullopt;
    const Bytes client_part = AesCbc(false, verifier.key, encrypted);
    if (server_part.size() == 48) {
        // The older mixing: MD5 over the XOR of the two parts' tails.
        Bytes mixed(24);
        // Bytes 16..39 of each 48-byte part are XORed; MD5 of the first 16 and of the last 8 mixed
        // bytes give 32 bytes, cut to 24, an AES-192 key.
        for (std::size_t i = 0; i < 24; ++i) mixed[i] = server_part[16 + i] ^ client_part[16 + i];
        Bytes combo = Digest(EVP_md5(), Bytes(mixed.begin(), mixed.begin() + 16));
        const Bytes second = Digest(EVP_md5(), Bytes(mixed.begin() + 16, mixed.end()));
        combo.insert(combo.end(), second.begin(), second.end());
        combo.resize(24);
        return combo;
    }
    // Otherwise the first k bytes of the client part, then of the server part, go in as uppercase
    // hex: for a 32-byte key, 128 characters in and 32 bytes out.
    const std::size_t k = verifier.key.size();
    if (client_part.size() < k) return std::nullopt;
    Bytes parts(client_part.begin(), client_part.begin() + static_cast<std::ptrdiff_t>(k));
    parts.insert(parts.end(), server_part.begin(), server_part.begin() + static_cast<std::ptrdiff_t>(k));
    return Pbkdf2Sha512(HexUpper(parts), csk_salt, kComboRounds, k);
}

std::optional<std::string> DecryptPassword(const Bytes& combo, std::string_view password_hex) {
    Bytes encrypted;
    // At least two blocks: the 16-byte random prefix and at least one block holding password and
    // padding.
    if (!HexDecode(password_hex, encrypted) || encrypted.size() < 32 || encrypted.size() % 16 != 0)
        return std::nullopt;
    const Bytes plain = AesCbc(false, combo, encrypted);
    // The last byte gives the padding length; e.g. 48 decrypted bytes ending in 5 leave bytes
    // 16..42, a 27-character password.
    const std::size_t pad = plain.back();
    if (pad < 1 || pad > 16 || plain.size() - 16 < pad) return std::nullopt;
    return std::string(plain.begin() + 16, plain.end() - static_cast<std::ptrdiff_t>(pad));
}

bool SpeedyKeyMatches(const StoredVerifier& verifier, const Bytes& combo, std::string_view speedy_hex) {
    Bytes encrypted;
    // 80 bytes: a 16-byte prefix then the 64-byte speedy key, compared in constant time.
    if (!HexDecode(speedy_hex, encrypted) || encrypted.size() != 80) return false;
    const Bytes plain = AesCbc(false, combo, encrypted);
    return CRYPTO_memcmp(plain.data() + 16, verifier.speedy_key.data(), 64) == 0;
}

bool PasswordMatches(const StoredVerifier& verifier, std::string_view password) {
    // Re-derives with the stored kind and salt, so only the key comparison decides.
    const StoredVerifier again = MakeVerifier(verifier.kind, password, verifier.salt);
    return again.key.size() == verifier.key.size() &&
           CRYPTO_memcmp(again.key.data(), verifier.key.data(), again.key.size()) == 0;
}

std::string ServerResponse(const Bytes& combo, const Bytes& random16) {
    static constexpr std::string_view kMarker = "SERVER_TO_CLIENT";
    Bytes plain = random16;
    plain.insert(plain.end(), kMarker.begin(), kMarker.end());
    // A full block of bytes valued 16 brings the 16 random bytes and the 16-byte marker to 48
    // bytes, three whole blocks.
    plain.insert(plain.end(), 16, 16);
    return HexUpper(AesCbc(true, combo, plain));
}

Bytes RandomBytes(std::size_t n) {
    Bytes out(n);
    if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
    return out;
}

}  // namespace ots
