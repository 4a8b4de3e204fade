#pragma once

// The server's half of the O5LOGON password exchange, on OpenSSL EVP: the
// verifier a database keeps for a user, the encrypted session-key part it
// sends, and the checks on what the client answers.

#include <optional>
#include <string>
#include <string_view>

#include "wire_bytes.h"

namespace ots {

enum class VerifierKind {
    k12c,  // PBKDF2-SHA512 + SHA-512, AES-256, type 0x4815
    k11g,  // SHA-1, AES-192, type 0xB152, 48-byte session keys
};

// What the database stores: the salt and the key derived from the password
// (never the password itself).
struct StoredVerifier {
    VerifierKind kind = VerifierKind::k12c;
    Bytes salt;        // 16 bytes (12c) or 10 bytes (11g)
    Bytes key;         // AES key: 32 bytes (12c) or 24 bytes (11g)
    Bytes speedy_key;  // 12c only: the 64-byte PBKDF2 result
};

inline constexpr int kVerifierRounds = 4096;  // AUTH_PBKDF2_VGEN_COUNT
inline constexpr int kComboRounds = 3;        // AUTH_PBKDF2_SDER_COUNT

std::uint32_t VerifierTypeCode(VerifierKind kind);

StoredVerifier MakeVerifier(VerifierKind kind, std::string_view password, const Bytes& salt);

// The server's random part of the session key, encrypted with the verifier
// key, as the hex text of AUTH_SESSKEY (no padding block).
std::string EncryptServerPart(const StoredVerifier& verifier, const Bytes& server_part);

// The combo key from the client's AUTH_SESSKEY hex and the server part;
// nothing when the hex is malformed or of the wrong size.
std::optional<Bytes> ComboKey(const StoredVerifier& verifier, const Bytes& server_part, const Bytes& csk_salt,
                              std::string_view client_sesskey_hex);

// AUTH_PASSWORD decrypted: the random prefix and the padding removed.
std::optional<std::string> DecryptPassword(const Bytes& combo, std::string_view password_hex);

// True when AUTH_PBKDF2_SPEEDY_KEY carries the verifier's speedy key.
bool SpeedyKeyMatches(const StoredVerifier& verifier, const Bytes& combo, std::string_view speedy_hex);

// True when the password gives the stored verifier.
bool PasswordMatches(const StoredVerifier& verifier, std::string_view password);

// AUTH_SVR_RESPONSE: 16 random bytes, "SERVER_TO_CLIENT", a padding block,
// encrypted with the combo key.
std::string ServerResponse(const Bytes& combo, const Bytes& random16);

Bytes RandomBytes(std::size_t n);

}  // namespace ots
