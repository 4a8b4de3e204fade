#include "update/whole_file.h"

#include <system_error>

#include "common/replacement_file.h"
#include "platform/file_system.h"
#include "update/update_error.h"

namespace velora::update {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::int64_t max_bytes) {
    // The size is looked at first so that a huge file is never read into
    // memory; the length read is checked again in case the file grew.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<std::uintmax_t>(max_bytes)) return std::nullopt;
    std::optional<std::string> bytes = platform::ReadWholeFile(path, nullptr);
    if (!bytes || static_cast<std::int64_t>(bytes->size()) > max_bytes) return std::nullopt;
    return bytes;
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode) {
    try {
        ReplacementFile file(target);
        file.SetMode(mode);
        file.Write(bytes);
        file.Commit();
    } catch (const ReplacementFileError& error) {
        throw ReleaseError("Cannot create file \"" + target.string() + "\". " + error.what());
    }
}

}  // namespace velora::update
