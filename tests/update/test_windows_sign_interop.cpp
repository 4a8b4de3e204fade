// The Windows signing tool (run under Wine) and this build's one must agree:
// a build signed by either is accepted by both and the blocks are the same
// bytes (Ed25519 is deterministic); tampered and foreign-key builds are
// refused by both. Skipped when VELORA_WINDOWS_SIGN_PROGRAM does not name
// the Windows velora-sign.exe. Wine runs with WINEPREFIX as given, else a
// prefix beside that program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/update_test_support.h"
#include "update/build_signature.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;

const std::string kLinuxSign = VELORA_SIGN_PROGRAM;

std::string EnvironmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

class WindowsSignInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows_sign_ = EnvironmentOr("VELORA_WINDOWS_SIGN_PROGRAM", "");
        if (windows_sign_.empty() || !fs::exists(windows_sign_))
            GTEST_SKIP() << "VELORA_WINDOWS_SIGN_PROGRAM does not name velora-sign.exe";
        wine_ = EnvironmentOr("VELORA_WINE", "/usr/lib/wine/wine64");
        prefix_ =
            EnvironmentOr("WINEPREFIX", (fs::path(windows_sign_).parent_path() / "wineprefix").string());
        key_ = MakeKey(scratch_.path(), "publisher");
        other_ = MakeKey(scratch_.path(), "other");
    }

    int Linux(const std::string& arguments) {
        return RunShell(ShellQuoted(kLinuxSign) + " " + arguments + " >/dev/null 2>&1");
    }
    // Wine takes the Unix paths of the scratch folder through its Z: drive.
    int Windows(const std::string& arguments, const fs::path& output) {
        return RunShell("WINEDEBUG=-all WINEPREFIX=" + ShellQuoted(prefix_) + " " + ShellQuoted(wine_) + " " +
                        ShellQuoted(windows_sign_) + " " + arguments + " >" + ShellQuoted(output.string()) +
                        " 2>&1");
    }
    int Windows(const std::string& arguments) { return Windows(arguments, scratch_.path() / "wine.out"); }

    static std::string SignArguments(const TestKey& key, const fs::path& build) {
        return "--key " + ShellQuoted(key.private_pem.string()) + " " + ShellQuoted(build.string());
    }
    static std::string VerifyArguments(const TestKey& key, const fs::path& build) {
        return "--verify --pubkey " + ShellQuoted(key.public_pem.string()) + " " +
               ShellQuoted(build.string());
    }

    fs::path Build(const std::string& name, const std::string& content) {
        const fs::path path = scratch_.path() / name;
        WriteBytes(path, content);
        return path;
    }

    TempFolder scratch_;
    std::string windows_sign_, wine_, prefix_;
    TestKey key_, other_;
    std::string content_ = std::string("MZ\x90\0\x03\0", 6) + std::string(40000, '\x5a') + "end";
};

TEST_F(WindowsSignInteropTest, EachAcceptsTheOthersSignatureAndMakesTheSameBlock) {
    const fs::path by_linux = Build("by-linux.exe", content_);
    const fs::path by_windows = Build("by-windows.exe", content_);
    ASSERT_EQ(Linux(SignArguments(key_, by_linux)), 0);
    ASSERT_EQ(Windows(SignArguments(key_, by_windows)), 0) << ReadFile(scratch_.path() / "wine.out");

    EXPECT_EQ(ReadFile(by_windows), ReadFile(by_linux));
    EXPECT_EQ(Windows(VerifyArguments(key_, by_linux)), 0) << ReadFile(scratch_.path() / "wine.out");
    EXPECT_EQ(Linux(VerifyArguments(key_, by_windows)), 0);
}

TEST_F(WindowsSignInteropTest, BothRefuseTamperedAndForeignKeyBuilds) {
    std::string tampered = ReadFile([&] {
        const fs::path build = Build("tampered.exe", content_);
        Linux(SignArguments(key_, build));
        return build;
    }());
    tampered[100] ^= 1;
    const fs::path tampered_build = Build("tampered.exe", tampered);
    const fs::path foreign = Build("foreign.exe", content_);
    ASSERT_EQ(Windows(SignArguments(other_, foreign)), 0);

    for (const fs::path& build : {tampered_build, foreign}) {
        SCOPED_TRACE(build.filename().string());
        EXPECT_EQ(Linux(VerifyArguments(key_, build)), 1);
        const fs::path output = scratch_.path() / "verify.out";
        EXPECT_EQ(Windows(VerifyArguments(key_, build), output), 1);
        EXPECT_NE(ReadFile(output).find("signature does not match"), std::string::npos) << ReadFile(output);
    }
}

// libgcrypt takes Ed25519 messages of at most 65000 bytes: a larger build is
// refused with its own reason, never installed and never taken for damaged.
TEST_F(WindowsSignInteropTest, WindowsSaysWhenABuildIsTooLargeToCheck) {
    const fs::path large = Build("large.exe", std::string(70000, 'x'));
    ASSERT_EQ(Linux(SignArguments(key_, large)), 0);
    const fs::path output = scratch_.path() / "verify.out";
    EXPECT_EQ(Windows(VerifyArguments(key_, large), output), 1);
    EXPECT_NE(ReadFile(output).find("signature cannot be checked by this build"), std::string::npos)
        << ReadFile(output);

    const fs::path unsigned_large = Build("unsigned-large.exe", std::string(70000, 'x'));
    EXPECT_EQ(Windows(SignArguments(key_, unsigned_large), output), 2);
    EXPECT_NE(ReadFile(output).find("at most 65000 bytes"), std::string::npos) << ReadFile(output);
    EXPECT_EQ(ReadFile(unsigned_large), std::string(70000, 'x'));
}

}  // namespace
}  // namespace velora::update
