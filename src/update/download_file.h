#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace velora::update {

// A download being written: a new hidden file beside its target, readable
// only by the owner, removed when the object goes unless Commit moved it to
// the target. Errors are ReleaseError naming the target.
class DownloadFile {
public:
    explicit DownloadFile(std::filesystem::path target);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    void Write(std::string_view bytes);
    // Closes the file and renames it to the target, replacing any file there.
    void Commit();

    const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    [[noreturn]] void Fail(const char* what, const platform::FileError& error) const;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<platform::NewFile> file_;
    bool committed_ = false;
};

}  // namespace velora::update
