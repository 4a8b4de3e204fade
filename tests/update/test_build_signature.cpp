// Signed builds: the block velora-sign appends, checked with the openssl
// command, and the check that the release window and `velora-sign --verify`
// share, against builds signed by openssl.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/update_test_support.h"
#include "update/build_signature.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;

// Path of the velora-sign program, set when the tests are built.
const std::string kSign = VELORA_SIGN_PROGRAM;

// Each test gets a fresh scratch folder with two key pairs: the publisher's, which signs, and
// another whose signatures must not pass.
class BuildSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = MakeKey(scratch_.path(), "publisher");
        other_ = MakeKey(scratch_.path(), "other");
    }

    // Runs the tool through the shell with its output discarded and returns its exit status. The
    // cases below expect 0 for success or --help, 1 for a failed verification and 2 for a refused
    // call.
    int SignTool(const std::string& arguments) {
        return RunShell(ShellQuoted(kSign) + " " + arguments + " >/dev/null 2>&1");
    }

    int VerifyTool(const fs::path& build, const TestKey& key) {
        return SignTool("--verify --pubkey " + ShellQuoted(key.public_pem.string()) + " " +
                        ShellQuoted(build.string()));
    }

    TempFolder scratch_;
    TestKey key_;
    TestKey other_;
    // The content is 17 bytes of header, 3000 zero bytes and "end": 3020 bytes in all, with
    // embedded zeros.
    std::string content_ = std::string(
                               "\x7f"
                               "ELF build bytes\n",
                               17) +
                           std::string(3000, '\0') + "end";
};

TEST_F(BuildSignatureTest, SignToolAppendsTheBlockOpensslAccepts) {
    const fs::path build = scratch_.path() / "velora-exporter";
    WriteBytes(build, content_, fs::perms::owner_all | fs::perms::group_read);

    ASSERT_EQ(SignTool("--key " + ShellQuoted(key_.private_pem.string()) + " " + ShellQuoted(build.string())),
              0);
    const std::string signed_build = ReadFile(build);
    // The appended block is 88 bytes: a 64-byte signature, an 8-byte length of the signed content
    // and the 16-byte VELORA-SIGNATURE marker.
    ASSERT_EQ(signed_build.size(), content_.size() + 88);
    EXPECT_EQ(signed_build.substr(0, content_.size()), content_);
    // 3020 bytes signed: 0x0BCC little-endian.
    EXPECT_EQ(signed_build.substr(content_.size() + 64, 8), std::string("\xCC\x0B\0\0\0\0\0\0", 8));
    EXPECT_EQ(signed_build.substr(content_.size() + 72), "VELORA-SIGNATURE");
    // Signing in place keeps the file's permissions.
    EXPECT_EQ(fs::status(build).permissions(), fs::perms::owner_all | fs::perms::group_read);

    // Ed25519 signatures are deterministic: openssl makes the same one.
    EXPECT_EQ(signed_build.substr(content_.size(), 64), OpensslSignature(content_, key_, scratch_.path()));

    // Signing twice is refused and leaves the build as it was.
    EXPECT_EQ(SignTool("--key " + ShellQuoted(key_.private_pem.string()) + " " + ShellQuoted(build.string())),
              2);
    EXPECT_EQ(ReadFile(build), signed_build);
}

