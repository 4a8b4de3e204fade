/*
 * Checks that TXLSVariant takes its type from the C++ value it is built from, turns UTF-8 text
 * into UTF-16 and back, and wraps TXLSVariantArray values whose indexes start at a chosen lower
 * bound. The free functions Utf8ToUtf16 and Utf16ToUtf8 are also checked, on valid input and on
 * malformed sequences, which are expected to give U+FFFD.
 */
#include "workbook/xls_variant.h"

#include <gtest/gtest.h>

#include "workbook/wide_text.h"

namespace {

using xls::TXLSVariant;
using xls::XLSVariantType;

// A short widens to Int32 and a float to Double, while 4000000000U stays UInt32; AsDouble is
// expected to give 0 for Empty, Null and Text, and 1 for true.
TEST(Variant, TypesFromConstruction) {
    struct Case {
        TXLSVariant value;
        XLSVariantType type;
        // What AsDouble must return; the large integers convert exactly, since 1 << 40 =
        // 1099511627776 and 1 << 63 = 9223372036854775808 are both powers of two.
        double number;
    };
    const Case cases[] = {
        {TXLSVariant(), XLSVariantType::Empty, 0},
        {TXLSVariant(xls::XLSNull{}), XLSVariantType::Null, 0},
        {TXLSVariant(static_cast<short>(-3)), XLSVariantType::Int32, -3},
        {TXLSVariant(42), XLSVariantType::Int32, 42},
        {TXLSVariant(std::int64_t{1} << 40), XLSVariantType::Int64, 1099511627776.0},
        {TXLSVariant(4000000000U), XLSVariantType::UInt32, 4000000000.0},
        {TXLSVariant(std::uint64_t{1} << 63), XLSVariantType::UInt64, 9223372036854775808.0},
        {TXLSVariant(1.5), XLSVariantType::Double, 1.5},
        {TXLSVariant(2.25f), XLSVariantType::Double, 2.25},
        {TXLSVariant(true), XLSVariantType::Boolean, 1},
        {TXLSVariant(xls::XLSDate{45000.5}), XLSVariantType::Date, 45000.5},
        {TXLSVariant(u"text"), XLSVariantType::Text, 0},
        {TXLSVariant("text"), XLSVariantType::Text, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Type(), c.type);
        EXPECT_EQ(c.value.AsDouble(), c.number);
    }
}

// The literal is split after \x9F because a \x escape takes every hex digit that follows, and the
// e would be read as one; the second case is a four-byte sequence that must become a surrogate
// pair.
TEST(Variant, Utf8TextBecomesUtf16) {
    EXPECT_EQ(TXLSVariant("Gr\xC3\xBC\xC3\x9F"
                          "e")
                  .Text(),
              u"Gr\u00FC\u00DFe");
    EXPECT_EQ(TXLSVariant(std::string("a\xF0\x9F\x98\x80")).Text(), u"a\U0001F600");
    EXPECT_EQ(TXLSVariant(u"x").TextUtf8(), "x");
}

// The lower bound comes first, so row(1, {...}) holds its two items at indexes 1 and 2 and
// Upper(1) is 2; At outside the bounds returns an Empty variant rather than failing.
TEST(Variant, ArraysWithLowerBounds) {
    xls::TXLSVariantArray row(1, {TXLSVariant(1), TXLSVariant(u"b")});
    EXPECT_EQ(row.Dimensions(), 1);
    EXPECT_EQ(row.Lower(1), 1);
    EXPECT_EQ(row.Upper(1), 2);
    EXPECT_EQ(row.At(2), TXLSVariant(u"b"));
    EXPECT_TRUE(row.At(0).IsEmpty());  // outside
    EXPECT_TRUE(row.At(3).IsEmpty());

    // As the checks show, rows run from 0 for 2 rows and columns from 5 for 3 columns, so row 2 is
    // outside and column 7 is the last; Items is row-major, so (1, 7) sits at 1 * 3 + (7 - 5) = 5.
    xls::TXLSVariantArray grid(0, 2, 5, 3);
    grid.Set(1, 7, TXLSVariant(9.5));
    grid.Set(2, 7, TXLSVariant(1));  // outside: dropped
    EXPECT_EQ(grid.At(1, 7), TXLSVariant(9.5));
    EXPECT_EQ(grid.Items()[1 * 3 + 2], TXLSVariant(9.5));
    EXPECT_EQ(grid.Upper(2), 7);

    // After the move the items must still be reached through Array(), and a variant built from a
    // copy of that array must compare equal.
    const TXLSVariant wrapped(std::move(grid));
    ASSERT_TRUE(wrapped.IsArray());
    EXPECT_EQ(wrapped.Array()->At(1, 7), TXLSVariant(9.5));
    EXPECT_EQ(wrapped, TXLSVariant(*wrapped.Array()));  // compared by content
}

struct Utf8Case {
    std::string utf8;
    std::u16string utf16;
};

// One U+FFFD is expected per byte for overlong forms, encoded surrogates and values above
// U+10FFFF, but only one for a truncated or unfinished lead, and the ASCII byte after it is kept.
TEST(WideText, Utf8ToUtf16) {
    const Utf8Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\x80", u"\uFFFD"},  // stray continuation
        {"\xC3", u"\uFFFD"},  // truncated
        {"\xC3"
         "A",
         u"\uFFFD"
         "A"},                                              // lead without continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xFF"
         "b",
         u"\uFFFD"
         "b"},
    };
    // Streaming c.utf8 prints the input that failed beside the mismatch.
    for (const Utf8Case& c : cases) EXPECT_EQ(xls::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

// An unpaired high or low surrogate must become EF BF BD, the UTF-8 form of U+FFFD, and the
// character after a lone high surrogate is kept; both arrays end in 0 so they read as terminated
// strings.
TEST(WideText, Utf16ToUtf8) {
    EXPECT_EQ(xls::Utf16ToUtf8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const char16_t lone_high[] = {0xD83D, u'x', 0};
    EXPECT_EQ(xls::Utf16ToUtf8(lone_high), "\xEF\xBF\xBDx");
    const char16_t lone_low[] = {0xDE00, 0};
    EXPECT_EQ(xls::Utf16ToUtf8(lone_low), "\xEF\xBF\xBD");
}

}  // namespace
