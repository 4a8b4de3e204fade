#include "db/oracle/wire_values.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "db/date_time.h"

namespace vdb::oracle {

namespace {

constexpr std::uint8_t kPositiveBit = 0x80;
constexpr int kExponentBias = 193;
constexpr std::uint8_t kNegativeTerminator = 102;
constexpr std::size_t kMaxMantissaBytes = 20;

// Up to 40 digits with up to 128 zeros placed before or after them.
constexpr std::size_t kMaxNumberText = 1 + 2 + 2 * 64 + 2 * kMaxMantissaBytes + 2;

// Writes the digits with the decimal point `point` digits after their start
// (it may lie before or beyond them); the zeros that carry no value are
// dropped. Returns the text length.
std::size_t PlaceDecimalPoint(const char* digits, int count, int point, char* out) {
    int first = 0;
    while (first < count && digits[first] == '0') ++first;
    if (first == count) {
        out[0] = '0';
        return 1;
    }
    int last = count - 1;
    while (digits[last] == '0') --last;
    point -= first;
    const char* significant = digits + first;
    int n = last - first + 1;
    char* p = out;
    if (point <= 0) {
        // Oracle's own text form has no zero before the point: ".5", "-.001".
        *p++ = '.';
        for (int i = 0; i < -point; ++i) *p++ = '0';
        std::memcpy(p, significant, static_cast<std::size_t>(n));
        p += n;
    } else if (point >= n) {
        std::memcpy(p, significant, static_cast<std::size_t>(n));
        p += n;
        for (int i = 0; i < point - n; ++i) *p++ = '0';
    } else {
        std::memcpy(p, significant, static_cast<std::size_t>(point));
        p += point;
        *p++ = '.';
        std::memcpy(p, significant + point, static_cast<std::size_t>(n - point));
        p += n - point;
    }
    return static_cast<std::size_t>(p - out);
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           bytes[3];
}

// The sign-flipped IEEE bytes of BINARY_FLOAT/BINARY_DOUBLE: positives have
// the top bit set, negatives are fully inverted. Both sort as unsigned bytes.
template <std::size_t N>
std::uint64_t UnflipFloatBytes(std::span<const std::uint8_t> bytes) {
    bool positive = (bytes[0] & 0x80) != 0;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < N; ++i) {
        std::uint8_t byte = positive ? bytes[i] : static_cast<std::uint8_t>(~bytes[i]);
        if (positive && i == 0) byte &= 0x7F;
        bits = bits << 8 | byte;
    }
    return bits;
}

}  // namespace

bool DecodeNumber(std::span<const std::uint8_t> bytes, std::string& text) {
    if (bytes.empty()) return false;
    bool positive = (bytes[0] & kPositiveBit) != 0;
    int exponent = (positive ? bytes[0] : static_cast<std::uint8_t>(~bytes[0])) - kExponentBias;
    std::span<const std::uint8_t> mantissa = bytes.subspan(1);
    if (mantissa.empty()) {
        // A lone exponent byte: zero, or the negative overflow marker.
        if (positive) {
            // Appended: g++ 12 wrongly warns (-Wrestrict) on assigning a one-letter literal.
            text.clear();
            text += '0';
        } else {
            text.assign("-1");
            text.append(126, '0');
        }
        return true;
    }
    if (!positive && mantissa.back() == kNegativeTerminator) mantissa = mantissa.first(mantissa.size() - 1);
    if (mantissa.empty() || mantissa.size() > kMaxMantissaBytes) return false;
    char digits[2 * kMaxMantissaBytes];
    int count = 0;
    for (std::uint8_t byte : mantissa) {
        int pair = positive ? byte - 1 : 101 - byte;
        if (pair < 0 || pair > 99) return false;
        digits[count++] = static_cast<char>('0' + pair / 10);
        digits[count++] = static_cast<char>('0' + pair % 10);
    }
    char out[kMaxNumberText];
    char* start = out + 1;
    // The first digit pair counts 100^exponent, so the point follows it.
    std::size_t n = PlaceDecimalPoint(digits, count, 2 * (exponent + 1), start);
    if (!positive && !(n == 1 && start[0] == '0')) {
        *--start = '-';
        ++n;
    }
    text.assign(start, n);
    return true;
}

double NumberTextToDouble(std::string_view text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool DecodeDate(std::span<const std::uint8_t> bytes, vdb::CivilDateTime& out, std::uint32_t& nanos) {
    if (bytes.size() != 7 && bytes.size() != 11) return false;
    int year = (bytes[0] - 100) * 100 + (bytes[1] - 100);
    int month = bytes[2];
    int day = bytes[3];
    int hour = bytes[4] - 1;
    int minute = bytes[5] - 1;
    int second = bytes[6] - 1;
    if (year == 0 || year < -4712 || year > 9999 || !vdb::IsValidDate(year, month, day)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    std::uint32_t fraction = bytes.size() == 11 ? BigEndian32(bytes.subspan(7)) : 0;
    if (fraction >= 1'000'000'000u) return false;
    out.year = year;
    out.month = month;
    out.day = day;
    out.hour = hour;
    out.minute = minute;
    out.second = second;
    out.millisecond = static_cast<int>(fraction / 1'000'000u);
    nanos = fraction;
    return true;
}

bool DecodeBinaryDouble(std::span<const std::uint8_t> bytes, double& out) {
    if (bytes.size() != 8) return false;
    out = std::bit_cast<double>(UnflipFloatBytes<8>(bytes));
    return true;
}

bool DecodeBinaryFloat(std::span<const std::uint8_t> bytes, float& out) {
    if (bytes.size() != 4) return false;
    out = std::bit_cast<float>(static_cast<std::uint32_t>(UnflipFloatBytes<4>(bytes)));
    return true;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

}  // namespace vdb::oracle
