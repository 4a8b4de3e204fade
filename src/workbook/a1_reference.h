#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

// Outcome of reading a cell reference in A1 notation.
enum class XLSA1Result : std::int8_t {
    Ok = 0,
    TooShort = 1,          // fewer than two characters
    NoLetter = 2,          // no column letter
    NoDigit = 3,           // nothing after the letters
    BadCharacter = 4,      // neither letter nor digit where digits are expected
    RowOutOfRange = 5,     // row outside 1..1048576
    ColumnOutOfRange = 6,  // column outside 1..16384
};

// Reads "[$]letters[$]digits" (letters in either case). On success `row`
// and `column` are set 0-based; on failure they are left unchanged.
XLSA1Result ParseA1(std::u16string_view text, std::int32_t& row, std::int32_t& column);
XLSA1Result ParseA1(std::string_view text, std::int32_t& row, std::int32_t& column);

// "A", "Z", "AA", ... for a 0-based column; empty for a negative column.
std::string ColumnLetters(std::int32_t column);
// "B7" for 0-based row 6, column 1.
std::string FormatA1(std::int32_t row, std::int32_t column);

}  // namespace xls
