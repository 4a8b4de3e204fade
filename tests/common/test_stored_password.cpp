// The stored password's protection as both builds must show it (the Linux
// key file and the Windows per-user service): values round-trip for the
// same user, each build takes the other's values for protected ones that
// give nothing, and damaged values give nothing instead of failing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/secret_protector.h"

namespace velora {
namespace {

namespace fs = std::filesystem;

class StoredPasswordTest : public ::testing::Test {
protected:
    StoredPasswordTest()
        : folder_(fs::temp_directory_path() /
                  ("velora-stored-password-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))),
          protector_({folder_ / "velora-exporter", std::string("0123456789abcdef0123456789abcdef")}) {}
    ~StoredPasswordTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    SecretProtector protector_;
};

TEST_F(StoredPasswordTest, RoundTripsWithoutShowingThePassword) {
    const std::string cases[] = {"", "tiger", "p\xC3\xA4ssw\xC3\xB6rd with spaces;=", std::string(300, 'x')};
    for (const std::string& plain : cases) {
        SCOPED_TRACE(plain);
        const std::string value = protector_.Protect(plain);
        EXPECT_TRUE(SecretProtector::IsProtected(value));
        if (plain.size() > 3) {
            EXPECT_EQ(value.find(plain), std::string::npos);
        }
        EXPECT_EQ(protector_.Unprotect(value), plain);
    }
}

TEST_F(StoredPasswordTest, PlainValuesAreNotTakenForProtectedOnes) {
    for (const std::string_view value : {"", "tiger", "velora-", "VELORA-AEAD1:abc", " velora-dpapi1:abc"}) {
        SCOPED_TRACE(std::string(value));
        EXPECT_FALSE(SecretProtector::IsProtected(value));
        EXPECT_EQ(protector_.Unprotect(value), std::nullopt);
    }
}

// Values made elsewhere (by the other build, another user or machine) and
// damaged ones are protected values that give nothing here.
TEST_F(StoredPasswordTest, ForeignAndDamagedValuesGiveNothing) {
    const std::string own = protector_.Protect("tiger");
    // Both forms end in an authentication code (the last bytes of the value).
    std::string flipped = own;
    char& near_end = flipped[own.size() - 6];
    near_end = near_end == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        // A value of the Linux form under a key that is not ours.
        "velora-aead1:q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJCrze8SNFZ4kA==",
        // A value of the Windows form from another user or machine.
        "velora-dpapi1:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAq83vEjRWeJCrze8SNFZ4kKvN7xI0VniQ",
        "velora-dpapi1:not base64 at all!",
        "velora-aead1:",
        "velora-dpapi1:",
        flipped,
        own.substr(0, own.size() - 8),
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(SecretProtector::IsProtected(value));
        EXPECT_EQ(protector_.Unprotect(value), std::nullopt);
    }
}

}  // namespace
}  // namespace velora
