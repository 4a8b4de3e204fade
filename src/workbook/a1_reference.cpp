/*
 * Parses and formats A1 cell references: the parser reads an optional '$', letters as a bijective
 * base-26 column and digits as a 1-based row, then checks both against the sheet limits; the
 * formatters turn 0-based indices back into text.
 */
#include "workbook/a1_reference.h"

#include <algorithm>

#include "workbook/column_info.h"
#include "workbook/row_info.h"

namespace xls {

namespace {

bool IsLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Values beyond the limits only need to stay beyond them, not exact.
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

template <class Char>
XLSA1Result Parse(std::basic_string_view<Char> text, std::int32_t& row, std::int32_t& column) {
    if (text.size() < 2) return XLSA1Result::TooShort;
    std::size_t pos = 0;
    if (text[pos] == '$') ++pos;

    std::int64_t letters = 0;
    const std::size_t letters_start = pos;
    for (; pos < text.size() && IsLetter(text[pos]); ++pos) {
        const char32_t upper = text[pos] >= 'a' ? text[pos] - ('a' - 'A') : text[pos];
        // Example: "AB" gives 1 * 26 + 2 = 28, column index 27; capping at 2^40 keeps long runs
        // from overflowing while staying above the limit.
        letters = std::min(letters * 26 + (upper - 'A' + 1), kSaturated);
    }
    if (pos == letters_start) return XLSA1Result::NoLetter;

    if (pos < text.size() && text[pos] == '$') ++pos;
    if (pos == text.size()) return XLSA1Result::NoDigit;

    std::int64_t digits = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDigit(text[pos])) return XLSA1Result::BadCharacter;
        digits = std::min(digits * 10 + (text[pos] - '0'), kSaturated);
    }
    // A row of 0, as in "A0", fails here; the row is checked first, so a reference bad in both
    // reports RowOutOfRange.
    if (digits < 1 || digits > std::int64_t{kMaxRowIndex} + 1) return XLSA1Result::RowOutOfRange;
    if (letters > std::int64_t{kMaxColumnIndex} + 1) return XLSA1Result::ColumnOutOfRange;
    row = static_cast<std::int32_t>(digits - 1);
    column = static_cast<std::int32_t>(letters - 1);
    return XLSA1Result::Ok;
}

}  // namespace

XLSA1Result ParseA1(std::u16string_view text, std::int32_t& row, std::int32_t& column) {
    return Parse(text, row, column);
}

XLSA1Result ParseA1(std::string_view text, std::int32_t& row, std::int32_t& column) {
    return Parse(text, row, column);
}

std::string ColumnLetters(std::int32_t column) {
    std::string letters;
    // Inverse of the parse: (n - 1) % 26 gives the last letter and (n - 1) / 26 moves on. Column
    // 27: n = 28 gives 'B', then n = 1 gives 'A', so "AB".
    for (std::int64_t n = std::int64_t{column} + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

std::string FormatA1(std::int32_t row, std::int32_t column) {
    return ColumnLetters(column) + std::to_string(std::int64_t{row} + 1);
}

}  // namespace xls
