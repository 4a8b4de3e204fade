#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velora::update {

// A signed 32-bit decimal number with optional leading spaces or tabs and an
// optional sign; 0 when the text is anything else or out of range.
std::int32_t ParseInt32OrZero(std::string_view text);

// The size an answer announces: the first header line that contains
// "CONTENT-LENGTH:" in any letter case, the text after its first ":" read by
// ParseInt32OrZero. Nothing when no line contains it.
std::optional<std::int32_t> AnnouncedLength(const std::vector<std::string>& header_lines);

}  // namespace velora::update
