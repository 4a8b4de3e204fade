// UTF-8 as the drivers, the application and the update code read and write
// it: which texts are well-formed, what an ill-formed byte becomes, and the
// bytes of each sequence length.

#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora::encoding {
namespace {

TEST(IsWellFormedUtf8, AcceptsUnicodeRejectsLegacyBytesAndMalformedForms) {
    const struct {
        const char* text;
        bool well_formed;
    } cases[] = {
        {"", true},
        {"KOPI 200g", true},
        {"Caf\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},   // U+1F600
        {"\xEF\xBF\xBD", true},       // U+FFFD
        {"Caf\xE9", false},           // Windows-1252 é
        {"\x80", false},              // stray continuation
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate D800
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\xC3\xA9\xC3", false},      // cut short at the end
        {"\xF5\x80\x80\x80", false},  // no such lead byte
    };
    for (const auto& c : cases) EXPECT_EQ(IsWellFormedUtf8(c.text), c.well_formed) << c.text;
}

TEST(NextCodePoint, DecodesEachLengthAndReplacesEachIllFormedByte) {
    const struct {
        std::string text;
        std::vector<char32_t> characters;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'A', 0xE9, 0x20AC, 0x1F600}},
        {"\xE9t\xE9", {0xFFFD, U't', 0xFFFD}},       // Windows-1252 bytes
        {"\xE2\x82", {0xFFFD, 0xFFFD}},              // cut short
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
        {"\xC0\xAFx", {0xFFFD, 0xFFFD, U'x'}},       // overlong
        {std::string("a\0b", 3), {U'a', 0, U'b'}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> decoded;
        for (std::size_t at = 0; at < c.text.size();) decoded.push_back(NextCodePoint(c.text, at));
        EXPECT_EQ(decoded, c.characters) << c.text;
    }
}

TEST(AppendUtf8, WritesTheShortestFormOfEachLength) {
    std::string out;
    for (const char32_t c : {char32_t{0x41}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                             char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x10FFFF}})
        AppendUtf8(c, out);
    EXPECT_EQ(out, "A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    EXPECT_TRUE(IsWellFormedUtf8(out));
}

}  // namespace
}  // namespace velora::encoding
