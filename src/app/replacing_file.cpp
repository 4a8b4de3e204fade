#include "app/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/export_error.h"
#include "platform/file_system.h"

namespace velora {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

std::string FileError(const char* what, const std::string& target, const std::string& reason) {
    return std::string(what) + " \"" + target + "\". " + reason;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
    const std::filesystem::path path = platform::PathFromUtf8(target);
    char part[64];
    std::snprintf(part, sizeof part, ".part-%ld-%u", platform::ProcessId(), attempt);
    const std::string name =
        "." + platform::Utf8FromPath(path.stem()) + part + platform::Utf8FromPath(path.extension());
    return platform::Utf8FromPath(path.parent_path() / platform::PathFromUtf8(name));
}

std::unique_ptr<platform::NewFile> CreateTemporaryFile(const std::string& target, std::string* temporary) {
    for (unsigned attempt = 0;; ++attempt) {
        *temporary = TemporaryNameFor(target, attempt);
        platform::FileError error;
        if (auto file = platform::NewFile::Create(platform::PathFromUtf8(*temporary), &error)) return file;
        if (!error.exists || attempt >= 100) {
            temporary->clear();
            throw EExportError(FileError("Cannot create file", target, error.text));
        }
    }
}

void MoveIntoPlace(const std::string& temporary, const std::string& target) {
    platform::FileError error;
    if (!platform::MoveReplacing(platform::PathFromUtf8(temporary), platform::PathFromUtf8(target), &error)) {
        platform::RemoveFile(platform::PathFromUtf8(temporary));
        throw EExportError(FileError("Cannot create file", target, error.text));
    }
}

TReplacingFile::TReplacingFile(std::string target) : target_(std::move(target)) {
    file_ = CreateTemporaryFile(target_, &temporary_);
    buffer_.reserve(kBlockSize);
}

TReplacingFile::~TReplacingFile() {
    // Closed before it is removed: Windows removes no open file.
    file_.reset();
    if (!committed_ && !temporary_.empty()) platform::RemoveFile(platform::PathFromUtf8(temporary_));
}

void TReplacingFile::Write(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kBlockSize) Flush();
}

void TReplacingFile::Flush() {
    platform::FileError error;
    if (!file_->Write(buffer_, &error)) Fail("Cannot write file", error.text);
    buffer_.clear();
}

void TReplacingFile::Commit() {
    Flush();
    platform::FileError error;
    if (!file_->FlushToDisk(&error)) Fail("Cannot write file", error.text);
    const bool closed = file_->Close(&error);
    file_.reset();
    if (!closed) Fail("Cannot write file", error.text);
    MoveIntoPlace(temporary_, target_);
    committed_ = true;
}

void TReplacingFile::Fail(const char* what, const std::string& reason) {
    throw EExportError(FileError(what, target_, reason));
}

}  // namespace velora
