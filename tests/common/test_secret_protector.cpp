/*
 * Tests SecretProtector, which seals a secret with a per-user key file and a machine id into a
 * prefixed text value and opens it again. The fixture builds protectors rooted in a fresh
 * temporary folder. Protect creates the key on first use, while Unprotect only reads and gives
 * nullopt for anything it cannot open. Checks on the key file's mode and owner gate both calls.
 * The default key folder and the machine-id lookup are checked against the environment and the
 * system files.
 */
#include "common/secret_protector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace velora {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

// Machine id given to every protector built here unless a test passes another. A protector with a
// different id must fail to open these values.
constexpr char kMachineId[] = "0123456789abcdef0123456789abcdef";

// Returns the permission bits, including the setuid, setgid and sticky bits. It returns 0 when
// stat fails, so a missing file never passes a check such as 0600.
unsigned Mode(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class SecretProtectorTest : public ::testing::Test {
protected:
    // Protectors made with the same folder name share one key file, so two Make() calls can open
    // each other's values. Passing another id, or an empty one, varies only the machine id.
    SecretProtector Make(const std::string& folder = "user",
                         std::optional<std::string> id = kMachineId) const {
        return SecretProtector({root_ / folder / "velora-exporter", std::move(id)});
    }
    // Every key folder lives under this temporary root, so nothing a test creates outlives the
    // fixture.
    TempFolder root_;
};

TEST_F(SecretProtectorTest, RoundTripsAndHidesTheSecret) {
    const SecretProtector protector = Make();
    for (const std::string& secret :
         {std::string("rahasia"), std::string(""), std::string("p@ss=;|\"'\\ word"),
          std::string("\xC3\xA9t\xC3\xA9\0x", 7), std::string(1000, 'z')}) {
        const std::string value = protector.Protect(secret);
        EXPECT_TRUE(value.starts_with("velora-aead1:")) << value;
        EXPECT_TRUE(SecretProtector::IsProtected(value));
        // Base64 of nonce (12) + ciphertext + tag (16).
        EXPECT_EQ(value.size(), 13 + 4 * ((12 + secret.size() + 16 + 2) / 3));
        // A secret of fewer than 4 characters could turn up inside the base64 text by chance, so
        // only longer ones are searched for.
        if (secret.size() >= 4) {
            EXPECT_EQ(value.find(secret), std::string::npos);
        }
        EXPECT_EQ(protector.Unprotect(value), secret);
    }
    EXPECT_NE(protector.Protect("rahasia"), protector.Protect("rahasia"));  // fresh nonce each time
}

TEST_F(SecretProtectorTest, ReadsAValueMadeByAnotherImplementation) {
    // Key file 00 01 .. 1f, nonce a0 .. ab, made with Python's cryptography
    // package (HKDF-SHA256 and AES-GCM) from the documented construction.
    const auto folder = root_ / "fixed" / "velora-exporter";
    std::filesystem::create_directories(folder);
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(i);
    std::ofstream(folder / "key", std::ios::binary) << key;
    ::chmod((folder / "key").c_str(), 0600);  // a key others can read is not trusted
    // Built straight from an options pair of key folder and machine id, not through Make, so it
    // reads the key file written above.
    const SecretProtector protector({folder, kMachineId});
    EXPECT_EQ(protector.Unprotect("velora-aead1:oKGio6SlpqeoqaqrNB3xJzGYIg2+BCGNkmcWTYoOHqwadmw="),
              "rahasia");
    EXPECT_EQ(protector.Unprotect("velora-aead1:oKGio6SlpqeoqaqrBlwXG8rlDYlYQaOeDhpRDw=="), "");
}

TEST_F(SecretProtectorTest, KeyIsMadeOnFirstProtectPrivateAndReused) {
    const SecretProtector protector = Make();
    EXPECT_FALSE(std::filesystem::exists(protector.KeyFile()));
    // With no key on disk, opening a value gives nothing, and it must not create the key or its
    // folder as a side effect.
    EXPECT_EQ(protector.Unprotect("velora-aead1:oKGio6SlpqeoqaqrBlwXG8rlDYlYQaOeDhpRDw=="), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(protector.KeyFolder()));  // reading never makes a key

    const std::string value = protector.Protect("rahasia");
    EXPECT_EQ(protector.KeyFile(), root_ / "user" / "velora-exporter" / "key");
    // The key is 32 bytes, readable only by its owner, and every folder created for it, parents
    // included, is owner-only.
    EXPECT_EQ(std::filesystem::file_size(protector.KeyFile()), 32u);
    EXPECT_EQ(Mode(protector.KeyFile()), 0600u);
    EXPECT_EQ(Mode(root_ / "user" / "velora-exporter"), 0700u);
    EXPECT_EQ(Mode(root_ / "user"), 0700u);  // missing parents are private too

    const std::string key = ReadFile(protector.KeyFile());
    protector.Protect("again");
    EXPECT_EQ(ReadFile(protector.KeyFile()), key);
    // A separate protector opens the earlier value, so the key comes from the file and not from
    // state held inside one object.
    EXPECT_EQ(Make().Unprotect(value), "rahasia");  // a new protector for the same user
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(protector.KeyFolder()))
        ++entries;
    // The folder must hold only the key, so no temporary key file is left behind.
    EXPECT_EQ(entries, 1);  // no temporary key file left behind
}

