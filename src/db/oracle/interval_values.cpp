#include "db/oracle/interval_values.h"

#include <algorithm>
#include <cstdlib>

namespace vdb::oracle {
namespace {

// Oracle stores interval fields with a bias: 2^31 for the 4-byte ones, 60
// for the single bytes.
constexpr std::int64_t kWideBias = 0x80000000LL;
constexpr int kByteBias = 60;

std::int64_t Wide(std::span<const std::uint8_t> b, std::size_t at) {
    const std::uint32_t raw = std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
                              std::uint32_t{b[at + 2]} << 8 | b[at + 3];
    return static_cast<std::int64_t>(raw) - kWideBias;
}

int Narrow(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<int>(b[at]) - kByteBias; }

// A non-negative value with leading zeros up to `digits`.
std::string Padded(std::int64_t value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

}  // namespace

bool DecodeIntervalYm(std::span<const std::uint8_t> bytes, int leading_digits, std::string& text) {
    if (bytes.size() != 5) return false;
    const std::int64_t years = Wide(bytes, 0);
    const int months = Narrow(bytes, 4);
    if (months <= -12 || months >= 12 || (years > 0 && months < 0) || (years < 0 && months > 0)) return false;
    const bool negative = years < 0 || months < 0;
    // Appended piece by piece: g++ 12 wrongly warns (-Wrestrict) on one-letter literals
    // assigned or put in front of a temporary string.
    text.clear();
    text += negative ? '-' : '+';
    text += Padded(std::llabs(years), leading_digits > 0 ? leading_digits : 2);
    text += '-';
    text += Padded(std::abs(months), 2);
    return true;
}

bool DecodeIntervalDs(std::span<const std::uint8_t> bytes, int leading_digits, int fraction_digits,
                      std::string& text) {
    if (bytes.size() != 11) return false;
    const std::int64_t days = Wide(bytes, 0);
    const int hours = Narrow(bytes, 4);
    const int minutes = Narrow(bytes, 5);
    const int seconds = Narrow(bytes, 6);
    const std::int64_t nanos = Wide(bytes, 7);
    if (std::abs(hours) >= 24 || std::abs(minutes) >= 60 || std::abs(seconds) >= 60 ||
        std::llabs(nanos) >= 1000000000)
        return false;
    // Every field carries the sign of the whole interval.
    const bool negative = days < 0 || hours < 0 || minutes < 0 || seconds < 0 || nanos < 0;
    if (negative && (days > 0 || hours > 0 || minutes > 0 || seconds > 0 || nanos > 0)) return false;
    // Appended piece by piece, as in DecodeIntervalYm.
    text.clear();
    text += negative ? '-' : '+';
    text += Padded(std::llabs(days), leading_digits > 0 ? leading_digits : 2);
    text += ' ';
    text += Padded(std::abs(hours), 2);
    text += ':';
    text += Padded(std::abs(minutes), 2);
    text += ':';
    text += Padded(std::abs(seconds), 2);
    const int digits = fraction_digits < 0 ? 6 : std::min(fraction_digits, 9);
    if (digits > 0) {
        std::int64_t fraction = std::llabs(nanos);
        for (int i = digits; i < 9; ++i) fraction /= 10;
        text += '.';
        text += Padded(fraction, digits);
    }
    return true;
}

}  // namespace vdb::oracle
