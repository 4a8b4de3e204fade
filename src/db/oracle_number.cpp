/*
 * Implements Oracle-style ROUND, TRUNC and default number-to-text conversion on doubles.
 * RoundOrTrunc first scales and cuts in binary, and only when the scaled fraction lies within a
 * small margin of the cut point does it decide on the 15-significant-digit decimal form from
 * ToDecimalDigits, then rebuilds the result with FromDigits. AppendOracleNumberText also works
 * from ToDecimalDigits and picks between an integer, leading-point, zero-padded, mixed or exponent
 * layout.
 */
#include "db/oracle_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "db/number_text.h"

namespace vdb {
namespace {

// Powers 10^0 to 10^22 are exact doubles, so the table avoids any error std::pow may add; other
// exponents go to pow.
double PowerOfTen(int n) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n >= 0 && n <= 22) return kExact[n];
    return std::pow(10.0, n);
}

// Rebuilds a value from the first `keep` (>= 1) digits of its decimal form,
// adding one unit in the last kept place when `round_up`.
double FromDigits(const DecimalDigits& d, int keep, bool round_up) {
    // Digits past count are padded with zeros: digits "15" with keep 4 become "1500".
    std::string text(d.digits, d.digits + std::min(keep, d.count));
    text.append(static_cast<std::size_t>(keep) - text.size(), '0');
    // Carry: trailing 9s turn to 0 and the first other digit goes up; "99" becomes "100", and the
    // exponent still uses keep, so 9.99 with keep 2 gives "100e-1", which is 10.
    if (round_up) {
        std::size_t i = text.size();
        while (i > 0 && text[i - 1] == '9') text[--i] = '0';
        if (i == 0)
            text.insert(text.begin(), '1');
        else
            ++text[i - 1];
    }
    // The last kept digit has the place value 10^(exponent - keep + 1).
    text += 'e';
    text += std::to_string(d.exponent - keep + 1);
    double result = 0;
    // Parsing the decimal text gives the double nearest the decimal result, rather than adding a
    // multiplication error.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return d.negative ? -result : result;
}

enum class Mode { kRound, kTrunc };

double RoundOrTrunc(double value, int places, Mode mode) {
    // Zero, infinities and NaN pass through unchanged.
    if (!std::isfinite(value) || value == 0) return value;
    if (places > 300) return value;
    // Multiplying by the value keeps its sign, so a negative value gives -0.0.
    if (places < -300) return 0.0 * value;
    const double scale = PowerOfTen(std::abs(places));
    const double scaled = places >= 0 ? value * scale : value / scale;
    if (std::fabs(scaled) >= 1e15) return value;  // nothing left of 15 digits to cut
    const double whole = std::trunc(scaled);
    const double fraction = std::fabs(scaled - whole);
    // Far from the decision point, the binary value decides like the decimal.
    const double margin = 1e-9 + std::fabs(scaled) * 1e-13;
    const double edge = mode == Mode::kRound ? 0.5 : 0.0;
    const bool near_edge =
        std::fabs(fraction - edge) < margin || (mode == Mode::kTrunc && std::fabs(fraction - 1.0) < margin);
    if (!near_edge) {
        double r = whole;
        // whole is already truncated toward zero, so rounding away from zero adds one unit in the
        // value's own sign.
        if (mode == Mode::kRound && fraction > 0.5) r += value < 0 ? -1 : 1;
        return places >= 0 ? r / scale : r * scale;
    }
    // Decide on the 15-digit decimal form.
    const DecimalDigits d = ToDecimalDigits(value);
    const int keep = d.exponent + places + 1;  // digits left of the cut
    // The cut falls at or past the last significant digit, so nothing is dropped; 0.29 at 2 places
    // stops here.
    if (keep >= d.count) return value;
    bool up = false;
    if (mode == Mode::kRound) {
        // With keep 0 the first digit itself decides: 0.06 at 1 place has exponent -2, keep 0,
        // next digit 6.
        const int next = keep >= 0 ? d.digits[keep] - '0' : 0;
        up = keep >= 0 && next >= 5;
    }
    if (keep < 0 || (keep == 0 && !up)) return 0.0;
    if (keep == 0) {
        // Rounds up to one unit of 10^-places.
        const double unit = places >= 0 ? 1.0 / scale : scale;
        return d.negative ? -unit : unit;
    }
    return FromDigits(d, keep, up);
}

}  // namespace

double OracleRound(double value, int places) { return RoundOrTrunc(value, places, Mode::kRound); }

double OracleTrunc(double value, int places) { return RoundOrTrunc(value, places, Mode::kTrunc); }

void AppendOracleNumberText(double value, std::string& out) {
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "~" : (value < 0 ? "-~" : "~");
        return;
    }
    if (value == 0) {
        out.push_back('0');
        return;
    }
    // Whole values below 1e15 fit an int64 exactly and print with every digit.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        AppendInteger(static_cast<std::int64_t>(value), out);
        return;
    }
    const DecimalDigits d = ToDecimalDigits(value);
    const int whole = d.exponent + 1;
    const int plain_length =
        whole > 0 ? std::max(whole, d.count) + (d.count > whole ? 1 : 0) : 1 - d.exponent - 1 + d.count;
    if (d.negative) out.push_back('-');
    if (plain_length > 40) {
        out.push_back(d.digits[0]);
        out.push_back('.');
        if (d.count > 1)
            out.append(d.digits + 1, d.digits + d.count);
        else
            out.push_back('0');
        out += d.exponent < 0 ? "E-" : "E+";
        const int e = std::abs(d.exponent);
        // The exponent has at least two digits: 1e40 prints as 1.0E+40.
        if (e < 10) out.push_back('0');
        AppendInteger(e, out);
        return;
    }
    // Values below 1 start with the point: 0.0025 has whole -2 and prints ".0025".
    if (whole <= 0) {
        out.push_back('.');
        out.append(static_cast<std::size_t>(-whole), '0');
        out.append(d.digits, d.digits + d.count);
        return;
    }
    // All digits lie left of the point, so zeros fill the rest: digits "15" with whole 21 print
    // "15" and 19 zeros.
    if (d.count <= whole) {
        out.append(d.digits, d.digits + d.count);
        out.append(static_cast<std::size_t>(whole - d.count), '0');
        return;
    }
    // Otherwise the point splits the digits: "125" with whole 2 prints "12.5".
    out.append(d.digits, d.digits + whole);
    out.push_back('.');
    out.append(d.digits + whole, d.digits + d.count);
}

}  // namespace vdb
