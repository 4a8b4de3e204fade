/*
 * Answers the server's O5LOGON password challenge and checks the server's reply. ComputeAuthProof
 * turns the password and verifier salt into an AES key: PBKDF2-SHA512 then SHA-512 for 12c, SHA-1
 * for 11g. It decrypts the server's session-key half with that key, encrypts a random client half
 * of the same size and derives a combo key from both halves. The combo key encrypts a salted
 * password and, for 12c, the speedy key. CheckServerResponse later decrypts the server's response
 * with that combo key and looks for a fixed marker. Key material lives in SecretBytes, which owns
 * a heap buffer and wipes it when destroyed or overwritten by a move. Library failures become
 * vdb::Error and malformed challenge fields become ProtocolError.
 */
#include "db/oracle/o5logon.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "db/oracle/errors.h"
#include "db/oracle/wire_values.h"
#include "platform/crypto.h"

namespace vdb::oracle {

namespace platform = velora::platform;

namespace {

// Round counts come from the server; CheckedCount refuses anything outside 1..100000 before any
// derivation runs.
constexpr int kMaxIterations = 100000;
constexpr std::size_t kAesBlock = 16;
constexpr std::size_t kClientSaltSize = 16;
constexpr std::size_t k12cPasswordKeySize = 64;
constexpr std::size_t k12cComboKeySize = 32;
constexpr std::size_t k11gComboKeySize = 24;
// An AUTH_SESSKEY of this size selects the MD5-based combo key; 32 bytes selects the PBKDF2 one.
constexpr std::size_t kLegacySessionKeySize = 48;
constexpr std::size_t kSessionKeySize = 32;
constexpr std::string_view kSpeedyKeySuffix = "AUTH_PBKDF2_SPEEDY_KEY";
constexpr std::string_view kServerMarker = "SERVER_TO_CLIENT";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An odd length or any non-hex character throws ProtocolError naming the field; an empty string
// yields empty SecretBytes, which callers reject themselves.
SecretBytes HexDecode(std::string_view hex, const char* what) {
    if (hex.size() % 2 != 0) throw ProtocolError(std::string(what) + " is not hexadecimal");
    SecretBytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) throw ProtocolError(std::string(what) + " is not hexadecimal");
        out.data()[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return out;
}

SecretBytes Concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    SecretBytes out(a.size() + b.size());
    if (!a.empty()) std::memcpy(out.data(), a.data(), a.size());
    if (!b.empty()) std::memcpy(out.data() + a.size(), b.data(), b.size());
    return out;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[noreturn]] void CryptoFailure() { throw vdb::Error("Oracle logon: the cryptographic library failed"); }

// A digest held as secret bytes (it is key material here).
template <std::size_t N>
SecretBytes Digest(std::array<std::uint8_t, N> (*digest)(platform::ByteView),
                   std::span<const std::uint8_t> data) {
    // The result is copied into SecretBytes and the stack copy wiped, so the digest does not
    // outlive the call.
    std::array<std::uint8_t, N> value;
    try {
        value = digest(data);
    } catch (const platform::CryptoError&) {
        CryptoFailure();
    }
    SecretBytes out(value.data(), value.size());
    platform::SecureWipe(value.data(), value.size());
    return out;
}

SecretBytes Pbkdf2Sha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                         int iterations, std::size_t size) {
    SecretBytes out(size);
    try {
        platform::Pbkdf2HmacSha512(password, salt, iterations, std::span(out.data(), out.size()));
    } catch (const platform::CryptoError&) {
        CryptoFailure();
    }
    return out;
}

// AES-CBC with a zero IV over whole blocks, no padding added or removed.
SecretBytes AesCbc(const SecretBytes& key, std::span<const std::uint8_t> data, bool encrypt) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
        throw ProtocolError("unexpected logon key size");
    }
    if (data.size() % kAesBlock != 0) throw ProtocolError("logon value is not a whole number of blocks");
    // The IV is all zeros for every call; only whole blocks are processed.
    const std::uint8_t iv[kAesBlock] = {};
    SecretBytes out(data.size());
    try {
        platform::AesCbc(key.span(), iv, data, std::span(out.data(), out.size()),
                         encrypt ? platform::CipherDirection::kEncrypt : platform::CipherDirection::kDecrypt);
    } catch (const platform::CryptoError&) {
        CryptoFailure();
    }
    return out;
}

// Encryption as the server expects it: PKCS#7 padding of 1..16 bytes first.
SecretBytes AesEncryptPadded(const SecretBytes& key, std::span<const std::uint8_t> data) {
    // Padding is always 1 to 16 bytes: 20 bytes of data get 12 bytes of value 12 (32 total), and
    // 32 bytes get a full extra block of 16.
    std::size_t pad = kAesBlock - data.size() % kAesBlock;
    SecretBytes padded(data.size() + pad);
    if (!data.empty()) std::memcpy(padded.data(), data.data(), data.size());
    std::memset(padded.data() + data.size(), static_cast<int>(pad), pad);
    return AesCbc(key, padded.span(), true);
}

