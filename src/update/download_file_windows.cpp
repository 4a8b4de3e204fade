// The Windows build's download file over the C runtime's wide-path file
// calls: a new hidden-named file beside the target, opened exclusively and
// not inherited by started programs, renamed over the target with
// std::filesystem (MoveFileExW with replacement underneath).

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "update/download_file.h"
#include "update/update_error.h"

namespace velora::update {
namespace {

std::string RandomSuffix() {
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return suffix;
}

// temporary_ holds the path as UTF-8, so no letter is lost on the way.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path FromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

DownloadFile::DownloadFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    const std::filesystem::path temporary =
        folder / (L"." + target_.filename().wstring() + L".download-" + FromUtf8(RandomSuffix()).wstring());
    temporary_ = Utf8(temporary);
    fd_ = _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd_ < 0) Fail("create", errno);
}

DownloadFile::~DownloadFile() {
    if (fd_ >= 0) _close(fd_);
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(FromUtf8(temporary_), ignored);
    }
}

void DownloadFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
        const int written = _write(fd_, bytes.data(), chunk);
        if (written < 0) Fail("write", errno);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void DownloadFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (_close(fd) != 0) Fail("write", errno);
    std::error_code error;
    std::filesystem::rename(FromUtf8(temporary_), target_, error);
    if (error) Fail("create", error.value());
    committed_ = true;
}

void DownloadFile::Fail(const char* what, int error) const {
    throw ReleaseError(std::string("Cannot ") + what + " file \"" + target_.string() + "\". " +
                       std::strerror(error));
}

}  // namespace velora::update
