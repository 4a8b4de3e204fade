#include "update/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/replacement_file.h"
#include "update/update_error.h"

namespace velora::update {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void FailCreate(const std::filesystem::path& target, const std::string& reason) {
    throw ReleaseError("Cannot create file \"" + target.string() + "\". " + reason);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::int64_t max_bytes) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat attributes {};
    if (::fstat(file.get(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) return std::nullopt;
    if (attributes.st_size > max_bytes) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(attributes.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        if (static_cast<std::int64_t>(bytes.size()) + got > max_bytes) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    try {
        ReplacementFile file(target);
        file.SetMode(mode);
        file.Write(bytes);
        file.Commit();
    } catch (const ReplacementFileError& error) {
        FailCreate(target, error.what());
    }
}

}  // namespace velora::update
