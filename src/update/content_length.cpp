/*
 * Reads the announced body size from an answer's header lines: AnnouncedLength finds the first
 * matching line and ParseInt32OrZero reads its number, with 0 standing for any text that cannot be
 * read.
 */
#include "update/content_length.h"

#include <algorithm>
#include <limits>

namespace velora::update {

std::int32_t ParseInt32OrZero(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size()) return 0;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // The bound is one past the maximum so that "-2147483648" still fits: its magnitude passes
        // here and is negated to the minimum, while an unsigned "2147483648" fails the check below
        // and gives 0.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> AnnouncedLength(const std::vector<std::string>& header_lines) {
    static constexpr std::string_view kName = "CONTENT-LENGTH:";
    for (const std::string& line : header_lines) {
        std::string upper = line;
        // ASCII only: the process locale may be the operator's.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        if (upper.find(kName) == std::string::npos) continue;
        // Only the copy is upper-cased for matching; the value is cut from the original line after
        // its first colon.
        return ParseInt32OrZero(std::string_view(line).substr(line.find(':') + 1));
    }
    return std::nullopt;
}

}  // namespace velora::update