// Values must open only with the same key and the same machine id. Any change to the text must
// give nullopt rather than throw.
TEST_F(SecretProtectorTest, ForeignOrDamagedValuesGiveNothing) {
    const std::string value = Make().Protect("rahasia");
    EXPECT_EQ(Make("user", "fedcba9876543210fedcba9876543210").Unprotect(value),
              std::nullopt);  // other machine
    Make("other-user").Protect("x");
    EXPECT_EQ(Make("other-user").Unprotect(value), std::nullopt);  // other user's key

    const std::size_t body = std::string("velora-aead1:").size();
    std::vector<std::string> damaged;
    // The first 16 base64 characters after the prefix carry the 12-byte nonce, so body+2 lies in
    // the nonce, body+17 lies in the ciphertext and size-4 lies in the tag. Flipping to 'A', or to
    // 'B' when the character is already 'A', always changes it.
    for (std::size_t at : {body + 2, body + 17, value.size() - 4}) {  // in nonce, ciphertext, tag
        std::string changed = value;
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        damaged.push_back(changed);
    }
    damaged.push_back(value.substr(0, value.size() - 4));  // cut short
    damaged.push_back(value.substr(0, body));              // prefix only
    damaged.push_back(value + "AAAA");                     // extended
    // The first four body characters are replaced with characters that are not base64.
    damaged.push_back(value.substr(0, body) + "!!!!" + value.substr(body + 4));
    damaged.push_back(value.substr(body));  // no prefix
    damaged.push_back("rahasia");
    for (const auto& text : damaged) EXPECT_EQ(Make().Unprotect(text), std::nullopt) << text;
    // The untouched value still opens, so the failures above come from the damage and not from the
    // key.
    EXPECT_EQ(Make().Unprotect(value), "rahasia");
}

// A 5-byte key file makes Protect throw and is left as it was. With an empty machine id, Protect
// throws without putting the secret in its message, and Unprotect cannot open a value made under a
// real id.
TEST_F(SecretProtectorTest, UnusableKeyOrNoMachineIdFails) {
    const auto folder = root_ / "bad" / "velora-exporter";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "key", std::ios::binary) << "short";
    const SecretProtector bad({folder, kMachineId});
    EXPECT_THROW(bad.Protect("x"), SecretProtectorError);
    EXPECT_EQ(ReadFile(folder / "key"), "short");  // never overwritten

    const SecretProtector no_id = Make("user", std::string());
    try {
        no_id.Protect("rahasia");
        ADD_FAILURE() << "protected without a machine id";
    } catch (const SecretProtectorError& error) {
        EXPECT_EQ(std::string(error.what()).find("rahasia"), std::string::npos);
    }
    EXPECT_EQ(no_id.Unprotect(Make().Protect("x")), std::nullopt);
}

// Each case first lets Protect create a trusted key, then weakens the key file. Both calls must
// then refuse, and KeyFileProblem must tell the user what to remove.
TEST_F(SecretProtectorTest, AKeyFileOthersCanReadOrOwnIsNotTrusted) {
    struct Case {
        const char* folder;
        unsigned mode;
        bool other_owner;
        const char* why;
    };
    const Case cases[] = {
        {"group", 0640, false, " can be read by other users and is not trusted; remove it (rm "},
        {"world", 0604, false, " can be read by other users and is not trusted; remove it (rm "},
        {"owner", 0600, true, " belongs to another user and is not trusted; remove it (rm "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const SecretProtector protector = Make(c.folder);
        const std::string sealed = protector.Protect("rahasia");
        EXPECT_EQ(protector.KeyFileProblem(), std::nullopt);
        const std::string key = protector.KeyFile().string();
        ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);
        // Giving a file to another uid usually needs privilege. Where chown fails, that case is
        // skipped rather than reported as a failure.
        if (c.other_owner && ::chown(key.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
            std::printf("cannot give the key to another user here; that case is skipped\n");
            continue;
        }
        // For key k the message reads "The key file k ... not trusted; remove it (rm k) and enter
        // the password again".
        const std::string expected = "The key file " + key + c.why + key + ") and enter the password again";
        EXPECT_EQ(protector.KeyFileProblem(), expected);
        EXPECT_EQ(protector.Unprotect(sealed), std::nullopt);
        try {
            protector.Protect("baru");
            ADD_FAILURE() << "protected with an untrusted key";
        } catch (const SecretProtectorError& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

// An absolute XDG_CONFIG_HOME is used as is. A relative or missing one falls back to HOME plus
// ".config". The original variables are restored at the end.
TEST(SecretProtectorDefaults, KeyFolderFollowsXdgConfigHomeThenHome) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    // The strings are copied because setenv may invalidate the pointers that getenv returned.
    const std::optional<std::string> saved_xdg = old_xdg ? std::optional<std::string>(old_xdg) : std::nullopt;
    const std::optional<std::string> saved_home =
        old_home ? std::optional<std::string>(old_home) : std::nullopt;

    ::setenv("HOME", "/home/operator", 1);
    ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(DefaultSecretKeyFolder(), std::filesystem::path("/srv/config/velora-exporter"));
    EXPECT_EQ(SecretProtector().KeyFile(), std::filesystem::path("/srv/config/velora-exporter/key"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(DefaultSecretKeyFolder(), std::filesystem::path("/home/operator/.config/velora-exporter"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSecretKeyFolder(), std::filesystem::path("/home/operator/.config/velora-exporter"));

    if (saved_xdg) ::setenv("XDG_CONFIG_HOME", saved_xdg->c_str(), 1);
    if (saved_home)
        ::setenv("HOME", saved_home->c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(SecretProtectorDefaults, MachineIdIsTheFirstLineOfTheSystemFile) {
    std::string line;
    // The expected value is the first non-empty first line from the first readable file of the
    // two. With none found, the test is skipped.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        if (in && std::getline(in, line) && !line.empty()) break;
    }
    if (line.empty()) GTEST_SKIP() << "this machine has no machine id";
    EXPECT_EQ(ReadMachineId(), line);
}

}  // namespace
}  // namespace velora
