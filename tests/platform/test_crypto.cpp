// Known answers for the cryptography service. The same program is built for
// Linux (OpenSSL) and Windows (libgcrypt), so both libraries must give these
// answers. Values from RFC 1321, FIPS 180-2, NIST SP 800-38A and RFC 8032;
// the PBKDF2 values were computed with Python's hashlib.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto.h"
#include "support/hex.h"

namespace {

using velora::platform::ByteView;
using velora::platform::CipherDirection;
using velora::platform::CryptoError;
using velora::platform::Ed25519PublicKey;

using testsupport::FromHex;

template <typename Bytes>
std::string ToHex(const Bytes& bytes) {
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 15];
    }
    return out;
}

ByteView Text(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CryptoDigests, KnownAnswers) {
    struct Case {
        std::string_view input;
        std::string_view md5, sha1, sha512;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b"
         "931bd47417a81a538327af927da3e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(ToHex(velora::platform::Md5(Text(c.input))), c.md5);
        EXPECT_EQ(ToHex(velora::platform::Sha1(Text(c.input))), c.sha1);
        EXPECT_EQ(ToHex(velora::platform::Sha512(Text(c.input))), c.sha512);
    }
}

TEST(CryptoPbkdf2, KnownAnswersForIterationsAndLengths) {
    struct Case {
        std::string_view password, salt;
        int iterations;
        std::size_t size;
        std::string_view expected;
    };
    const Case cases[] = {
        {"password", "salt", 1, 64,
         "867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252c02d470a285a0501bad999bfe943c08f050"
         "235d7d68b1da55e63f73b60a57fce"},
        {"password", "salt", 2, 64,
         "e1d9c16aa681708a45f5c7c4e215ceb66e011a2e9f0040713f18aefdb866d53cf76cab2868a39b9f7840edce4fef5a82be6"
         "7335c77a6068e04112754f27ccf4e"},
        {"password", "salt", 4096, 64,
         "d197b1b33db0143e018b12f3d1d1479e6cdebdcc97c5c0f87f6902e072f457b5143f30602641b3d55cd335988cb36b84376"
         "060ecd532e039b742a239434af2d5"},
        // Longer than one block of the hash is not needed here; shorter is.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "8c0511f4c6e597c6ac6315d8f0362e225f3c501495ba23b868c005174dc4ee71115b59f9e60cd953"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        std::vector<std::uint8_t> out(c.size);
        velora::platform::Pbkdf2HmacSha512(Text(c.password), Text(c.salt), c.iterations, out);
        EXPECT_EQ(ToHex(out), c.expected);
    }
    std::vector<std::uint8_t> out(16);
    EXPECT_THROW(velora::platform::Pbkdf2HmacSha512(Text("p"), Text("s"), 0, out), CryptoError);
}

TEST(CryptoAesCbc, KnownAnswersBothWaysForEveryKeySize) {
    const auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const auto plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    struct Case {
        std::string_view key, cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        const auto key = FromHex(c.key);
        std::vector<std::uint8_t> out(plain.size());
        velora::platform::AesCbc(key, iv, plain, out, CipherDirection::kEncrypt);
        EXPECT_EQ(ToHex(out), c.cipher);
        const auto cipher = FromHex(c.cipher);
        velora::platform::AesCbc(key, iv, cipher, out, CipherDirection::kDecrypt);
        EXPECT_EQ(out, plain);
    }
}

TEST(CryptoAesCbc, RefusesBadSizes) {
    const std::vector<std::uint8_t> key16(16), key20(20), iv(16), short_iv(8), block(16), ragged(20);
    std::vector<std::uint8_t> out16(16), out20(20);
    EXPECT_THROW(velora::platform::AesCbc(key20, iv, block, out16, CipherDirection::kEncrypt), CryptoError);
    EXPECT_THROW(velora::platform::AesCbc(key16, short_iv, block, out16, CipherDirection::kEncrypt),
                 CryptoError);
    EXPECT_THROW(velora::platform::AesCbc(key16, iv, ragged, out20, CipherDirection::kDecrypt), CryptoError);
    EXPECT_THROW(velora::platform::AesCbc(key16, iv, block, out20, CipherDirection::kDecrypt), CryptoError);
}

TEST(CryptoRandom, FillsWithFreshBytes) {
    std::vector<std::uint8_t> first(32), second(32);
    velora::platform::RandomBytes(first);
    velora::platform::RandomBytes(second);
    EXPECT_NE(first, std::vector<std::uint8_t>(32));
    EXPECT_NE(first, second);
}

TEST(CryptoWipe, ZeroesTheBytes) {
    std::vector<std::uint8_t> secret = FromHex("0102030405");
    velora::platform::SecureWipe(secret.data(), secret.size());
    EXPECT_EQ(secret, std::vector<std::uint8_t>(5));
}

// RFC 8032, section 7.1, tests 1 and 2.
struct Ed25519Vector {
    std::string_view private_key, public_key, message, signature;
};
const Ed25519Vector kEd25519Vectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302aeeb00d291612bb0c00"},
};

