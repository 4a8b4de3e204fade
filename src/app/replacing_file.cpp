#include "app/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/export_error.h"

namespace velora {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

std::string FileError(const char* what, const std::string& target, int error) {
    return std::string(what) + " \"" + target + "\". " + std::strerror(error);
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
    const std::filesystem::path path(target);
    char part[64];
    std::snprintf(part, sizeof part, ".part-%ld-%u", static_cast<long>(getpid()), attempt);
    const std::string name = "." + path.stem().string() + part + path.extension().string();
    return (path.parent_path() / name).string();
}

int CreateTemporaryFile(const std::string& target, std::string* temporary) {
    for (unsigned attempt = 0;; ++attempt) {
        *temporary = TemporaryNameFor(target, attempt);
        const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt >= 100) {
            const int error = errno;
            temporary->clear();
            throw EExportError(FileError("Cannot create file", target, error));
        }
    }
}

void MoveIntoPlace(const std::string& temporary, const std::string& target) {
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw EExportError(FileError("Cannot create file", target, error));
    }
}

TReplacingFile::TReplacingFile(std::string target) : target_(std::move(target)) {
    fd_ = CreateTemporaryFile(target_, &temporary_);
    buffer_.reserve(kBlockSize);
}

TReplacingFile::~TReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void TReplacingFile::Write(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kBlockSize) Flush();
}

void TReplacingFile::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void TReplacingFile::Commit() {
    Flush();
    if (::fsync(fd_) != 0) Fail("Cannot write file", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("Cannot write file", errno);
    MoveIntoPlace(temporary_, target_);
    committed_ = true;
}

void TReplacingFile::Fail(const char* what, int error) {
    throw EExportError(FileError(what, target_, error));
}

}  // namespace velora
