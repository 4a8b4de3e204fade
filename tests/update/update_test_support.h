#pragma once

// Shared pieces of the self-update tests: a scratch folder, whole-file
// reads and writes, keys and signatures made with the openssl command (an
// oracle independent of the code under test), and a window that records.

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "update/log_clock.h"
#include "update/release_check.h"

namespace velora::update::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "velora-update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // Folders made read-only by a test must be writable again to go.
        for (auto it = fs::recursive_directory_iterator(path_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes,
                       fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes;
    }
    fs::permissions(path, mode);
}

// Single-quotes a word for the shell commands the tests run.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command; its exit status (-1 when it did not exit).
inline int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An Ed25519 key pair made by `openssl genpkey`: private.pem and public.pem.
struct TestKey {
    fs::path private_pem;
    fs::path public_pem;
};

inline TestKey MakeKey(const fs::path& folder, const std::string& name) {
    TestKey key{folder / (name + "-private.pem"), folder / (name + "-public.pem")};
    if (RunShell("openssl genpkey -algorithm ed25519 -out " + Quoted(key.private_pem.string()) +
                 " 2>/dev/null") != 0 ||
        RunShell("openssl pkey -in " + Quoted(key.private_pem.string()) + " -pubout -out " +
                 Quoted(key.public_pem.string()) + " 2>/dev/null") != 0) {
        throw std::runtime_error("openssl could not make a key");
    }
    return key;
}

// The raw 32 bytes of a public key: the end of its DER form.
inline std::array<unsigned char, 32> RawPublicKey(const TestKey& key, const fs::path& scratch) {
    const fs::path der = scratch / "public.der";
    RunShell("openssl pkey -pubin -in " + Quoted(key.public_pem.string()) + " -outform DER -out " +
             Quoted(der.string()));
    const std::string bytes = ReadBytes(der);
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
    if (RunShell("openssl pkeyutl -sign -rawin -inkey " + Quoted(key.private_pem.string()) + " -in " +
                 Quoted(in.string()) + " -out " + Quoted(out.string())) != 0) {
        throw std::runtime_error("openssl could not sign");
    }
    return ReadBytes(out);
}

// `content` followed by the signature block built by hand: the 64-byte
// signature, the content's length as 8 bytes little-endian, the 16-byte
// magic.
inline std::string SignedBuild(const std::string& content, const TestKey& key, const fs::path& scratch) {
    std::string build = content + OpensslSignature(content, key, scratch);
    std::uint64_t length = content.size();
    for (int i = 0; i < 8; ++i) build += static_cast<char>((length >> (8 * i)) & 0xFF);
    return build + "VELORA-SIGNATURE";
}

class FixedClock final : public LogClock {
public:
    std::string LongTimeNow() const override { return "10:20:30"; }
};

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
