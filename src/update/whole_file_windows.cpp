// The Windows build's whole-file reading and replacing, with the standard
// library only: std::filesystem opens wide paths and renames with
// replacement (MoveFileExW underneath); Windows has no permission bits, so
// the mode is not applied.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "update/update_error.h"
#include "update/whole_file.h"

namespace velora::update {
namespace {

// Every failure of WriteFileAtomically below ends here, so each message has the form 'Cannot
// create file "<target>". <reason>' that the header describes.
[[noreturn]] void FailCreate(const std::filesystem::path& target, const std::string& reason) {
    throw ReleaseError("Cannot create file \"" + target.string() + "\". " + reason);
}

// Picks a name in the target's own folder (the current folder when the target has no parent path),
// e.g. "dir/.app.exe.tmp-" plus six characters for "dir/app.exe". The later rename then stays
// within one folder. Six characters drawn from 36 give 36^6, about 2.2 billion, possible names.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return folder / ("." + target.filename().string() + ".tmp-" + suffix);
}

}  // namespace

// The size is checked before the file is opened, so an oversized file is never read. The running
// total in the loop below still catches a file that grew after the size was taken.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::int64_t max_bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<std::uintmax_t>(max_bytes)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // read() fails on the last, short block, but gcount() still holds that block's length. The
    // second test lets this tail be appended before the loop ends.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (static_cast<std::int64_t>(bytes.size()) + in.gcount() > max_bytes) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // Only bad() counts as a read failure here; eof and fail are expected after the final short
    // read.
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The mode parameter is unnamed and never applied. The temporary file is written and closed inside
// the inner block, so its stream is released before the rename.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t) {
    const std::filesystem::path temporary = TemporaryBeside(target);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) FailCreate(target, std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            FailCreate(target, "The file could not be written.");
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    // On a failed rename the temporary file is removed, so no stray file is left beside the
    // target, and the target itself is unchanged.
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        FailCreate(target, error.message());
    }
}

}  // namespace velora::update
