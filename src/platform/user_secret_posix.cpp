// The POSIX build's protection of the stored password: AES-256-GCM (OpenSSL)
// under a key derived (HKDF-SHA256) from a random 32-byte per-user key file
// and the machine id, the machine id also bound in as additional
// authenticated data. The key file is made on the first protection, in a
// folder of mode 0700, as a file of mode 0600, and is trusted only while it
// is the user's own and private.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/user_secret.h"

namespace velora::platform {
namespace {

// AES-256 takes a 32-byte key, and GCM here uses a 12-byte nonce and a 16-byte tag, so every
// sealed value is at least 28 bytes.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::string_view kKeyFileName = "key";
// Both strings enter HKDF, so changing either one changes every derived key, and no stored value
// opens any more.
constexpr std::string_view kKdfSalt = "velora-exporter secret protection";
constexpr std::string_view kKdfInfo = "velora-aead1 password key";

// Bytes that hold key material or a secret; wiped when released.
class SecretBytes {
public:
    // The vector zero-fills its bytes. The destructor wipes them with OPENSSL_cleanse, which the
    // compiler may not drop as a dead store.
    explicit SecretBytes(std::size_t size = 0) : bytes_(size) {}
    ~SecretBytes() { Wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    void Resize(std::size_t size) {
        // Shrinking only, so the bytes never move.
        if (size < bytes_.size()) {
            // The cut-off tail is wiped before resize drops it.
            OPENSSL_cleanse(bytes_.data() + size, bytes_.size() - size);
            bytes_.resize(size);
        }
    }

private:
    void Wipe() {
        if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }
    std::vector<unsigned char> bytes_;
};

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// Owns a descriptor and closes it on destruction; a negative value stands for none.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Close lets a caller see the close error, which the destructor would discard. Setting fd_ to
    // -1 keeps the destructor from closing it a second time.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string ErrorText(int error) { return std::strerror(error); }

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Leading and trailing blanks are trimmed. A missing file, an empty file or an all-blank first
// line all yield an empty string, which callers treat as no value.
std::string ReadFirstLineTrimmed(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

// Makes every missing folder of `folder` with mode 0700.
void MakePrivateFolders(const std::filesystem::path& folder) {
    // Walks the path from its root, creating each prefix. An existing folder (EEXIST) is accepted
    // as it stands; only folders made here get mode 0700, as masked by the umask.
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw UserSecretError("Cannot create the key folder " + partial.string() + ": " +
                                  ErrorText(errno));
    }
    // EEXIST is also returned when a non-folder has the name, so the final path must be checked to
    // be a directory.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UserSecretError("Cannot create the key folder " + folder.string());
}

// kMissing leads to making a key, kUntrusted to an error naming the fix, and kInvalid to a plain
// "not usable" error.
enum class KeyRead { kOk, kMissing, kInvalid, kUntrusted };

// A key that another user owns or can read may be known to others.
bool Trusted(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0; }

KeyRead ReadKeyFile(const std::filesystem::path& file, SecretBytes& key) {
    // O_NOFOLLOW makes a symbolic link fail to open, which counts as kInvalid. Only ENOENT means
    // there is no key yet.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return errno == ENOENT ? KeyRead::kMissing : KeyRead::kInvalid;
    struct stat info {};
    // The file must be a regular file of exactly 32 bytes. Type, size and trust are checked on the
    // opened descriptor, so they describe the same file that is then read.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != static_cast<off_t>(kKeySize))
        return KeyRead::kInvalid;
    if (!Trusted(info)) return KeyRead::kUntrusted;
    std::size_t got = 0;
    // read may return fewer bytes than asked. The loop retries on EINTR and treats end of file or
    // any other error as an unusable key.
    while (got < kKeySize) {
        const ssize_t n = ::read(fd.get(), key.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return KeyRead::kInvalid;
        got += static_cast<std::size_t>(n);
    }
    return KeyRead::kOk;
}

// Writes a fresh random key to a private temporary file and links it into
// place, so no reader ever sees a partial key and a key made at the same time
// by another process wins over ours.
void CreateKeyFile(const std::filesystem::path& folder, const std::filesystem::path& file) {
    SecretBytes key(kKeySize);
    if (RAND_bytes(key.data(), static_cast<int>(kKeySize)) != 1)
        throw UserSecretError("Cannot make a random key");
    // Each of the 8 random bytes gives one hex digit (its low four bits), so the temporary name
    // gets an 8-digit suffix.
    unsigned char tag[8];
    if (RAND_bytes(tag, sizeof tag) != 1) throw UserSecretError("Cannot make a random key");
    std::string suffix;
    for (unsigned char byte : tag) suffix += "0123456789abcdef"[byte & 15];
    const std::filesystem::path temporary = folder / (std::string(kKeyFileName) + ".new-" + suffix);

    // O_EXCL fails rather than reuse an existing name, and mode 0600 makes the file private from
    // its creation.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        throw UserSecretError("Cannot create the key file " + file.string() + ": " + ErrorText(errno));
    std::size_t done = 0;
    int error = 0;
    while (done < kKeySize && error == 0) {
        const ssize_t n = ::write(fd.get(), key.data() + done, kKeySize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            error = errno;
        else
            done += static_cast<std::size_t>(n);
    }
    // The key is flushed to disk before linking, so the final name never points at bytes not yet
    // written.
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    // The close error is kept only when nothing failed earlier.
    if (const int close_error = fd.Close(); error == 0) error = close_error;
    // link fails with EEXIST when a key is already in place. That is not an error: the caller then
    // reads whichever key is there. The temporary name is unlinked in every case.
    if (error == 0 && ::link(temporary.c_str(), file.c_str()) != 0 && errno != EEXIST) error = errno;
    ::unlink(temporary.c_str());
    if (error != 0)
        throw UserSecretError("Cannot create the key file " + file.string() + ": " + ErrorText(error));
}

// The AEAD key for this machine: HKDF-SHA256 over the stored key, with the
// machine id in the context.
bool DeriveKey(const SecretBytes& stored, const std::string& machine_id, SecretBytes& derived) {
    // HKDF is fetched by name from the default library context; a failed fetch or context makes
    // derivation fail.
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf) return false;
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context) return false;
    // The info is the fixed label, a NUL, then the machine id. The same key file therefore derives
    // a different key on another machine.
    std::string info(kKdfInfo);
    info.push_back('\0');
    info += machine_id;
    std::string salt(kKdfSalt);
    // A writable array, because OSSL_PARAM_construct_utf8_string takes a non-const char pointer.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(stored.data()),
                                          stored.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end(),
    };
    // The output length is the buffer's size, 32 bytes for the callers here.
    return EVP_KDF_derive(context.get(), derived.data(), derived.size(), params) == 1;
}

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // writes. For example, 33 bytes need 44 characters, so the buffer is 45 bytes and is resized
    // to 44.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Strict base64: whole groups of four, padding only at the end.
std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text) {
    // Empty text, or a length that is not a multiple of four, is rejected before decoding.
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (text.ends_with("=="))
        padding = 2;
    else if (text.ends_with('='))
        padding = 1;
    // Only the characters before the trailing padding are checked, so an '=' anywhere else fails.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const char c = text[i];
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        if (!valid) return std::nullopt;
    }
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(out.data(), Bytes(text), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts the padded bytes too. For example, 8 characters ending in one '='
    // decode to 6 bytes and are cut to 5.
    if (length < 0 || static_cast<std::size_t>(length) != out.size()) return std::nullopt;
    out.resize(out.size() - padding);
    return out;
}

std::filesystem::path KeyFileOf(const UserSecretOptions& options) {
    return options.key_folder / kKeyFileName;
}

}  // namespace

