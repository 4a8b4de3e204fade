#pragma once

#include <filesystem>
#include <string_view>

#include "common/replacement_file.h"

namespace velora::update {

// A download being written: the replace-by-rename file of common/, readable
// only by the owner from its first byte, removed when the object goes unless
// Commit moved it to the target. Errors are ReleaseError naming the target.
class DownloadFile {
public:
    explicit DownloadFile(std::filesystem::path target);
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    void Write(std::string_view bytes);
    // Syncs the file and renames it to the target, replacing any file there.
    void Commit();

    const std::filesystem::path& TemporaryPath() const { return file_.TemporaryPath(); }

private:
    ReplacementFile file_;
};

}  // namespace velora::update
