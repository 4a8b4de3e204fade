#include "update/size_text.h"

#include <system_error>

namespace velora::update {
namespace {

// `value` / `unit` with at most two decimals, computed exactly in integers
// so that halves (1152 / 1024 = 1.125) round away from zero.
std::string TwoDecimals(std::int64_t value, std::int64_t unit) {
    const bool negative = value < 0;
    const std::int64_t magnitude = negative ? -value : value;
    const std::int64_t hundredths = (magnitude * 200 + unit) / (2 * unit);
    std::string text = std::to_string(hundredths / 100);
    const std::int64_t fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return negative ? "-" + text : text;
}

}  // namespace

std::string SizeToText(std::int64_t count) {
    const std::int64_t n = static_cast<std::int32_t>(static_cast<std::uint32_t>(count));
    constexpr std::int64_t kKilo = 1024;
    constexpr std::int64_t kMega = 1048576;
    constexpr std::int64_t kGiga = 1073741824;
    if (n > kGiga) return TwoDecimals(n, kGiga) + " GB";
    if (n > kMega) return TwoDecimals(n, kMega) + " MB";
    if (n > kKilo) return TwoDecimals(n, kKilo) + " KB";
    return TwoDecimals(n, 1) + " bytes";
}

std::int64_t GetFileSize64(const std::filesystem::path& path) {
    // std::filesystem takes wide paths on Windows (folders with any letters).
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace velora::update
