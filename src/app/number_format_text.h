#pragma once

#include <string>
#include <string_view>

namespace velora {

// Field display formats are written in the platform's pattern language; the
// workbook wants spreadsheet number formats. These turn one into the other.

// A date or time pattern as a spreadsheet format: every "n" (minutes) becomes
// "m" and every "z" (milliseconds) "0", character by character; then every
// "ampm" and after that every "a/p", in any letter case, becomes "AM/PM".
std::string ConvertDateFormat(std::string_view pattern);

// A numeric display format as a spreadsheet format: "S" and "s" are escaped
// ("\S", "\s") so that the spreadsheet shows them as letters instead of
// reading them as seconds.
std::string EscapeNumberFormat(std::string_view pattern);

}  // namespace velora
