#pragma once

#include <cstdint>
#include <string>

namespace vdb {

// The text form of numeric fields: the shortest general form with up to 15
// significant digits, "." as the decimal separator, no thousands separator
// and no trailing zeros (1234.5, 100, 0.1, -0.25). Values whose decimal
// exponent lies outside -4..14 are written in scientific form with a bare
// exponent (1E15, 1.5E-5, -2E-7); 0.0001 stays 0.0001.
void AppendGeneralNumber(double value, std::string& out);
std::string FormatGeneralNumber(double value);

void AppendInteger(std::int64_t value, std::string& out);

// The 15 significant decimal digits of a finite, non-zero value, rounded to
// nearest, with trailing zeros removed; `exponent` is the power of ten of the
// first digit (123.4 gives "1234" and 2).
struct DecimalDigits {
    char digits[16];
    int count;
    int exponent;
    bool negative;
};
DecimalDigits ToDecimalDigits(double value);

}  // namespace vdb
