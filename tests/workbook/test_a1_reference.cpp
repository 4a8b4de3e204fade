/*
 * Tests the A1 reference helpers. ParseA1 reads a cell reference into a 0-based row and column:
 * column letters in either case, then row digits, each optionally preceded by `$`. It returns a
 * result code that names the first problem found, and it leaves both outputs untouched when it
 * fails. ColumnLetters and FormatA1 turn numbers back into text. Worksheet ranges built from
 * reference text are checked last.
 */
#include "workbook/a1_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "test_range_support.h"

namespace {

using xls::XLSA1Result;

struct A1Case {
    const char* text;
    XLSA1Result result;
    std::int32_t row;     // 0-based, when Ok
    std::int32_t column;  // 0-based, when Ok
};

class A1ParseTest : public ::testing::TestWithParam<A1Case> {};

// Each case runs once through this body; on success both outputs must match, and on failure both
// must still hold the -7 sentinel.
TEST_P(A1ParseTest, ReadsOrRejects) {
    const A1Case& c = GetParam();
    std::int32_t row = -7, column = -7;  // must stay untouched on failure
    EXPECT_EQ(xls::ParseA1(std::string(c.text), row, column), c.result) << c.text;
    if (c.result == XLSA1Result::Ok) {
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
    } else {
        EXPECT_EQ(row, -7) << c.text;
        EXPECT_EQ(column, -7) << c.text;
    }
}

// Column letters count in bijective base 26, so "ZZ" is 26*26 + 26 - 1 = 701 and "XFD" is 24*676 +
// 6*26 + 4 - 1 = 16383, the last column. Rows run from 1 to 1048576, so "A0" and "A1048577" fall
// out of range. A 20-digit row must give RowOutOfRange and not wrap around. "A" is TooShort and
// not NoDigit.
INSTANTIATE_TEST_SUITE_P(
    Cases, A1ParseTest,
    ::testing::Values(
        A1Case{"A1", XLSA1Result::Ok, 0, 0}, A1Case{"a1", XLSA1Result::Ok, 0, 0},
        A1Case{"$B$7", XLSA1Result::Ok, 6, 1}, A1Case{"B$7", XLSA1Result::Ok, 6, 1},
        A1Case{"$b7", XLSA1Result::Ok, 6, 1}, A1Case{"Z10", XLSA1Result::Ok, 9, 25},
        A1Case{"AA1", XLSA1Result::Ok, 0, 26}, A1Case{"AZ3", XLSA1Result::Ok, 2, 51},
        A1Case{"BA3", XLSA1Result::Ok, 2, 52}, A1Case{"ZZ1", XLSA1Result::Ok, 0, 701},
        A1Case{"XFD1048576", XLSA1Result::Ok, 1048575, 16383}, A1Case{"", XLSA1Result::TooShort, 0, 0},
        A1Case{"A", XLSA1Result::TooShort, 0, 0}, A1Case{"11", XLSA1Result::NoLetter, 0, 0},
        A1Case{"$1", XLSA1Result::NoLetter, 0, 0}, A1Case{"-A1", XLSA1Result::NoLetter, 0, 0},
        A1Case{"AB", XLSA1Result::NoDigit, 0, 0}, A1Case{"A$", XLSA1Result::NoDigit, 0, 0},
        A1Case{"$A$", XLSA1Result::NoDigit, 0, 0}, A1Case{"A-1", XLSA1Result::BadCharacter, 0, 0},
        A1Case{"A 1", XLSA1Result::BadCharacter, 0, 0}, A1Case{"A1B", XLSA1Result::BadCharacter, 0, 0},
        A1Case{"A1:B2", XLSA1Result::BadCharacter, 0, 0}, A1Case{"A0", XLSA1Result::RowOutOfRange, 0, 0},
        A1Case{"A1048577", XLSA1Result::RowOutOfRange, 0, 0},
        A1Case{"A99999999999999999999", XLSA1Result::RowOutOfRange, 0, 0},
        A1Case{"XFE1", XLSA1Result::ColumnOutOfRange, 0, 0},
        A1Case{"ZZZZZZZZZZZZZZ1", XLSA1Result::ColumnOutOfRange, 0, 0}));

// The UTF-16 overload follows the same rules as the narrow one and writes the same 0-based
// outputs.
TEST(A1Reference, WideTextIsReadTheSameWay) {
    std::int32_t row = -1, column = -1;
    EXPECT_EQ(xls::ParseA1(std::u16string_view(u"c12"), row, column), XLSA1Result::Ok);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(column, 2);
    // A non-ASCII letter is not a column letter.
    EXPECT_EQ(xls::ParseA1(std::u16string_view(u"\u00C41"), row, column), XLSA1Result::NoLetter);
}

// 702 is the first three-letter column because the one- and two-letter names cover 26 + 676 = 702
// values.
TEST(A1Reference, FormatsColumnsAndCells) {
    EXPECT_EQ(xls::ColumnLetters(0), "A");
    EXPECT_EQ(xls::ColumnLetters(25), "Z");
    EXPECT_EQ(xls::ColumnLetters(26), "AA");
    EXPECT_EQ(xls::ColumnLetters(701), "ZZ");
    EXPECT_EQ(xls::ColumnLetters(702), "AAA");
    EXPECT_EQ(xls::ColumnLetters(16383), "XFD");
    EXPECT_EQ(xls::FormatA1(6, 1), "B7");
}

// A range from two references orders its corners; a reference that cannot
// be read leaves its corner at A1.
TEST(A1Reference, RangeCornersFromReferences) {
    auto book = xls::test::NewWorkbook();
    auto sheet = book->Worksheets()->Add();
    struct Case {
        const char* first;
        const char* last;
        xls::TXLSCellArea area;
    };
    // Areas read first row, first column, last row, last column. So "B5" and "D2" give rows 1..4
    // and columns 1..3, and "x" with "C4" puts its unreadable corner at (0,0).
    const Case cases[] = {
        {"A1", "B2", {0, 0, 1, 1}},     {"C3", "A1", {0, 0, 2, 2}}, {"B5", "D2", {1, 1, 4, 3}},
        {"B2", "bad", {0, 0, 1, 1}},    {"x", "C4", {0, 0, 3, 2}},  {"?", "A0", {0, 0, 0, 0}},
        {"$D$4", "$D$4", {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheet->Range(c.first, c.last).Area(), c.area) << c.first << " " << c.last;
    }
    // A single string with a colon is read as both corners at once.
    EXPECT_EQ(sheet->Range("B2:C9").Area(), (xls::TXLSCellArea{1, 1, 8, 2}));
    EXPECT_EQ(sheet->Range("E5").Area(), (xls::TXLSCellArea{4, 4, 4, 4}));
    EXPECT_EQ(sheet->Range(u"B2", u"C3").Area(), (xls::TXLSCellArea{1, 1, 2, 2}));
}

}  // namespace
