#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vdb::oracle {

// Owns secret bytes (keys, the password): wiped on destruction and when moved
// from; never copied.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    SecretBytes(const std::uint8_t* data, std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

private:
    void Wipe() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Wipes a string holding secret text (hex of a key, a request buffer).
void CleanseString(std::string& text);

// What the server sent in the first authentication reply.
struct AuthChallenge {
    std::string session_key_hex;      // AUTH_SESSKEY
    std::string verifier_data_hex;    // AUTH_VFR_DATA (the salt)
    std::uint32_t verifier_type = 0;  // the flags of AUTH_VFR_DATA
    std::string csk_salt_hex;         // AUTH_PBKDF2_CSK_SALT
    int vgen_count = 0;               // AUTH_PBKDF2_VGEN_COUNT
    int sder_count = 0;               // AUTH_PBKDF2_SDER_COUNT
};

inline constexpr std::uint32_t kVerifier10g = 0x939;
inline constexpr std::uint32_t kVerifier12c = 0x4815;
inline constexpr std::uint32_t kVerifier11g = 0xB152;
inline constexpr std::uint32_t kVerifier11gAlt = 0x1B25;

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void Fill(std::uint8_t* out, std::size_t n) = 0;
};

// Cryptographically strong random bytes from the system's crypto library.
class SystemRandom : public RandomSource {
public:
    void Fill(std::uint8_t* out, std::size_t n) override;
};

// What the client sends in the second authentication request (uppercase hex).
struct AuthProof {
    std::string session_key_hex;  // AUTH_SESSKEY
    std::string speedy_key_hex;   // AUTH_PBKDF2_SPEEDY_KEY; empty for 11g
    std::string password_hex;     // AUTH_PASSWORD
    SecretBytes combo_key;        // checks the server's answer

    AuthProof() = default;
    AuthProof(AuthProof&&) noexcept = default;
    AuthProof& operator=(AuthProof&&) noexcept = default;
    ~AuthProof();
};

// Throws vdb::Error "Oracle server uses an unsupported password verifier
// (type 0x...)" for verifier types other than 12c/11g, and ProtocolError for
// malformed hex, wrong key lengths or iteration counts outside 1..100000.
AuthProof ComputeAuthProof(const AuthChallenge& challenge, std::string_view password, RandomSource& random);

// True when AUTH_SVR_RESPONSE decrypts with the combo key to the expected
// server marker.
bool CheckServerResponse(const SecretBytes& combo_key, std::string_view svr_response_hex);

}  // namespace vdb::oracle