int CheckedCount(int count, const char* what) {
    if (count < 1 || count > kMaxIterations) {
        throw ProtocolError(std::string(what) + " of " + std::to_string(count) + " out of range");
    }
    return count;
}

SecretBytes RandomBytes(RandomSource& random, std::size_t n) {
    SecretBytes out(n);
    random.Fill(out.data(), n);
    return out;
}

// The key both sides derive from the two session-key halves.
SecretBytes ComboKey(const AuthChallenge& challenge, const SecretBytes& server_part,
                     const SecretBytes& client_part, std::size_t pbkdf2_size) {
    // Bytes 16..39 of both halves are XORed. Then MD5 of the first 16 mixed bytes and MD5 of the
    // last 8 supply 16 + 8 = 24 key bytes. The client half always has the server half's size.
    if (server_part.size() == kLegacySessionKeySize) {
        std::uint8_t mixed[24];
        for (std::size_t i = 0; i < sizeof mixed; ++i) {
            mixed[i] = server_part.data()[16 + i] ^ client_part.data()[16 + i];
        }
        SecretBytes first = Digest(&platform::Md5, std::span(mixed, 16));
        SecretBytes second = Digest(&platform::Md5, std::span(mixed + 16, 8));
        platform::SecureWipe(mixed, sizeof mixed);
        SecretBytes combo(k11gComboKeySize);
        std::memcpy(combo.data(), first.data(), 16);
        std::memcpy(combo.data() + 16, second.data(), 8);
        return combo;
    }
    int rounds = CheckedCount(challenge.sder_count, "AUTH_PBKDF2_SDER_COUNT");
    SecretBytes salt = HexDecode(challenge.csk_salt_hex, "AUTH_PBKDF2_CSK_SALT");
    if (salt.empty()) throw ProtocolError("AUTH_PBKDF2_CSK_SALT missing");
    // The client half comes first, then the server half, each cut to pbkdf2_size; their hex text
    // serves as the PBKDF2 password and is wiped afterwards.
    SecretBytes halves = Concat(client_part.span().first(pbkdf2_size), server_part.span().first(pbkdf2_size));
    std::string text = HexText(halves.span());
    SecretBytes combo = Pbkdf2Sha512(Bytes(text), salt.span(), rounds, pbkdf2_size);
    CleanseString(text);
    return combo;
}

}  // namespace

SecretBytes::SecretBytes(std::size_t size)
    : data_(size == 0 ? nullptr : new std::uint8_t[size]()), size_(size) {}

SecretBytes::SecretBytes(const std::uint8_t* data, std::size_t size) : SecretBytes(size) {
    if (size != 0) std::memcpy(data_, data, size);
}

