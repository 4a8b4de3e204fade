/*
 * Writes doubles as plain decimal text with at most 15 significant digits. ToDecimalDigits reduces
 * a value to its sign, digit string and decimal exponent. AppendGeneralNumber lays these out as an
 * integer, fixed point or E notation, with a direct integer path for whole values below 10^15.
 */
#include "db/number_text.h"

#include <charconv>
#include <cmath>

namespace vdb {

DecimalDigits ToDecimalDigits(double value) {
    DecimalDigits d{};
    d.negative = value < 0;
    char buf[40];
    // d.dddddddddddddde+XX: 15 significant digits, correctly rounded.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char* p = buf;
    d.count = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
    }
    // The exponent ends where to_chars stopped (the buffer is not terminated).
    const char* e = p + 1;
    // from_chars rejects a leading '+', so it is skipped; a '-' is read as part of the number.
    if (e < res.ptr && *e == '+') ++e;
    std::from_chars(e, res.ptr, d.exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    d.digits[d.count] = '\0';
    return d;
}

void AppendInteger(std::int64_t value, std::string& out) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendGeneralNumber(double value, std::string& out) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) {
        out.push_back('0');
        return;
    }
    // Whole numbers below 10^15 are the common case (amounts, counts).
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        AppendInteger(static_cast<std::int64_t>(value), out);
        return;
    }
    const DecimalDigits d = ToDecimalDigits(value);
    if (d.negative) out.push_back('-');
    // Magnitudes below 0.0001, or from 10^15 up, use E notation: 0.00001 gives 1E-5, while 0.0001
    // stays 0.0001.
    if (d.exponent < -4 || d.exponent > 14) {
        out.push_back(d.digits[0]);
        if (d.count > 1) {
            out.push_back('.');
            out.append(d.digits + 1, d.digits + d.count);
        }
        out.push_back('E');
        AppendInteger(d.exponent, out);
        return;
    }
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out.append(d.digits, d.digits + d.count);
        return;
    }
    const int whole = d.exponent + 1;
    // Rounding to 15 digits can leave fewer digits than the whole part needs: 99999999999999.99
    // rounds to digits "1" with exponent 14, and is written as 1 followed by 14 zeros.
    if (d.count <= whole) {
        out.append(d.digits, d.digits + d.count);
        out.append(static_cast<std::size_t>(whole - d.count), '0');
        return;
    }
    out.append(d.digits, d.digits + whole);
    out.push_back('.');
    out.append(d.digits + whole, d.digits + d.count);
}

std::string FormatGeneralNumber(double value) {
    std::string out;
    AppendGeneralNumber(value, out);
    return out;
}

}  // namespace vdb
