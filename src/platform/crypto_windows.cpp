// The Windows build has no OpenSSL: the algorithms come from libgcrypt (as
// Debian ships it for MinGW), the random bytes from the system's generator.

#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>
#include <gcrypt.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto.h"

namespace velora::platform {
namespace {

// The DER forms `openssl` writes for Ed25519 keys, up to the raw key that
// ends them (RFC 8410): SubjectPublicKeyInfo and a version-0 PKCS#8 key.
constexpr std::uint8_t kPublicKeyDerPrefix[] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                                0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
// Compared byte for byte with the start of the decoded PRIVATE KEY block; RawKeyOf also needs the
// block to be exactly this prefix plus 32 key bytes, so a longer block with the same start does
// not match.
constexpr std::uint8_t kPrivateKeyDerPrefix[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                                 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};

// A non-zero libgcrypt error code adds the library's own text in parentheses after the message.
[[noreturn]] void Fail(const char* what, gcry_error_t error = 0) {
    std::string text = std::string("cryptographic library: ") + what;
    if (error != 0) text += std::string(" (") + gcry_strerror(error) + ")";
    throw CryptoError(text);
}

// Each function that calls into libgcrypt runs this first; call_once does the setup once even
// across threads, and if the version check throws, a later call tries again.
void Initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        // gcry_check_version also initialises the library, so it has to precede every other gcry
        // call.
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) Fail("libgcrypt is older than the one built with");
        // Keys live in ordinary memory and are wiped by their owners; the
        // secure pool would only add warnings on Windows.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        // libgcrypt expects setup to be marked finished before cryptographic calls are made.
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// libgcrypt refuses null pointers even for empty inputs.
const void* NonNull(ByteView bytes) {
    // A static byte gives empty inputs a valid address; the length passed with it stays 0, so its
    // value is never read.
    static const std::uint8_t nothing = 0;
    return bytes.empty() ? &nothing : bytes.data();
}

template <std::size_t N>
std::array<std::uint8_t, N> Digest(int algorithm, ByteView data) {
    Initialise();
    // The algorithm's digest length must equal N, so a mismatch throws instead of writing past
    // out.
    if (gcry_md_get_algo_dlen(algorithm) != N) Fail("digest not available");
    std::array<std::uint8_t, N> out{};
    // gcry_md_hash_buffer returns no status, so no failure can be reported from here.
    gcry_md_hash_buffer(algorithm, out.data(), NonNull(data), data.size());
    return out;
}

int AesAlgorithmFor(std::size_t key_size) {
    switch (key_size) {
        case 16:
            return GCRY_CIPHER_AES128;
        case 24:
            return GCRY_CIPHER_AES192;
        case 32:
            return GCRY_CIPHER_AES256;
        default:
            throw CryptoError("AES key of " + std::to_string(key_size) + " bytes");
    }
}

struct CipherClose {
    void operator()(gcry_cipher_hd_t handle) const { gcry_cipher_close(handle); }
};
struct SexpRelease {
    void operator()(gcry_sexp_t sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpRelease>;

// format holds one %b per value, each passed as an int length and a pointer; second is given only
// for two-value forms such as the signature's r and s.
Sexp BuildSexp(const char* format, ByteView first, std::optional<ByteView> second = std::nullopt) {
    gcry_sexp_t sexp = nullptr;
    const gcry_error_t error =
        second ? gcry_sexp_build(&sexp, nullptr, format, static_cast<int>(first.size()), NonNull(first),
                                 static_cast<int>(second->size()), NonNull(*second))
               : gcry_sexp_build(&sexp, nullptr, format, static_cast<int>(first.size()), NonNull(first));
    if (error != 0) Fail("cannot build a key or signature", error);
    return Sexp(sexp);
}

// libgcrypt stores each value of an expression with a 16-bit length, and
// its EdDSA code adds a little to the message inside one; messages of 65400
// bytes were measured to work, 65500 not.
constexpr std::size_t kMaxExpressionValue = 65000;

void CheckMessageSize(ByteView message) {
    // Checked before any expression is built, so an over-long message throws CryptoError, not a
    // library failure, when signing and when verifying.
    if (message.size() > kMaxExpressionValue)
        throw CryptoError("this build can sign and check Ed25519 signatures of at most " +
                          std::to_string(kMaxExpressionValue) + " bytes");
}

Sexp EddsaData(ByteView message) {
    // Requests EdDSA with SHA-512 over the message as it is; the caller hashes nothing.
    return BuildSexp("(data(flags eddsa)(hash-algo sha512)(value %b))", message);
}

// One 32-byte half (r or s) of a signature made by gcry_pk_sign.
void CopySignatureHalf(gcry_sexp_t signature, const char* name, std::uint8_t* out) {
    // find_token gives the sub-list that starts with name, e.g. (r <bytes>); element 1 of it is
    // the value.
    const Sexp token(gcry_sexp_find_token(signature, name, 0));
    std::size_t size = 0;
    const char* bytes = token ? gcry_sexp_nth_data(token.get(), 1, &size) : nullptr;
    // Any length other than 32 fails, so the two halves always fill the 64-byte signature exactly.
    if (bytes == nullptr || size != kEd25519SignatureSize / 2) Fail("unexpected Ed25519 signature form");
    std::copy_n(bytes, size, out);
}

// Maps the standard base64 alphabet to 0 to 63; every other character, including '-' and '_',
// gives -1.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The bytes of the first "-----BEGIN <label>-----" block, or nothing when
// there is none or its text is not base64.
std::optional<std::vector<std::uint8_t>> PemBlock(std::string_view pem, std::string_view label) {
    const std::string begin = "-----BEGIN " + std::string(label) + "-----";
    const std::string end = "-----END " + std::string(label) + "-----";
    // Only the first BEGIN line with this label counts, and its END is searched for after it.
    const std::size_t start = pem.find(begin);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t body = start + begin.size();
    const std::size_t stop = pem.find(end, body);
    if (stop == std::string_view::npos) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int bit_count = 0;
    bool padding = false;
    for (const char c : pem.substr(body, stop - body)) {
        // Blanks and line breaks inside the block are skipped, so lines of any length decode
        // alike.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            // Padding adds no bits; any base64 character after a '=' makes the whole block
            // invalid.
            padding = true;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padding) return std::nullopt;
        // Bits gather six at a time and leave as a byte once eight are held; e.g. "TQ": T=19 gives
        // 6 bits, Q=16 makes 12, so byte 0x4D is written and 4 bits stay unused.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> bit_count));
        }
    }
    // The count of characters is not checked; RawKeyOf's exact-size test rejects a block that
    // decodes to the wrong length.
    return out;
}

// The raw key that ends `der` when it has the Ed25519 form `prefix`.
template <std::size_t N>
bool RawKeyOf(const std::vector<std::uint8_t>& der, const std::uint8_t (&prefix)[N], std::uint8_t* out) {
    // Needs the exact length and an identical prefix, e.g. a public block must decode to 12 + 32 =
    // 44 bytes.
    if (der.size() != N + kEd25519KeySize || !std::equal(prefix, prefix + N, der.begin())) return false;
    std::copy_n(der.begin() + N, kEd25519KeySize, out);
    return true;
}

}  // namespace