SecretBytes::~SecretBytes() { Wipe(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // Without this check, self-move would wipe and free the very buffer it then keeps.
    if (this != &other) {
        Wipe();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// Overwrites the bytes before freeing them and leaves the object empty, so a later call does
// nothing.
void SecretBytes::Wipe() noexcept {
    if (data_ != nullptr) {
        platform::SecureWipe(data_, size_);
        delete[] data_;
    }
    data_ = nullptr;
    size_ = 0;
}

void CleanseString(std::string& text) {
    platform::SecureWipe(text.data(), text.size());
    // Only the current length is overwritten, then the string is emptied.
    text.clear();
}

void SystemRandom::Fill(std::uint8_t* out, std::size_t n) {
    try {
        platform::RandomBytes(std::span(out, n));
    } catch (const platform::CryptoError&) {
        CryptoFailure();
    }
}

AuthProof::~AuthProof() {
    CleanseString(session_key_hex);
    CleanseString(speedy_key_hex);
    CleanseString(password_hex);
}

AuthProof ComputeAuthProof(const AuthChallenge& challenge, std::string_view password, RandomSource& random) {
    bool is12c = challenge.verifier_type == kVerifier12c;
    bool is11g = challenge.verifier_type == kVerifier11g || challenge.verifier_type == kVerifier11gAlt;
    // The 10G verifier gets a specific message; any other type that is neither 11g nor 12c is
    // rejected just below with its hex value.
    if (challenge.verifier_type == kVerifier10g)
        throw vdb::Error(
            "Cannot log on: the account has only the old 10G password verifier, which this program cannot "
            "use (nor can Oracle's own thin clients). Ask the database administrator to make sure "
            "SEC_CASE_SENSITIVE_LOGON is TRUE and SQLNET.ALLOWED_LOGON_VERSION_SERVER is 11 or higher, "
            "then to set the account's password again (ALTER USER ... IDENTIFIED BY ...), which creates "
            "the 11G and 12C verifiers");
    if (!is12c && !is11g) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", challenge.verifier_type);
        throw vdb::Error(std::string("Oracle server uses an unsupported password verifier (type 0x") + hex +
                         ")");
    }
    SecretBytes salt = HexDecode(challenge.verifier_data_hex, "AUTH_VFR_DATA");
    if (salt.empty()) throw ProtocolError("AUTH_VFR_DATA missing");
    SecretBytes encrypted_server_part = HexDecode(challenge.session_key_hex, "AUTH_SESSKEY");
    // Only the two known sizes pass, 32 or 48 bytes, which are whole AES blocks for the decryption
    // below.
    if (encrypted_server_part.size() != kSessionKeySize &&
        encrypted_server_part.size() != kLegacySessionKeySize) {
        throw ProtocolError("AUTH_SESSKEY of " + std::to_string(encrypted_server_part.size()) + " bytes");
    }

    SecretBytes password_key;  // 12c only: sent back inside the speedy key
    SecretBytes password_hash;
    if (is12c) {
        // The PBKDF2 salt is the verifier data followed by the speedy-key suffix text; the 64-byte
        // result is kept for the speedy key, and the first 32 bytes of SHA-512 over it plus the
        // salt become an AES-256 key.
        int rounds = CheckedCount(challenge.vgen_count, "AUTH_PBKDF2_VGEN_COUNT");
        SecretBytes pbkdf2_salt = Concat(salt.span(), Bytes(kSpeedyKeySuffix));
        password_key = Pbkdf2Sha512(Bytes(password), pbkdf2_salt.span(), rounds, k12cPasswordKeySize);
        SecretBytes hash = Digest(&platform::Sha512, Concat(password_key.span(), salt.span()).span());
        password_hash = SecretBytes(hash.data(), 32);
    } else {
        // SHA-1 yields 20 bytes, copied into a zeroed 24-byte buffer, so the AES-192 key ends in
        // four zero bytes.
        SecretBytes hash = Digest(&platform::Sha1, Concat(Bytes(password), salt.span()).span());
        password_hash = SecretBytes(24);
        std::memcpy(password_hash.data(), hash.data(), hash.size());
    }

    // Decrypted without removing padding; the random client half has the same size and is
    // encrypted the same way, keeping both halves aligned for ComboKey.
    SecretBytes server_part = AesCbc(password_hash, encrypted_server_part.span(), false);
    SecretBytes client_part = RandomBytes(random, server_part.size());
    SecretBytes encrypted_client_part = AesCbc(password_hash, client_part.span(), true);

    AuthProof proof;
    proof.session_key_hex = HexText(encrypted_client_part.span());
    proof.combo_key =
        ComboKey(challenge, server_part, client_part, is12c ? k12cComboKeySize : k11gComboKeySize);
    if (is12c) {
        // 16 random bytes plus the 64-byte password key make 80 bytes, five whole blocks, so no
        // padding is needed.
        SecretBytes speedy_salt = RandomBytes(random, kClientSaltSize);
        SecretBytes speedy =
            AesCbc(proof.combo_key, Concat(speedy_salt.span(), password_key.span()).span(), true);
        proof.speedy_key_hex = HexText(speedy.span());
    }
    SecretBytes password_salt = RandomBytes(random, kClientSaltSize);
    // For example, an 8-byte password after the 16-byte salt makes 24 bytes, padded to 32, which
    // become 64 hex characters.
    SecretBytes encrypted_password =
        AesEncryptPadded(proof.combo_key, Concat(password_salt.span(), Bytes(password)).span());
    proof.password_hex = HexText(encrypted_password.span());
    return proof;
}

// Returns false rather than throwing for a missing combo key, bad hex, fewer than two blocks or a
// partial block. Otherwise it compares the second decrypted block with the 16-character marker.
bool CheckServerResponse(const SecretBytes& combo_key, std::string_view svr_response_hex) {
    if (combo_key.empty()) return false;
    SecretBytes encrypted;
    try {
        encrypted = HexDecode(svr_response_hex, "AUTH_SVR_RESPONSE");
    } catch (const ProtocolError&) {
        return false;
    }
    if (encrypted.size() < 2 * kAesBlock || encrypted.size() % kAesBlock != 0) return false;
    SecretBytes plain = AesCbc(combo_key, encrypted.span(), false);
    return std::memcmp(plain.data() + kAesBlock, kServerMarker.data(), kServerMarker.size()) == 0;
}

}  // namespace vdb::oracle
