#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velora::update {

// A human-readable size of a count taken as a signed 32-bit number n:
// n / 2^30 "GB" above 1073741824, n / 2^20 "MB" above 1048576, n / 2^10 "KB"
// above 1024, else n "bytes"; at most two decimals, rounded half away from
// zero, no trailing zeros, "." as separator: 1536 gives "1.5 KB", 1048576
// gives "1024 KB", 700 gives "700 bytes".
std::string SizeToText(std::int64_t count);

// The file's size in bytes, or -1 when its attributes cannot be read.
std::int64_t GetFileSize64(const std::filesystem::path& path);

}  // namespace velora::update