TEST_F(BuildSignatureTest, OnlyAnIntactBuildSignedByThatKeyPasses) {
    // SignedBuild produces the same layout; each case below changes one part of it.
    const std::string good = SignedBuild(content_, key_, scratch_.path());
    std::string content_changed = good;
    content_changed[100] ^= 0x01;
    std::string signature_changed = good;
    // Offset +63 is the last signature byte. Offset +64 is the lowest byte of the little-endian
    // length, so 3020 becomes 3021, which is reported as malformed rather than invalid.
    signature_changed[content_.size() + 63] ^= 0x80;
    std::string length_changed = good;
    length_changed[content_.size() + 64] ^= 0x01;
    // One byte after the marker means the file no longer ends with the block, so it counts as
    // unsigned, like the empty file.
    std::string appended = good + "x";

    struct Case {
        std::string name;
        std::string bytes;
        SignatureCheck check;
    };
    const std::vector<Case> cases = {
        {"good", good, SignatureCheck::kValid},
        {"unsigned", content_, SignatureCheck::kMissing},
        {"content changed", content_changed, SignatureCheck::kInvalid},
        {"signature changed", signature_changed, SignatureCheck::kInvalid},
        {"length changed", length_changed, SignatureCheck::kMalformed},
        {"byte appended", appended, SignatureCheck::kMissing},
        {"another key", SignedBuild(content_, other_, scratch_.path()), SignatureCheck::kInvalid},
        {"empty", "", SignatureCheck::kMissing},
    };
    const PublisherPublicKey key = PublisherPublicKey::FromPemFile(key_.public_pem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path build = scratch_.path() / "build";
        WriteBytes(build, c.bytes);
        EXPECT_EQ(VerifyBuildSignature(build, key), c.check);
        // The tool exits 0 only for a valid build and 1 for every other result, so the in-process
        // check and the tool must agree case by case.
        EXPECT_EQ(VerifyTool(build, key_), c.check == SignatureCheck::kValid ? 0 : 1);
    }
    // A path that does not exist is reported as unreadable, a result distinct from missing.
    EXPECT_EQ(VerifyBuildSignature(scratch_.path() / "missing", key), SignatureCheck::kUnreadable);
    EXPECT_EQ(VerifyTool(scratch_.path() / "missing", key_), 1);
}

TEST_F(BuildSignatureTest, RawKeyChecksLikeItsPemForm) {
    const fs::path build = scratch_.path() / "build";
    WriteBytes(build, SignedBuild(content_, key_, scratch_.path()));
    // The raw public key bytes of the same pair give the same verdicts as its PEM file.
    EXPECT_EQ(VerifyBuildSignature(build, PublisherPublicKey::FromRaw(RawPublicKey(key_, scratch_.path()))),
              SignatureCheck::kValid);
    EXPECT_EQ(VerifyBuildSignature(build, PublisherPublicKey::FromRaw(RawPublicKey(other_, scratch_.path()))),
              SignatureCheck::kInvalid);
}

TEST_F(BuildSignatureTest, SignToolRefusesWrongArgumentsAndKeys) {
    const fs::path build = scratch_.path() / "build";
    WriteBytes(build, content_);
    const std::string quoted_build = ShellQuoted(build.string());
    const fs::path rsa = scratch_.path() / "rsa.pem";
    // A 1024-bit RSA key, a key type the tool must refuse.
    ASSERT_EQ(RunShell("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " +
                       ShellQuoted(rsa.string()) + " 2>/dev/null"),
              0);
    struct Case {
        std::string arguments;
        int status;
    };
    // Status 2 covers missing or conflicting options, an absent key file, a public key where a
    // private one is needed or the reverse, the RSA key, and a build path that does not exist.
    // Only --help succeeds.
    const std::vector<Case> cases = {
        {"", 2},
        {quoted_build, 2},
        {"--key", 2},
        {"--verify " + quoted_build, 2},
        {"--verify --key " + ShellQuoted(key_.private_pem.string()) + " " + quoted_build, 2},
        {"--key " + ShellQuoted(key_.private_pem.string()) + " --pubkey " +
             ShellQuoted(key_.public_pem.string()) + " " + quoted_build,
         2},
        {"--key " + ShellQuoted((scratch_.path() / "none.pem").string()) + " " + quoted_build, 2},
        {"--key " + ShellQuoted(key_.public_pem.string()) + " " + quoted_build, 2},
        {"--key " + ShellQuoted(rsa.string()) + " " + quoted_build, 2},
        {"--verify --pubkey " + ShellQuoted(key_.private_pem.string()) + " " + quoted_build, 2},
        {"--key " + ShellQuoted(key_.private_pem.string()) + " " +
             ShellQuoted((scratch_.path() / "none").string()),
         2},
        {"--help", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SignTool(c.arguments), c.status) << c.arguments;
    // None of the refused calls changed the build.
    EXPECT_EQ(ReadFile(build), content_);
}

}  // namespace
}  // namespace velora::update