std::optional<std::string> ReadMachineId() {
    // The first file whose first line is non-blank wins.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = ReadFirstLineTrimmed(path);
        if (!id.empty()) return id;
    }
    return std::nullopt;
}

std::string ProtectForCurrentUser(std::string_view plain, const UserSecretOptions& options) {
    // Both the machine id and the key folder must be present before any folder or key is made.
    if (!options.machine_id || options.machine_id->empty())
        throw UserSecretError("No machine id (/etc/machine-id) to bind the password to");
    if (options.key_folder.empty()) throw UserSecretError("No home folder for the password key");
    const std::string& machine_id = *options.machine_id;
    const std::filesystem::path key_file = KeyFileOf(options);

    SecretBytes stored(kKeySize);
    // A key is created only when none exists, and is then read back, because a key made at the
    // same time by another process may have won the link.
    KeyRead state = ReadKeyFile(key_file, stored);
    if (state == KeyRead::kMissing) {
        MakePrivateFolders(options.key_folder);
        CreateKeyFile(options.key_folder, key_file);
        state = ReadKeyFile(key_file, stored);
    }
    // The message comes from UserSecretKeyProblem, which names the file and how to remove it.
    if (state == KeyRead::kUntrusted) throw UserSecretError(*UserSecretKeyProblem(options));
    if (state != KeyRead::kOk) throw UserSecretError("The key file " + key_file.string() + " is not usable");

    SecretBytes key(kKeySize);
    if (!DeriveKey(stored, machine_id, key)) throw UserSecretError("Cannot derive the password key");

    // The layout is nonce, then ciphertext of the plain's length, then tag. For example, a 5-byte
    // password seals to 12 + 5 + 16 = 33 bytes.
    std::vector<unsigned char> sealed(kNonceSize + plain.size() + kTagSize);
    unsigned char* nonce = sealed.data();
    unsigned char* body = nonce + kNonceSize;
    unsigned char* tag = body + plain.size();
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) throw UserSecretError("Cannot make a nonce");

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    // The machine id goes in as additional authenticated data (null output buffer), so it is
    // checked by the tag as well as shaping the key. GCM emits nothing at final, so body + length
    // is the end of the ciphertext.
    const bool sealed_ok =
        context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(machine_id),
                          static_cast<int>(machine_id.size())) == 1 &&
        EVP_EncryptUpdate(context.get(), body, &length, Bytes(plain), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), body + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!sealed_ok) throw UserSecretError("Cannot protect the password");
    // The prefix marks the form, so UnprotectForCurrentUser on each build can tell which values
    // are its own.
    return std::string(kKeyFileSecretPrefix) + Base64Encode(sealed);
}

