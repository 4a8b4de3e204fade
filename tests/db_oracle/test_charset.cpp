/*
 * Checks that ToUtf8 turns text in each supported server character set into UTF-8, and that it
 * replaces each byte it cannot use with U+FFFD instead of failing. Each case converts into a
 * string that already holds other text. The unknown-set test checks that an unsupported set
 * returns false, leaves that string untouched, and is also rejected by IsSupportedCharset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/oracle/charset.h"

namespace vdb::oracle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One conversion: a label used as the failure message, the server character-set id, the raw column
// bytes and the exact UTF-8 expected.
struct Case {
    const char* name;
    std::uint16_t charset;
    Bytes in;
    std::string utf8;
};

// The expected strings repeat this once for each byte that is rejected, for example two
// replacements and then "A" for the three overlong input bytes.
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(ToUtf8, ServerCharacterSets) {
    // UTF8 joins a surrogate pair into one four-byte sequence, while AL32UTF8 rejects surrogates
    // byte by byte. AL16UTF16 input is read two bytes at a time, high byte first, and a trailing
    // odd byte becomes one replacement.
    const Case cases[] = {
        {"AL32UTF8 valid",
         kAl32Utf8,
         {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"AL32UTF8 overlong", kAl32Utf8, {0xC0, 0xAF, 0x41}, kBad + kBad + "A"},
        {"AL32UTF8 overlong three bytes", kAl32Utf8, {0xE0, 0x80, 0xAF}, kBad + kBad + kBad},
        {"AL32UTF8 surrogate", kAl32Utf8, {0xED, 0xA0, 0x80}, kBad + kBad + kBad},
        {"AL32UTF8 above U+10FFFF", kAl32Utf8, {0xF4, 0x90, 0x80, 0x80}, kBad + kBad + kBad + kBad},
        {"AL32UTF8 cut at the end", kAl32Utf8, {0x41, 0xE2, 0x82}, "A" + kBad + kBad},
        {"AL32UTF8 stray continuation", kAl32Utf8, {0x80, 0x41}, kBad + "A"},
        {"UTF8 surrogate pair", kUtf8, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, "\xF0\x9F\x98\x80"},
        {"UTF8 lone surrogate", kUtf8, {0xED, 0xA0, 0xBD, 0x41}, kBad + kBad + kBad + "A"},
        {"UTF8 plain", kUtf8, {0xC3, 0xA9}, "\xC3\xA9"},
        {"WE8MSWIN1252 euro and specials",
         kWe8MsWin1252,
         {0x80, 0x9F, 0x8A, 0x99},
         "\xE2\x82\xAC\xC5\xB8\xC5\xA0\xE2\x84\xA2"},
        {"WE8MSWIN1252 unassigned kept as C1", kWe8MsWin1252, {0x81, 0x9D}, "\xC2\x81\xC2\x9D"},
        {"WE8MSWIN1252 Latin-1 range", kWe8MsWin1252, {0x41, 0xA0, 0xE9, 0xFF}, "A\xC2\xA0\xC3\xA9\xC3\xBF"},
        {"AL16UTF16",
         kAl16Utf16,
         {0x00, 0x61, 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00},
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"AL16UTF16 unpaired high surrogate", kAl16Utf16, {0xD8, 0x3D, 0x00, 0x61}, kBad + "a"},
        {"AL16UTF16 lone low surrogate", kAl16Utf16, {0xDE, 0x00}, kBad},
        {"AL16UTF16 high surrogate at the end", kAl16Utf16, {0x00, 0x61, 0xD8, 0x3D}, "a" + kBad},
        {"AL16UTF16 odd byte", kAl16Utf16, {0x00, 0x61, 0x00}, "a" + kBad},
        {"empty", kAl32Utf8, {}, ""},
    };
    for (const Case& c : cases) {
        // The output starts non-empty so that a pass shows ToUtf8 overwrites it rather than
        // appending, including the empty case ending as "".
        std::string out = "previous";
        // ASSERT returns from the whole test at the first conversion that reports failure.
        ASSERT_TRUE(ToUtf8(c.charset, c.in, out)) << c.name;
        EXPECT_EQ(out, c.utf8) << c.name;
    }
}

TEST(ToUtf8, UnknownCharacterSetLeavesTheOutputAlone) {
    std::string out = "previous";
    EXPECT_FALSE(ToUtf8(31, Bytes{0x41}, out));  // WE8ISO8859P1 is not handled
    EXPECT_EQ(out, "previous");
    // IsSupportedCharset must agree with what ToUtf8 accepts.
    EXPECT_FALSE(IsSupportedCharset(31));
    EXPECT_TRUE(IsSupportedCharset(kWe8MsWin1252));
}

}  // namespace
}  // namespace vdb::oracle
