#pragma once

// Shared pieces of the self-update tests: files written with a mode, keys
// and signatures made with the openssl command (an oracle independent of
// the code under test), and a window that records.

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/fixed_log_clock.h"
#include "support/shell_command.h"
#include "support/signed_build.h"
#include "support/temp_folder.h"
#include "update/release_check.h"

namespace velora::update::testing {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ShellQuoted;
using testsupport::TempFolder;

inline void WriteBytes(const fs::path& path, const std::string& bytes,
                       fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    testsupport::WriteFile(path, bytes);
    fs::permissions(path, mode);
}

// An Ed25519 key pair made by `openssl genpkey`: private.pem and public.pem.
struct TestKey {
    fs::path private_pem;
    fs::path public_pem;
};

inline TestKey MakeKey(const fs::path& folder, const std::string& name) {
    TestKey key{folder / (name + "-private.pem"), folder / (name + "-public.pem")};
    if (RunShell("openssl genpkey -algorithm ed25519 -out " + ShellQuoted(key.private_pem.string()) +
                 " 2>/dev/null") != 0 ||
        RunShell("openssl pkey -in " + ShellQuoted(key.private_pem.string()) + " -pubout -out " +
                 ShellQuoted(key.public_pem.string()) + " 2>/dev/null") != 0) {
        throw std::runtime_error("openssl could not make a key");
    }
    return key;
}

// The raw 32 bytes of a public key: the end of its DER form.
inline std::array<unsigned char, 32> RawPublicKey(const TestKey& key, const fs::path& scratch) {
    const fs::path der = scratch / "public.der";
    RunShell("openssl pkey -pubin -in " + ShellQuoted(key.public_pem.string()) + " -outform DER -out " +
             ShellQuoted(der.string()));
    const std::string bytes = ReadFile(der);
    std::array<unsigned char, 32> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(bytes[bytes.size() - 32 + i]);
    return raw;
}

// The Ed25519 signature of `content` made by `openssl pkeyutl`.
inline std::string OpensslSignature(const std::string& content, const TestKey& key, const fs::path& scratch) {
    const fs::path in = scratch / "to-sign.bin";
    const fs::path out = scratch / "signature.bin";
    WriteBytes(in, content);
    if (RunShell("openssl pkeyutl -sign -rawin -inkey " + ShellQuoted(key.private_pem.string()) + " -in " +
                 ShellQuoted(in.string()) + " -out " + ShellQuoted(out.string())) != 0) {
        throw std::runtime_error("openssl could not sign");
    }
    return ReadFile(out);
}

// `content` followed by the signature block built by hand: the 64-byte
// signature, the content's length as 8 bytes little-endian, the 16-byte
// magic.
inline std::string SignedBuild(const std::string& content, const TestKey& key, const fs::path& scratch) {
    return testsupport::WithSignatureBlock(content, OpensslSignature(content, key, scratch));
}

// Records what the check shows.
class RecordingWindow final : public ReleaseWindowPort {
public:
    void AppendLogLine(const std::string& line) override { lines.push_back(line); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetCheckEnabled(bool enabled) override { enabled_states.push_back(enabled); }
    void SetScriptText(const std::string& text) override { script_text = text; }

    std::vector<std::string> lines;
    std::vector<int> progress;
    std::vector<bool> enabled_states;
    std::string script_text;
};

// Records the commands it is asked to start and starts none.
class RecordingStarter final : public CommandStarter {
public:
    void Start(const std::vector<std::string>& argv, const fs::path& working_directory) override {
        started.push_back(argv);
        directories.push_back(working_directory);
    }
    std::vector<std::vector<std::string>> started;
    std::vector<fs::path> directories;
};

}  // namespace velora::update::testing
