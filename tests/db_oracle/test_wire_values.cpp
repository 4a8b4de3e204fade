/*
 * Checks the decoders for database wire values: NUMBER bytes to exact decimal text, that text to a
 * double, DATE and TIMESTAMP bytes to a civil date time plus nanoseconds, and the sign-flipped
 * big-endian float and double forms. Each table case goes through one decoder on its own, and
 * NUMBER bytes are given without their length byte. Accepted cases must succeed and overwrite a
 * preset output. Rejected cases only have to return false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "db/oracle/wire_values.h"

namespace vdb::oracle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns count + 1 bytes: first, then count copies of value. Repeat(0xD4, 100, 20) gives an
// exponent byte and twenty digit bytes, which is the longest NUMBER body accepted here, since
// twenty-one digit bytes are rejected below.
Bytes Repeat(std::uint8_t first, std::uint8_t value, std::size_t count) {
    // Filled, then the first byte set: g++ 12 wrongly warns (-Warray-bounds) on
    // inserting `count` bytes at the end.
    Bytes b(count + 1, value);
    b[0] = first;
    return b;
}

struct NumberCase {
    const char* name;
    Bytes wire;  // without the length byte
    std::string text;
};

// Expected texts follow base-100 digits: a positive exponent byte minus 0xC1 is the power of 100
// of the first digit, and each digit byte minus 1 is two decimal digits. So {0xC2, 0x02} is 1 x
// 100^1 = "100", and {0xC0, 0x33} is 50 x 100^-1 = ".5". In negatives 0x3E mirrors 0xC1, a digit
// is 101 minus its byte, and 0x66 ends the value, so {0x3E, 0x60, 0x66} is "-5".
TEST(DecodeNumber, ExactDecimalText) {
    // Long texts are appended: g++ 12 wrongly warns (-Wrestrict) on "." + a temporary string.
    const NumberCase cases[] = {
        {"zero", {0x80}, "0"},
        {"one", {0xC1, 0x02}, "1"},
        {"five", {0xC1, 0x06}, "5"},
        {"ten", {0xC1, 0x0B}, "10"},
        {"99", {0xC1, 0x64}, "99"},
        {"100", {0xC2, 0x02}, "100"},
        {"100000", {0xC3, 0x0B}, "100000"},
        {"zeros inside", {0xC4, 0x02, 0x01, 0x01, 0x02}, "1000001"},
        {"0.5", {0xC0, 0x33}, ".5"},
        {"0.001", {0xBF, 0x0B}, ".001"},
        {"123.456", {0xC2, 0x02, 0x18, 0x2E, 0x3D}, "123.456"},
        {"1234567.89", {0xC4, 0x02, 0x18, 0x2E, 0x44, 0x5A}, "1234567.89"},
        {"-1", {0x3E, 0x64, 0x66}, "-1"},
        {"-5", {0x3E, 0x60, 0x66}, "-5"},
        {"-12.5", {0x3E, 0x59, 0x33, 0x66}, "-12.5"},
        {"-99", {0x3E, 0x02, 0x66}, "-99"},
        {"-123.456", {0x3D, 0x64, 0x4E, 0x38, 0x29, 0x66}, "-123.456"},
        {"-0.01", {0x3F, 0x64, 0x66}, "-.01"},
        {"negative without terminator", {0x3E, 0x60}, "-5"},
        {"38-digit integer",
         {0xD3, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79},
         "12345678901234567890123456789012345678"},
        {"40 nines", Repeat(0xD4, 100, 20), std::string(40, '9')},
        {"-40 nines (no room for the terminator)", Repeat(0x2B, 2, 20), std::string("-").append(40, '9')},
        {"40-digit fraction, trailing zero dropped",
         {0xC0, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91},
         ".123456789012345678901234567890123456789"},
        {"38 digits with a fraction",
         {0xC8, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79},
         "1234567890123456.7890123456789012345678"},
        {"smallest exponent", {0x80, 0x02}, std::string(".").append(129, '0').append("1")},
        {"largest exponent", {0xFF, 0x02}, std::string("1").append(124, '0')},
        {"largest value", Repeat(0xFF, 100, 20), std::string(40, '9') + std::string(86, '0')},
        {"negative tiny", {0x7F, 0x64, 0x66}, std::string("-.").append(129, '0').append("1")},
        {"negative overflow marker", {0x00}, std::string("-1").append(126, '0')},
        {"all-zero digits", {0xC1, 0x01, 0x01}, "0"},
    };
    for (const NumberCase& c : cases) {
        // Preset to a non-empty text, so a decoder that appended instead of assigning would fail
        // the comparison.
        std::string text = "stale";
        ASSERT_TRUE(DecodeNumber(c.wire, text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// Each case breaks one rule: no bytes at all, a positive digit byte outside 1..100, a negative
// digit byte of 1 (101 - 1 = 100 is no digit), the 0x66 terminator before the last byte, a
// negative with no digit, and more than twenty digit bytes.
TEST(DecodeNumber, MalformedBytesAreRejected) {
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"positive digit byte 0", {0xC1, 0x00}},
        {"positive digit byte 101", {0xC1, 0x65}},
        {"negative digit byte 1", {0x3E, 0x01, 0x66}},
        {"negative terminator inside", {0x3E, 0x66, 0x60, 0x66}},
        {"negative with only the terminator", {0x3E, 0x66}},
        {"21 digit bytes", Repeat(0xC1, 2, 21)},
    };
    for (const auto& [name, wire] : cases) {
        std::string text;
        EXPECT_FALSE(DecodeNumber(wire, text)) << name;
    }
}

// The inputs are texts in the decoder's own form, including a bare leading point and the 38-digit
// and 125-digit extremes. Results are compared exactly, so each must round to the nearest double.
TEST(NumberTextToDouble, ParsesTheDecoderOutput) {
    EXPECT_EQ(NumberTextToDouble("123.456"), 123.456);
    EXPECT_EQ(NumberTextToDouble("-.001"), -0.001);
    EXPECT_EQ(NumberTextToDouble(".5"), 0.5);
    EXPECT_EQ(NumberTextToDouble("0"), 0.0);
    EXPECT_EQ(NumberTextToDouble("12345678901234567890123456789012345678"), 1.2345678901234568e37);
    EXPECT_EQ(NumberTextToDouble("1" + std::string(124, '0')), 1e124);
}

// One decoder result: the civil fields down to the millisecond, and the full nanosecond fraction
// on its own.
struct DateCase {
    const char* name;
    Bytes wire;
    vdb::CivilDateTime value;
    std::uint32_t nanos;
};

// Seven bytes are century + 100, year-in-century + 100, month, day, and then hour, minute and
// second each + 1. So 0x78, 0x7C is 20 and 24, giving 2024, and hour byte 0x0E is 13. Four more
// bytes are big-endian nanoseconds: 0x075BCA00 = 123456000, with millisecond 123.
TEST(DecodeDate, DatesAndTimestampsAcrossCenturies) {
    const DateCase cases[] = {
        {"captured", {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F}, {2024, 1, 1, 13, 45, 30, 0}, 0},
        {"1600 leap day", {0x74, 0x64, 0x02, 0x1D, 0x01, 0x01, 0x01}, {1600, 2, 29, 0, 0, 0, 0}, 0},
        {"1899 last second", {0x76, 0xC7, 0x0C, 0x1E, 0x18, 0x3C, 0x3C}, {1899, 12, 30, 23, 59, 59, 0}, 0},
        {"2000 leap day", {0x78, 0x64, 0x02, 0x1D, 0x01, 0x01, 0x01}, {2000, 2, 29, 0, 0, 0, 0}, 0},
        {"2099 noon", {0x78, 0xC7, 0x0C, 0x1F, 0x0D, 0x01, 0x01}, {2099, 12, 31, 12, 0, 0, 0}, 0},
        {"timestamp micro",
         {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F, 0x07, 0x5B, 0xCA, 0x00},
         {2024, 1, 1, 13, 45, 30, 123},
         123456000},
        {"timestamp last nanosecond",
         {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F, 0x3B, 0x9A, 0xC9, 0xFF},
         {2024, 1, 1, 13, 45, 30, 999},
         999999999},
        {"timestamp zero fraction",
         {0x77, 0x65, 0x01, 0x01, 0x01, 0x01, 0x01, 0, 0, 0, 0},
         {1901, 1, 1, 0, 0, 0, 0},
         0},
    };
    for (const DateCase& c : cases) {
        vdb::CivilDateTime out;
        // 77 is no valid result for a seven-byte date, so the check proves the decoder writes 0
        // there.
        std::uint32_t nanos = 77;
        ASSERT_TRUE(DecodeDate(c.wire, out, nanos)) << c.name;
        EXPECT_EQ(out.year, c.value.year) << c.name;
        EXPECT_EQ(out.month, c.value.month) << c.name;
        EXPECT_EQ(out.day, c.value.day) << c.name;
        EXPECT_EQ(out.hour, c.value.hour) << c.name;
        EXPECT_EQ(out.minute, c.value.minute) << c.name;
        EXPECT_EQ(out.second, c.value.second) << c.name;
        EXPECT_EQ(out.millisecond, c.value.millisecond) << c.name;
        EXPECT_EQ(nanos, c.nanos) << c.name;
    }
}

// Each case patches one byte of a valid seven-byte date. The second table holds whole inputs that
// are off the calendar, carry 1000000000 nanoseconds, or have a length other than 7 or 11.
TEST(DecodeDate, BadBytesAreRejected) {
    const Bytes good = {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F};
    struct Case {
        const char* name;
        std::size_t index;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"month 0", 2, 0x00},   {"month 13", 2, 0x0D},    {"day 0", 3, 0x00},
        {"day 32", 3, 0x20},    {"hour byte 0", 4, 0x00}, {"hour 24", 4, 0x19},
        {"minute 60", 5, 0x3D}, {"second 60", 6, 0x3D},   {"year 0", 1, 0x64},
    };
    for (const Case& c : cases) {
        Bytes wire = good;
        wire[c.index] = c.value;
        // Year 0 needs both the century byte and the year byte at 0x64, so the century byte is
        // patched as well.
        if (c.index == 1) wire[0] = 0x64;
        vdb::CivilDateTime out;
        std::uint32_t nanos = 0;
        EXPECT_FALSE(DecodeDate(wire, out, nanos)) << c.name;
    }
    const std::pair<const char*, Bytes> more[] = {
        {"30 February 2000", {0x78, 0x64, 0x02, 0x1E, 0x01, 0x01, 0x01}},
        {"29 February 1900", {0x77, 0x64, 0x02, 0x1D, 0x01, 0x01, 0x01}},
        {"fraction of a whole second", {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F, 0x3B, 0x9A, 0xCA, 0x00}},
        {"6 bytes", {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E}},
        {"8 bytes", {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F, 0x00}},
        {"13 bytes (with time zone)", {0x78, 0x7C, 0x01, 0x01, 0x0E, 0x2E, 0x1F, 0, 0, 0, 0, 0x14, 0x3C}},
        {"empty", {}},
    };
    for (const auto& [name, wire] : more) {
        vdb::CivilDateTime out;
        std::uint32_t nanos = 0;
        EXPECT_FALSE(DecodeDate(wire, out, nanos)) << name;
    }
}

// A non-negative value is stored with its sign bit set, and a negative one with every bit
// inverted. So 1.0 (0x3FF0...) starts 0xBF, -1.0 (0xBFF0...) becomes 0x400FFF..., and zero becomes
// 0x80 followed by zeros.
TEST(DecodeBinaryFloats, SignFlippedBigEndian) {
    const std::pair<Bytes, double> doubles[] = {
        {{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1.0},
        {{0x3F, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2.5},
        {{0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0xC0, 0x5E, 0xDD, 0x2F, 0x1A, 0x9F, 0xBE, 0x77}, 123.456},
    };
    for (const auto& [wire, value] : doubles) {
        double out = 99;
        ASSERT_TRUE(DecodeBinaryDouble(wire, out));
        EXPECT_EQ(out, value);
    }
    double d = 0;
    // A double needs exactly eight bytes, and a float four.
    EXPECT_FALSE(DecodeBinaryDouble(Bytes{0xBF, 0xF0, 0, 0}, d));

    float f = 0;
    ASSERT_TRUE(DecodeBinaryFloat(Bytes{0xBF, 0xC0, 0x00, 0x00}, f));
    EXPECT_EQ(f, 1.5f);
    ASSERT_TRUE(DecodeBinaryFloat(Bytes{0x40, 0x3F, 0xFF, 0xFF}, f));
    EXPECT_EQ(f, -1.5f);
    EXPECT_FALSE(DecodeBinaryFloat(Bytes{0xBF, 0xC0, 0x00}, f));
    // 0xFFF8... flips back to 0x7FF8..., a NaN, which EXPECT_EQ could not compare.
    ASSERT_TRUE(DecodeBinaryDouble(Bytes{0xFF, 0xF8, 0, 0, 0, 0, 0, 0}, d));
    EXPECT_TRUE(std::isnan(d));
}

}  // namespace
}  // namespace vdb::oracle
