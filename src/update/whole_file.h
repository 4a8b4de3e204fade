#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velora::update {

// The file's bytes, or nothing when it cannot be read, is not a regular
// file, or is larger than `max_bytes`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::int64_t max_bytes);

// Writes `bytes` as the file `target` so that it appears complete or not at
// all: a new file in the same folder, given the permission bits `mode`
// (POSIX; Windows files take their folder's rights), flushed to the disk and
// renamed over the target.
// ReleaseError 'Cannot create file "<target>". <reason>' when that fails; the
// target is then untouched.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode);

}  // namespace velora::update