Ed25519PublicKey PublicKey(std::string_view hex) {
    Ed25519PublicKey key{};
    const auto bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

TEST(CryptoEd25519, SignsAndVerifiesKnownAnswers) {
    for (const Ed25519Vector& v : kEd25519Vectors) {
        SCOPED_TRACE(std::string(v.public_key));
        const auto message = FromHex(v.message);
        EXPECT_EQ(ToHex(velora::platform::Ed25519Sign(FromHex(v.private_key), message)), v.signature);
        EXPECT_TRUE(velora::platform::Ed25519Verify(PublicKey(v.public_key), message, FromHex(v.signature)));
    }
}

TEST(CryptoEd25519, RejectsAlteredMessageSignatureOrKey) {
    const Ed25519Vector& v = kEd25519Vectors[1];
    const auto message = FromHex(v.message);
    const auto signature = FromHex(v.signature);
    auto altered_signature = signature;
    altered_signature[10] ^= 1;
    const auto longer_message = FromHex("7200");
    const auto short_signature = std::vector<std::uint8_t>(signature.begin(), signature.end() - 1);
    const Ed25519PublicKey key = PublicKey(v.public_key);
    const Ed25519PublicKey other_key = PublicKey(kEd25519Vectors[0].public_key);

    EXPECT_FALSE(velora::platform::Ed25519Verify(key, longer_message, signature));
    EXPECT_FALSE(velora::platform::Ed25519Verify(key, message, altered_signature));
    EXPECT_FALSE(velora::platform::Ed25519Verify(key, message, short_signature));
    EXPECT_FALSE(velora::platform::Ed25519Verify(other_key, message, signature));
}

TEST(CryptoEd25519, LongMessagesUpToTheLimitRoundTripAndLongerOnesAreRefused) {
    const Ed25519Vector& v = kEd25519Vectors[0];
    const auto private_key = FromHex(v.private_key);
    const Ed25519PublicKey key = PublicKey(v.public_key);
    const std::size_t limit = velora::platform::Ed25519MaxMessageSize();
    std::vector<std::uint8_t> message(std::min<std::size_t>(limit, 200000));
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7);

    const auto signature = velora::platform::Ed25519Sign(private_key, message);
    EXPECT_TRUE(velora::platform::Ed25519Verify(key, message, signature));
    message.back() ^= 1;
    EXPECT_FALSE(velora::platform::Ed25519Verify(key, message, signature));

    if (limit < 200000) {
        message.push_back(0);
        EXPECT_THROW(velora::platform::Ed25519Sign(private_key, message), CryptoError);
        EXPECT_THROW(velora::platform::Ed25519Verify(key, message, signature), CryptoError);
    }
}

// PEM texts of the second RFC 8032 key, and of an X25519 key with the same
// bytes (another kind of key the readers must refuse).
constexpr std::string_view kPrivatePem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIEzNCJso/5banbbDRuwRTg9bijGfNaumJNqM9u1PuKb7\n"
    "-----END PRIVATE KEY-----\n";
constexpr std::string_view kPublicPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAPUAXw+hDiVqStwqnTRt+vJyYLM8uxJaMwM1V8Sr0Zgw=\n"
    "-----END PUBLIC KEY-----\n";
constexpr std::string_view kX25519PrivatePem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VuBCIEIEzNCJso/5banbbDRuwRTg9bijGfNaumJNqM9u1PuKb7\n"
    "-----END PRIVATE KEY-----\n";
constexpr std::string_view kX25519PublicPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VuAyEAtsYZLmYwD0u7Tj2HC/0C5BYVTrsGZhpwqE6jdiRLPCA=\n"
    "-----END PUBLIC KEY-----\n";

TEST(CryptoEd25519Pem, ReadsTheRawKeys) {
    EXPECT_EQ(ToHex(velora::platform::Ed25519PublicKeyFromPem(kPublicPem)), kEd25519Vectors[1].public_key);
    std::array<std::uint8_t, 32> private_key{};
    velora::platform::Ed25519PrivateKeyFromPem(kPrivatePem, private_key);
    EXPECT_EQ(ToHex(private_key), kEd25519Vectors[1].private_key);
}

std::string ErrorOf(void (*read)(std::string_view), std::string_view pem) {
    try {
        read(pem);
    } catch (const CryptoError& error) {
        return error.what();
    }
    return "no error";
}

TEST(CryptoEd25519Pem, RefusesOtherTextsWithTheSameMessages) {
    const auto read_public = [](std::string_view pem) { velora::platform::Ed25519PublicKeyFromPem(pem); };
    const auto read_private = [](std::string_view pem) {
        std::array<std::uint8_t, 32> key{};
        velora::platform::Ed25519PrivateKeyFromPem(pem, key);
    };
    struct Case {
        void (*read)(std::string_view);
        std::string_view pem, error;
    };
    const Case cases[] = {
        {read_public, "", "no PEM public key"},           {read_public, "hello\n", "no PEM public key"},
        {read_public, kPrivatePem, "no PEM public key"},  {read_public, kX25519PublicPem, "no Ed25519 key"},
        {read_private, kPublicPem, "no PEM private key"}, {read_private, kX25519PrivatePem, "no Ed25519 key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pem));
        EXPECT_EQ(ErrorOf(c.read, c.pem), c.error);
    }
}

}  // namespace