Md5Digest Md5(ByteView data) { return Digest<16>(GCRY_MD_MD5, data); }
Sha1Digest Sha1(ByteView data) { return Digest<20>(GCRY_MD_SHA1, data); }
Sha512Digest Sha512(ByteView data) { return Digest<64>(GCRY_MD_SHA512, data); }

void Pbkdf2HmacSha512(ByteView password, ByteView salt, int iterations, std::span<std::uint8_t> out) {
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    // Sizes go to libgcrypt as size_t, and the count, already checked to be at least 1, as
    // unsigned long.
    Initialise();
    const gcry_error_t error =
        gcry_kdf_derive(NonNull(password), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA512, NonNull(salt),
                        salt.size(), static_cast<unsigned long>(iterations), out.size(), out.data());
    if (error != 0) Fail("PBKDF2 failed", error);
}

void AesCbc(ByteView key, ByteView iv, ByteView in, std::span<std::uint8_t> out, CipherDirection direction) {
    if (iv.size() != kAesBlockSize) throw CryptoError("AES-CBC needs a 16-byte IV");
    if (in.size() % kAesBlockSize != 0 || out.size() != in.size())
        throw CryptoError("AES-CBC input is not a whole number of blocks");
    const int algorithm = AesAlgorithmFor(key.size());
    Initialise();
    gcry_cipher_hd_t opened = nullptr;
    gcry_error_t error = gcry_cipher_open(&opened, algorithm, GCRY_CIPHER_MODE_CBC, 0);
    if (error != 0) Fail("AES-CBC not available", error);
    // From here CipherClose closes the handle on every return, including a throw after a failed
    // setkey.
    const std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CipherClose> handle(opened);
    error = gcry_cipher_setkey(handle.get(), key.data(), key.size());
    // Each step runs only when the one before succeeded, so the first error is the one reported.
    if (error == 0) error = gcry_cipher_setiv(handle.get(), iv.data(), iv.size());
    // Empty input skips the cipher call; out is then empty too and nothing is written.
    if (error == 0 && !in.empty()) {
        // In CBC mode without padding, the whole-block input yields exactly in.size() bytes of
        // output.
        error = direction == CipherDirection::kEncrypt
                    ? gcry_cipher_encrypt(handle.get(), out.data(), out.size(), in.data(), in.size())
                    : gcry_cipher_decrypt(handle.get(), out.data(), out.size(), in.data(), in.size());
    }
    if (error != 0) Fail("AES-CBC failed", error);
}

