#include "update/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/update_error.h"

namespace velora::update {

DownloadFile::DownloadFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    temporary_ = (folder / ("." + target_.filename().string() + ".download-XXXXXX")).string();
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) Fail("create", errno);
}

DownloadFile::~DownloadFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
}

void DownloadFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void DownloadFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("write", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail("create", errno);
    committed_ = true;
}

void DownloadFile::Fail(const char* what, int error) const {
    throw ReleaseError(std::string("Cannot ") + what + " file \"" + target_.string() + "\". " +
                       std::strerror(error));
}

}  // namespace velora::update
