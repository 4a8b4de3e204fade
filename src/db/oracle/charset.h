#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vdb::oracle {

inline constexpr std::uint16_t kWe8MsWin1252 = 178;
inline constexpr std::uint16_t kUtf8 = 871;
inline constexpr std::uint16_t kAl32Utf8 = 873;
inline constexpr std::uint16_t kAl16Utf16 = 2000;

// Whether ToUtf8 knows the character set.
bool IsSupportedCharset(std::uint16_t charset_id);

// Replaces out with the text, given in the server character set, as UTF-8.
// Invalid sequences become U+FFFD. Returns false (out unchanged) for an
// unknown character set.
bool ToUtf8(std::uint16_t charset_id, std::span<const std::uint8_t> in, std::string& out);

}  // namespace vdb::oracle
