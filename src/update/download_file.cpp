#include "update/download_file.h"

#include <random>

#include "update/update_error.h"

namespace velora::update {
namespace {

// Names tried before giving up: each is taken only when nothing has it.
constexpr int kNameAttempts = 100;

std::string RandomSuffix() {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[pick(random)];
    return suffix;
}

}  // namespace

DownloadFile::DownloadFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    platform::FileError error;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary_ = folder / platform::PathFromUtf8("." + platform::Utf8FromPath(target_.filename()) +
                                                     ".download-" + RandomSuffix());
        file_ = platform::NewFile::Create(temporary_, &error, platform::NewFileReaders::kOwnerOnly);
        if (file_ || !error.exists) break;
    }
    if (!file_) {
        temporary_.clear();
        Fail("create", error);
    }
}

DownloadFile::~DownloadFile() {
    file_.reset();
    if (!committed_ && !temporary_.empty()) platform::RemoveFile(temporary_);
}

void DownloadFile::Write(std::string_view bytes) {
    platform::FileError error;
    if (!file_ || !file_->Write(bytes, &error)) Fail("write", error);
}

void DownloadFile::Commit() {
    platform::FileError error;
    if (!file_ || !file_->Close(&error)) Fail("write", error);
    file_.reset();
    if (!platform::MoveReplacing(temporary_, target_, &error)) Fail("create", error);
    committed_ = true;
}

void DownloadFile::Fail(const char* what, const platform::FileError& error) const {
    throw ReleaseError(std::string("Cannot ") + what + " file \"" + platform::Utf8FromPath(target_) + "\". " +
                       error.text);
}

}  // namespace velora::update