void RandomBytes(std::span<std::uint8_t> out) {
    // An empty request returns before BCryptGenRandom is called.
    if (out.empty()) return;
    // A null algorithm handle with BCRYPT_USE_SYSTEM_PREFERRED_RNG uses the system's default
    // generator, so there is no provider to open or close.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        Fail("no random bytes");
}

void SecureWipe(void* data, std::size_t size) {
    if (size != 0) SecureZeroMemory(data, size);
}

std::size_t Ed25519MaxMessageSize() { return kMaxExpressionValue; }

bool Ed25519Verify(const Ed25519PublicKey& key, ByteView message, ByteView signature) {
    // The size check comes first, so an over-long message throws even when a wrong-sized signature
    // would otherwise give false.
    CheckMessageSize(message);
    if (signature.size() != kEd25519SignatureSize) return false;
    Initialise();
    const Sexp public_key = BuildSexp("(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", key);
    // The 64 bytes split into r (first 32) and s (last 32), the same order in which Ed25519Sign
    // writes them.
    const Sexp signed_value =
        BuildSexp("(sig-val(eddsa(r %b)(s %b)))", signature.first(32), signature.subspan(32));
    // Any non-zero result from gcry_pk_verify, a wrong signature or a key not on the curve alike,
    // gives false.
    return gcry_pk_verify(signed_value.get(), EddsaData(message).get(), public_key.get()) == 0;
}

Ed25519Signature Ed25519Sign(ByteView private_key, ByteView message) {
    if (private_key.size() != kEd25519KeySize) throw CryptoError("Ed25519 private key of the wrong size");
    CheckMessageSize(message);
    Initialise();
    // d takes the 32-byte seed; libgcrypt derives the public point from it.
    const Sexp key = BuildSexp("(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))", private_key);
    gcry_sexp_t made = nullptr;
    const gcry_error_t error = gcry_pk_sign(&made, EddsaData(message).get(), key.get());
    if (error != 0) Fail("the Ed25519 signature could not be made", error);
    // made is wrapped at once, so the signature expression is freed even when CopySignatureHalf
    // throws.
    const Sexp signature(made);
    Ed25519Signature out{};
    CopySignatureHalf(signature.get(), "r", out.data());
    CopySignatureHalf(signature.get(), "s", out.data() + 32);
    return out;
}

Ed25519PublicKey Ed25519PublicKeyFromPem(std::string_view pem) {
    const auto der = PemBlock(pem, "PUBLIC KEY");
    if (!der) throw CryptoError("no PEM public key");
    Ed25519PublicKey key{};
    if (!RawKeyOf(*der, kPublicKeyDerPrefix, key.data())) throw CryptoError("no Ed25519 key");
    return key;
}

void Ed25519PrivateKeyFromPem(std::string_view pem, std::span<std::uint8_t, kEd25519KeySize> private_key) {
    // Not const, because the decoded bytes are wiped below.
    auto der = PemBlock(pem, "PRIVATE KEY");
    if (!der) throw CryptoError("no PEM private key");
    const bool found = RawKeyOf(*der, kPrivateKeyDerPrefix, private_key.data());
    // The decoded block holds the private key too, so it is wiped whether or not its form matched,
    // before any throw.
    SecureWipe(der->data(), der->size());
    if (!found) throw CryptoError("no Ed25519 key");
}

}  // namespace velora::platform