std::optional<std::string> UserSecretKeyProblem(const UserSecretOptions& options) {
    struct stat info {};
    const std::string file = KeyFileOf(options).string();
    // lstat judges a symbolic link itself, not its target. No folder or no file means no problem
    // to report.
    if (options.key_folder.empty() || ::lstat(file.c_str(), &info) != 0) return std::nullopt;
    if (info.st_uid != ::geteuid()) {
        return "The key file " + file + " belongs to another user and is not trusted; remove it (rm " + file +
               ") and enter the password again";
    }
    // Any group or other permission bit makes the key untrusted.
    if ((info.st_mode & 077) != 0) {
        return "The key file " + file + " can be read by other users and is not trusted; remove it (rm " +
               file + ") and enter the password again";
    }
    return std::nullopt;
}

std::optional<std::string> UnprotectForCurrentUser(std::string_view value, const UserSecretOptions& options) {
    // For a value not in this form, or with no machine id or key folder, the result is nothing
    // rather than an error. A missing key is never created here.
    if (!value.starts_with(kKeyFileSecretPrefix) || !options.machine_id || options.machine_id->empty() ||
        options.key_folder.empty())
        return std::nullopt;
    const std::string& machine_id = *options.machine_id;
    const auto sealed = Base64Decode(value.substr(kKeyFileSecretPrefix.size()));
    // Anything shorter than nonce plus tag (28 bytes) cannot be a sealed value.
    if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;

    SecretBytes stored(kKeySize);
    if (ReadKeyFile(KeyFileOf(options), stored) != KeyRead::kOk) return std::nullopt;
    SecretBytes key(kKeySize);
    if (!DeriveKey(stored, machine_id, key)) return std::nullopt;

    const unsigned char* nonce = sealed->data();
    const unsigned char* body = nonce + kNonceSize;
    // For example, 33 sealed bytes leave a 5-byte body.
    const std::size_t body_size = sealed->size() - kNonceSize - kTagSize;
    std::vector<unsigned char> tag(body + body_size, body + body_size + kTagSize);
    SecretBytes plain(body_size + 1);  // never empty, so data() is usable

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int final_length = 0;
    // The tag is set before EVP_DecryptFinal_ex, which checks it. A wrong key, another machine id
    // or any changed byte fails there and yields nothing.
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(machine_id),
                          static_cast<int>(machine_id.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), plain.data(), &length, body, static_cast<int>(body_size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) ==
            1 &&
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &final_length) == 1;
    if (!opened) return std::nullopt;
    // Only the decrypted length is copied; the spare byte and the whole buffer are wiped when
    // plain is released.
    return std::string(reinterpret_cast<const char*>(plain.data()),
                       static_cast<std::size_t>(length + final_length));
}

}  // namespace velora::platform
