/*
 * Turns decimal texts, integers, doubles and day serials into the byte forms the server writes,
 * and converts UTF-8 text to and from the two supported character sets. A NUMBER goes from
 * ParseDecimal, which yields sign, significant digits and a power of ten, through RoundDigits to
 * EncodeNumber, which pairs the digits into base-100 bytes; EncodeInteger and EncodeDouble only
 * print their value as decimal text and take that path. The text functions share NextCodePoint,
 * Cp1252Byte, AppendUtf8 and the kCp1252High table, so each character is mapped the same way in
 * both directions.
 */
#include "value_encoding.h"

#include <array>
#include <charconv>
#include <cmath>

#include "db/date_time.h"

namespace ots {
namespace {

// Splits a decimal text into its significant digits and the power of ten p
// with value = 0.d1d2...dn * 10^p. False when it is no number.
bool ParseDecimal(std::string_view text, bool* negative, std::string* digits, long* point) {
    std::size_t i = 0;
    *negative = false;
    // A single leading sign is taken; only '-' makes the value negative.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) *negative = text[i++] == '-';
    std::string all;
    long before_point = 0;
    bool seen_point = false, any = false;
    // Digits and at most one '.' are collected; any other character ends the mantissa. A second
    // '.' therefore reaches the exponent check below and fails it.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            all.push_back(c);
            any = true;
            if (!seen_point) ++before_point;
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (!any) return false;
    long exponent = 0;
    if (i < text.size()) {
        // Anything after the mantissa must be a complete exponent; from_chars accepts its own '-',
        // and '+' is skipped by hand.
        if (text[i] != 'e' && text[i] != 'E') return false;
        ++i;
        if (i < text.size() && text[i] == '+') ++i;
        const auto res = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
        if (res.ec != std::errc() || res.ptr != text.data() + text.size() || exponent > 100000 ||
            exponent < -100000)
            return false;
    }
    // Leading zeros lower the power. For "0.001", all is "0001" and before_point is 1; three zeros
    // are stripped, giving digits "1" and p = -2, so the value is 0.1 x 10^-2.
    long p = before_point + exponent;
    std::size_t first = 0;
    while (first < all.size() && all[first] == '0') {
        ++first;
        --p;
    }
    // Trailing zeros carry no value and are dropped; an all-zero text ends with empty digits,
    // which the callers treat as zero.
    std::size_t last = all.size();
    while (last > first && all[last - 1] == '0') --last;
    *digits = all.substr(first, last - first);
    *point = p;
    return true;
}

// Rounds to what 20 base-100 digits hold: 40 decimal digits, or 39 when
// the first base-100 digit has only one (odd power of ten); half up.
void RoundDigits(std::string& digits, long& point) {
    // An odd power later gets a '0' put in front to align the pairs, so one fewer decimal digit
    // fits.
    const std::size_t keep = point % 2 == 0 ? 40 : 39;
    if (digits.size() <= keep) return;
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        // Every kept digit was 9, so the carry adds a place: "99" rounds up to "1" with point one
        // higher.
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Code points of the bytes 0x80..0x9F in Windows-1252; 0 where none.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a code point, or -1.
int Cp1252Byte(std::uint32_t cp) {
    // Code points below 0x80 and from 0xA0 to 0xFF are the same byte; only the 0x80..0x9F block
    // needs the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

// Next code point of UTF-8 text; -1 for a malformed sequence (one byte used).
long NextCodePoint(std::string_view s, std::size_t& i) {
    // The caller guarantees i < s.size().
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return -1;
    }
    // The lead byte asks for more bytes than remain, so the sequence is cut short.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    // Overlong forms, values above U+10FFFF and surrogates are rejected; each failure consumes
    // only the lead byte, so the bytes after it are decoded afresh.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return static_cast<long>(cp);
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool EncodeNumber(std::string_view decimal, Bytes& out) {
    out.clear();
    bool negative = false;
    std::string digits;
    long point = 0;
    if (!ParseDecimal(decimal, &negative, &digits, &point)) return false;
    RoundDigits(digits, point);
    // A zero value, including one that rounded away entirely, is the single byte 0x80.
    if (digits.empty()) {
        out.push_back(0x80);
        return true;
    }
    // Base-100 digits need an even power of ten.
    if (point % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++point;
    }
    // The digit count is made even so every base-100 digit has two decimal digits.
    if (digits.size() % 2 != 0) digits.push_back('0');
    // Each base-100 digit covers two powers of ten. For "12.5", digits "1250" with point 2 give
    // exponent 0, exponent byte 193 and digit bytes 13 and 51.
    const long exponent = point / 2 - 1;
    // 62 + 193 = 255 is the largest exponent byte; 1E126 and above end here.
    if (exponent > 62) return false;
    // Below -65 the exponent byte would drop under 128, so the value is written as zero.
    if (exponent < -65) {
        out.push_back(0x80);
        return true;
    }
    const auto exponent_byte = static_cast<std::uint8_t>(exponent + 193);
    out.push_back(negative ? static_cast<std::uint8_t>(~exponent_byte) : exponent_byte);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int pair = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
        // Negative values complement both exponent and digits: -12.5 becomes 62, 89, 51.
        out.push_back(static_cast<std::uint8_t>(negative ? 101 - pair : pair + 1));
    }
    // A negative number shorter than 20 digit bytes ends with the terminator 102; at the full 20
    // it has none.
    if (negative && out.size() - 1 < 20) out.push_back(102);
    return true;
}

bool EncodeInteger(std::int64_t value, Bytes& out) {
    char text[24];
    // 24 characters hold any int64 with its sign, so to_chars cannot fail here.
    const auto res = std::to_chars(text, text + sizeof text, value);
    return EncodeNumber(std::string_view(text, static_cast<std::size_t>(res.ptr - text)), out);
}

bool EncodeDouble(double value, Bytes& out) {
    if (!std::isfinite(value)) return false;
    char text[64];
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double.
    const auto res = std::to_chars(text, text + sizeof text, value);
    if (res.ec != std::errc()) return false;
    return EncodeNumber(std::string_view(text, static_cast<std::size_t>(res.ptr - text)), out);
}

bool EncodeDateTime(double serial, bool fraction, Bytes& out) {
    out.clear();
    // Serials beyond four million days lie far outside years 1..9999 and are refused before
    // conversion.
    if (!std::isfinite(serial) || std::fabs(serial) > 4.0e6) return false;
    const vdb::CivilDateTime t = vdb::FromTimeline(vdb::SerialToTimeline(serial));
    if (t.year < 1 || t.year > 9999) return false;
    // The century and the year within it are each offset by 100: year 1234 gives 112 and 134.
    out.push_back(static_cast<std::uint8_t>(t.year / 100 + 100));
    out.push_back(static_cast<std::uint8_t>(t.year % 100 + 100));
    out.push_back(static_cast<std::uint8_t>(t.month));
    out.push_back(static_cast<std::uint8_t>(t.day));
    // Hour, minute and second are stored one higher, so midnight is 1, 1, 1.
    out.push_back(static_cast<std::uint8_t>(t.hour + 1));
    out.push_back(static_cast<std::uint8_t>(t.minute + 1));
    out.push_back(static_cast<std::uint8_t>(t.second + 1));
    if (fraction && t.millisecond != 0) {
        // Milliseconds become nanoseconds in four big-endian bytes: 250 ms gives 250,000,000.
        const std::uint32_t nanos = static_cast<std::uint32_t>(t.millisecond) * 1'000'000u;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(nanos >> shift));
    }
    return true;
}

std::string StoredText(std::string_view utf8, Charset database) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const long cp = NextCodePoint(utf8, i);
        // In UTF-8 only malformed bytes become '?'; in Windows-1252 a valid character without a
        // byte there is replaced too.
        if (cp < 0 || (database == Charset::kWe8MsWin1252 && Cp1252Byte(static_cast<std::uint32_t>(cp)) < 0))
            out.push_back('?');
        else
            AppendUtf8(static_cast<std::uint32_t>(cp), out);
    }
    return out;
}

std::string ClientText(std::string_view utf8, Charset client) {
    // UTF-8 clients get the stored text unchanged.
    if (client == Charset::kAl32Utf8) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const long cp = NextCodePoint(utf8, i);
        const int b = cp < 0 ? -1 : Cp1252Byte(static_cast<std::uint32_t>(cp));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string TextFromClient(std::string_view bytes, Charset client) {
    if (client == Charset::kAl32Utf8) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        std::uint32_t cp = b;
        // Bytes 0x80..0x9F map through the table, and its undefined slots become '?'; every other
        // byte is already its own code point.
        if (b >= 0x80 && b <= 0x9F) cp = kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : '?';
        AppendUtf8(cp, out);
    }
    return out;
}

}  // namespace ots
