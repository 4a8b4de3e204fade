/*
 * Exercises the range object of a worksheet through a fixture that builds a fresh workbook, adds
 * one sheet, and reads results straight from the sheet's cell store and the workbook's string and
 * format tables. The tests cover 1-based addressing relative to a range's top-left cell, counts
 * and whole-row or whole-column views, clamping in RCRange, how each variant kind is written and
 * read back, how arrays spread over a larger range, and how shared-string references are released
 * when text is overwritten or cleared. The fixture helpers take 0-based positions, while Item,
 * RCRange and A1 strings are 1-based.
 */
#include "workbook/range.h"

#include <gtest/gtest.h>

#include <string>

#include "test_range_support.h"
#include "workbook/xls_error.h"

namespace {

using xls::TXLSVariant;
using xls::XLSCellKind;

// gtest builds a new fixture object for each test, so every test starts from an empty workbook.
// Members initialise in declaration order, so book exists before sheet is added to it.
class RangeValues : public ::testing::Test {
protected:
    xls::IXLSWorkBook book = xls::test::NewWorkbook();
    xls::IXLSWorksheet sheet = book->Worksheets()->Add();

    // Returns an empty reference where nothing is stored, as StoredFormat also relies on, so a
    // test can check that a position was never created.
    xls::TXLSCellRef Cell(std::int32_t row, std::int32_t column) {
        return sheet->CellHeap().GetCell(row, column);
    }
    // Dereferences the cell, so the position must hold a stored cell. The text itself lives in the
    // workbook's shared string table, found by the cell's string number.
    std::u16string TextAt(std::int32_t row, std::int32_t column) {
        return std::u16string(book->Strings().StringAt(Cell(row, column)->StringNumber()));
    }
    // Takes the format index that PositionFormat gives for the position and reads the wrap flag
    // from that format's alignment in the XF table.
    bool WrapAt(std::int32_t row, std::int32_t column) {
        return book->XFs().Alignment(sheet->PositionFormat(row, column)).wrapText;
    }
};

// Item(r, c) counts from the range's top-left cell: for B2:C3, whose 0-based corner is (1, 1),
// Item(3, 4) gives row 1+3-1 = 3 and column 1+4-1 = 4, and Item(0, 0) gives (0, 0).
TEST_F(RangeValues, ItemIsRelativeToTheTopLeftCell) {
    EXPECT_EQ(sheet->Cells().Item(1, 1).Area(), (xls::TXLSCellArea{0, 0, 0, 0}));
    EXPECT_EQ(sheet->Range("B1", "J1").Item(1, 1).Area(), (xls::TXLSCellArea{0, 1, 0, 1}));
    EXPECT_EQ(sheet->Range("B2", "C3").Item(3, 4).Area(), (xls::TXLSCellArea{3, 4, 3, 4}));
    // Positions outside the range but inside the sheet are fine.
    EXPECT_EQ(sheet->Range("B2", "C3").Item(0, 0).Area(), (xls::TXLSCellArea{0, 0, 0, 0}));
    // The last addressable cell: 1048576 rows and 16384 columns, which are 1048575 and 16383 as
    // 0-based indexes.
    EXPECT_EQ(sheet->Cells().Item(1048576, 16384).Area(),
              (xls::TXLSCellArea{1048575, 16383, 1048575, 16383}));

    // Each pair lands outside the sheet when counted from A1 (row or column 0 gives index -1).
    // Each call must throw XLSError with that exact message; reaching ADD_FAILURE means nothing
    // was thrown.
    const std::pair<std::int64_t, std::int64_t> outside[] = {
        {0, 1}, {1, 0}, {1048577, 1}, {1, 16385}, {-5, 1}};
    for (const auto& [row, column] : outside) {
        try {
            sheet->Cells().Item(row, column);
            ADD_FAILURE() << row << "," << column;
        } catch (const xls::XLSError& e) {
            EXPECT_STREQ(e.what(), "Invalid row/column index");
        }
    }
    // From B2, column -1 gives 0-based 1 + (-1) - 1 = -1, which is outside the sheet.
    EXPECT_THROW(sheet->Range("B2").Item(0, -1), xls::XLSError);
    EXPECT_EQ(sheet->CellHeap().CellCount(), 0);  // looking creates nothing
}

// B2:D5 spans rows 2 to 5 and columns B to D, so it holds 4 × 3 = 12 cells. Rows().Item(2) is the
// range's second row (0-based row 2, columns 1 to 3), and Columns().Item(3) is column D over rows
// 1 to 4.
TEST_F(RangeValues, RowColumnCountAndViews) {
    const xls::TXLSRange r = sheet->Range("B2", "D5");
    EXPECT_EQ(r.Row(), 2);
    EXPECT_EQ(r.Column(), 2);
    EXPECT_EQ(r.Count(), 12);
    EXPECT_EQ(r.Rows().Count(), 4);
    EXPECT_EQ(r.Columns().Count(), 3);
    EXPECT_EQ(r.Rows().Item(2).Area(), (xls::TXLSCellArea{2, 1, 2, 3}));
    EXPECT_EQ(r.Columns().Item(3).Area(), (xls::TXLSCellArea{1, 3, 4, 3}));
    EXPECT_EQ(r.Rows().Item(1, 2).Area(), (xls::TXLSCellArea{1, 2, 1, 2}));
    EXPECT_THROW(r.Rows().Item(-1), xls::XLSError);
    // 1048576 × 16384 is more than a 32-bit int can hold, so the expected value is computed in 64
    // bits.
    EXPECT_EQ(sheet->Cells().Count(), 1048576LL * 16384);

    const xls::TXLSRange rows = r.EntireRow();
    EXPECT_EQ(rows.Area(), (xls::TXLSCellArea{1, 0, 4, 16383}));
    EXPECT_TRUE(rows.IsWholeRows());
    EXPECT_FALSE(rows.IsWholeColumns());
    const xls::TXLSRange columns = r.EntireColumn();
    EXPECT_EQ(columns.Area(), (xls::TXLSCellArea{0, 1, 1048575, 3}));
    EXPECT_TRUE(columns.IsWholeColumns());
    EXPECT_FALSE(columns.IsWholeRows());
    // A range that reaches column 256 also counts as whole rows, and one that reaches row 65536
    // also counts as whole columns.
    EXPECT_TRUE(sheet->RCRange(1, 1, 3, 256).IsWholeRows());
    EXPECT_TRUE(sheet->RCRange(1, 2, 65536, 2).IsWholeColumns());
}

// Row 0 and column 0 are raised to 1. Values past the sheet are lowered to its last row and
// column. The corners are swapped so that (7,3)-(2,1) becomes rows 2 to 7 and columns 1 to 3,
// which is {1,0,6,2} 0-based.
TEST_F(RangeValues, RCRangeClampsAndOrders) {
    EXPECT_EQ(sheet->RCRange(0, 0, 5, 3).Area(), (xls::TXLSCellArea{0, 0, 4, 2}));
    EXPECT_EQ(sheet->RCRange(5000000, 20000, 1, 1).Area(), (xls::TXLSCellArea{0, 0, 1048575, 16383}));
    EXPECT_EQ(sheet->RCRange(7, 3, 2, 1).Area(), (xls::TXLSCellArea{1, 0, 6, 2}));
}

// An empty sheet reports A1. After E7 (0-based 6,4) and C3 (2,2) are written, the bounding box
// spans rows 2 to 6 and columns 2 to 4.
TEST_F(RangeValues, UsedRange) {
    EXPECT_EQ(sheet->UsedRange().Area(), (xls::TXLSCellArea{0, 0, 0, 0}));
    sheet->Range("E7").SetValue(1);
    sheet->Range("C3").SetValue(u"x");
    EXPECT_EQ(sheet->UsedRange().Area(), (xls::TXLSCellArea{2, 2, 6, 4}));
}

// The expected result of writing one value: number is compared with Value() for non-text kinds,
// text is looked up for text cells, and wrap is the expected wrap flag.
struct WriteCase {
    const char* label;
    TXLSVariant value;
    XLSCellKind kind;
    double number;        // number, date serial, Boolean
    std::u16string text;  // text cells
    bool wrap;
};

// Among the dates, serials below 61 are stored one lower (1.0 to 0.0, 60.5 to 59.5), while 61 and
// later are stored unchanged. A single leading apostrophe is dropped. Empty text gives a Blank
// cell. A line feed turns wrapping on.
TEST_F(RangeValues, WritingEachKindOfValue) {
    const WriteCase cases[] = {
        {"empty", TXLSVariant(), XLSCellKind::Blank, 0, u"", false},
        {"null", TXLSVariant(xls::XLSNull{}), XLSCellKind::Blank, 0, u"", false},
        {"int", TXLSVariant(42), XLSCellKind::Number, 42, u"", false},
        {"int64", TXLSVariant(std::int64_t{1} << 40), XLSCellKind::Number, 1099511627776.0, u"", false},
        {"uint32", TXLSVariant(4000000000U), XLSCellKind::Number, 4000000000.0, u"", false},
        {"uint64", TXLSVariant(std::uint64_t{12345}), XLSCellKind::Number, 12345, u"", false},
        {"double", TXLSVariant(-1.25), XLSCellKind::Number, -1.25, u"", false},
        {"true", TXLSVariant(true), XLSCellKind::Boolean, 1, u"", false},
        {"false", TXLSVariant(false), XLSCellKind::Boolean, 0, u"", false},
        // Days from 30 December 1899; 1..60 count a 29 February 1900 that never was.
        {"time only", TXLSVariant(xls::XLSDate{0.5}), XLSCellKind::Date, 0.5, u"", false},
        {"date 1", TXLSVariant(xls::XLSDate{1.0}), XLSCellKind::Date, 0.0, u"", false},
        {"date 60.5", TXLSVariant(xls::XLSDate{60.5}), XLSCellKind::Date, 59.5, u"", false},
        {"date 61", TXLSVariant(xls::XLSDate{61.0}), XLSCellKind::Date, 61.0, u"", false},
        {"date 2023", TXLSVariant(xls::XLSDate{45000.25}), XLSCellKind::Date, 45000.25, u"", false},
        {"text", TXLSVariant(u"abc"), XLSCellKind::Text, 0, u"abc", false},
        {"utf8 text",
         TXLSVariant("Gr\xC3\xBC\xC3\x9F"
                     "e"),
         XLSCellKind::Text, 0, u"Gr\u00FC\u00DFe", false},
        {"apostrophe", TXLSVariant(u"'007"), XLSCellKind::Text, 0, u"007", false},
        {"two apostrophes", TXLSVariant(u"''x"), XLSCellKind::Text, 0, u"'x", false},
        {"empty text", TXLSVariant(u""), XLSCellKind::Blank, 0, u"", false},
        {"formula text", TXLSVariant(u"=SUM(A1:A2)"), XLSCellKind::Text, 0, u"=SUM(A1:A2)", false},
        {"line feed", TXLSVariant(u"a\nb"), XLSCellKind::Text, 0, u"a\nb", true},
    };
    // row is 0-based for the checks, and Item takes row + 1 with column 2, which is 0-based column
    // 1.
    std::int32_t row = 0;
    for (const WriteCase& c : cases) {
        sheet->Cells().Item(row + 1, 2).SetValue(c.value);
        const xls::TXLSCellRef cell = Cell(row, 1);
        ASSERT_TRUE(cell) << c.label;
        EXPECT_EQ(cell->Kind(), c.kind) << c.label;
        if (c.kind == XLSCellKind::Text) {
            EXPECT_EQ(TextAt(row, 1), c.text) << c.label;
        } else {
            EXPECT_EQ(cell->Value(), c.number) << c.label;
        }
        EXPECT_EQ(WrapAt(row, 1), c.wrap) << c.label;
        ++row;
    }

    // The same values as one row of an array, whose texts are looked up together.
    std::vector<TXLSVariant> values;
    for (const WriteCase& c : cases) values.push_back(c.value);
    const auto count = static_cast<std::int32_t>(values.size());
    // Writes every case once more as a single row array on the row after the last case, over
    // 1-based columns 2 to 1+count. Element j therefore lands in 0-based column 1+j and must match
    // the result of the single write.
    sheet->RCRange(row + 1, 2, row + 1, 1 + count).SetValue(TXLSVariant(xls::TXLSVariantArray(0, values)));
    for (std::int32_t j = 0; j < count; ++j) {
        const WriteCase& c = cases[j];
        const xls::TXLSCellRef cell = Cell(row, 1 + j);
        ASSERT_TRUE(cell) << c.label;
        EXPECT_EQ(cell->Kind(), c.kind) << c.label;
        if (c.kind == XLSCellKind::Text) {
            EXPECT_EQ(TextAt(row, 1 + j), c.text) << c.label;
        } else {
            EXPECT_EQ(cell->Value(), c.number) << c.label;
        }
        EXPECT_EQ(WrapAt(row, 1 + j), c.wrap) << c.label;
    }
}

// Overwriting the text with a number drops its string reference from 1 to 0, leaving no references
// in the table. Writing empty text after "new" gives a Blank cell that also holds no reference.
TEST_F(RangeValues, RewritingReleasesTheOldText) {
    const xls::TXLSRange a1 = sheet->Range("A1");
    a1.SetValue(u"old");
    const std::int32_t number = Cell(0, 0)->StringNumber();
    EXPECT_EQ(book->Strings().ReferenceCount(number), 1);
    a1.SetValue(5);
    EXPECT_EQ(book->Strings().ReferenceCount(number), 0);
    EXPECT_EQ(book->Strings().TotalReferences(), 0);
    a1.SetValue(u"new");
    a1.SetValue(u"");
    EXPECT_EQ(Cell(0, 0)->Kind(), XLSCellKind::Blank);
    EXPECT_EQ(book->Strings().TotalReferences(), 0);
}

// The call returns without throwing, and the earlier number 5 stays in A1 as it was.
TEST_F(RangeValues, UnsupportedValueLeavesTheCell) {
    sheet->Range("A1").SetValue(5);
    // An array element that is itself an array has no cell form.
    xls::TXLSVariantArray nested(0, {TXLSVariant(xls::TXLSVariantArray(0, {TXLSVariant(1)}))});
    sheet->Range("A1").SetValue(TXLSVariant(std::move(nested)));
    EXPECT_EQ(Cell(0, 0)->Kind(), XLSCellKind::Number);
    EXPECT_EQ(Cell(0, 0)->Value(), 5);
}

// A single value fills every cell of B2:C4, creating exactly 3 rows × 2 columns = 6 cells.
TEST_F(RangeValues, ScalarFillsTheRange) {
    sheet->Range("B2", "C4").SetValue(3);
    EXPECT_EQ(sheet->CellHeap().CellCount(), 6);
    for (std::int32_t r = 1; r <= 3; ++r) {
        for (std::int32_t c = 1; c <= 2; ++c) EXPECT_EQ(Cell(r, c)->Value(), 3);
    }
}

// Reads a range back as texts ("" blank, numbers as integers) to compare
// with a picture written out by hand.
std::vector<std::vector<std::u16string>> Picture(const xls::TXLSRange& range) {
    // Value() of a multi-cell range is an array indexed from 1 in both dimensions, so the loops
    // start at 1. Numbers are cut to integers by the cast. Values that are neither text nor number
    // become "".
    const TXLSVariant values = range.Value();
    const xls::TXLSVariantArray& array = *values.Array();
    std::vector<std::vector<std::u16string>> rows;
    for (std::int32_t i = 1; i <= array.Length(1); ++i) {
        rows.emplace_back();
        for (std::int32_t j = 1; j <= array.Length(2); ++j) {
            const TXLSVariant& v = array.At(i, j);
            if (v.IsText()) {
                rows.back().push_back(v.Text());
            } else if (v.IsNumber()) {
                const std::string digits = std::to_string(static_cast<long long>(v.AsDouble()));
                rows.back().emplace_back(digits.begin(), digits.end());
            } else {
                rows.back().emplace_back();
            }
        }
    }
    return rows;
}

// The three elements are repeated on each row of A1:E2. Columns 4 and 5, which lie beyond the
// array, read back as the text #N/D.
TEST_F(RangeValues, OneDimensionalArraysSpreadAlongEachRow) {
    sheet->Range("A1", "E2")
        .SetValue(TXLSVariant(xls::TXLSVariantArray(0, {TXLSVariant(1), TXLSVariant(2), TXLSVariant(3)})));
    const std::vector<std::vector<std::u16string>> expected = {
        {u"1", u"2", u"3", u"#N/D", u"#N/D"},
        {u"1", u"2", u"3", u"#N/D", u"#N/D"},
    };
    EXPECT_EQ(Picture(sheet->Range("A1", "E2")), expected);

    // A single element repeats.
    sheet->Range("A4", "C4").SetValue(TXLSVariant(xls::TXLSVariantArray(5, {TXLSVariant(7)})));
    EXPECT_EQ(Picture(sheet->Range("A4", "C4")),
              (std::vector<std::vector<std::u16string>>{{u"7", u"7", u"7"}}));
}

// A 2×2 grid in a 3×3 range fills the top-left block. The extra row and the extra column read back
// as #N/D.
TEST_F(RangeValues, TwoDimensionalArraysSpreadOverTheRange) {
    xls::TXLSVariantArray grid(1, 2, 1, 2);
    grid.Set(1, 1, 1);
    grid.Set(1, 2, 2);
    grid.Set(2, 1, 3);
    grid.Set(2, 2, 4);
    sheet->Range("A1", "C3").SetValue(TXLSVariant(std::move(grid)));
    const std::vector<std::vector<std::u16string>> expected = {
        {u"1", u"2", u"#N/D"},
        {u"3", u"4", u"#N/D"},
        {u"#N/D", u"#N/D", u"#N/D"},
    };
    EXPECT_EQ(Picture(sheet->Range("A1", "C3")), expected);

    // One row repeats down the range; one column repeats across it.
    xls::TXLSVariantArray one_row(0, 1, 0, 2);
    one_row.Set(0, 0, 8);
    one_row.Set(0, 1, 9);
    sheet->Range("E1", "F3").SetValue(TXLSVariant(std::move(one_row)));
    EXPECT_EQ(Picture(sheet->Range("E1", "F3")),
              (std::vector<std::vector<std::u16string>>{{u"8", u"9"}, {u"8", u"9"}, {u"8", u"9"}}));
    xls::TXLSVariantArray one_column(0, 2, 0, 1);
    one_column.Set(0, 0, u"p");
    one_column.Set(1, 0, u"q");
    sheet->Range("H1", "J2").SetValue(TXLSVariant(std::move(one_column)));
    EXPECT_EQ(Picture(sheet->Range("H1", "J2")),
              (std::vector<std::vector<std::u16string>>{{u"p", u"p", u"p"}, {u"q", u"q", u"q"}}));
}

// Dates are read back as the day that was written: 30 is stored as serial 29 and read back as 30.
// A position with no cell reads as an empty variant.
TEST_F(RangeValues, ReadingValues) {
    sheet->Range("A1").SetValue(u"t");
    sheet->Range("B1").SetValue(2.5);
    sheet->Range("C1").SetValue(true);
    sheet->Range("D1").SetValue(xls::XLSDate{30.0});
    EXPECT_EQ(sheet->Range("A1").Value(), TXLSVariant(u"t"));
    EXPECT_EQ(sheet->Range("B1").Value(), TXLSVariant(2.5));
    EXPECT_EQ(sheet->Range("C1").Value(), TXLSVariant(true));
    // Stored as serial 29, read back as the day it was written.
    EXPECT_EQ(Cell(0, 3)->Value(), 29.0);
    EXPECT_EQ(sheet->Range("D1").Value(), TXLSVariant(xls::XLSDate{30.0}));
    EXPECT_TRUE(sheet->Range("Z9").Value().IsEmpty());

    // A number in a cell with a date format reads as a date.
    sheet->Range("E1").SetNumberFormat("dd/mm/yyyy");
    sheet->Range("E1").SetValue(45000.0);
    EXPECT_EQ(sheet->Range("E1").Value(), TXLSVariant(xls::XLSDate{45000.0}));

    // A multi-cell read gives a 2×2 array with lower bounds of 1. The unwritten A2 reads as empty.
    const TXLSVariant block = sheet->Range("A1", "B2").Value();
    ASSERT_TRUE(block.IsArray());
    const xls::TXLSVariantArray& a = *block.Array();
    EXPECT_EQ(a.Dimensions(), 2);
    EXPECT_EQ(a.Lower(1), 1);
    EXPECT_EQ(a.Lower(2), 1);
    EXPECT_EQ(a.Length(1), 2);
    EXPECT_EQ(a.Length(2), 2);
    EXPECT_EQ(a.At(1, 1), TXLSVariant(u"t"));
    EXPECT_EQ(a.At(1, 2), TXLSVariant(2.5));
    EXPECT_TRUE(a.At(2, 1).IsEmpty());
    // Reading the value of the whole sheet throws XLSError instead of returning an array.
    EXPECT_THROW(sheet->Cells().Value(), xls::XLSError);
}

// ClearContents makes B1 and C1 Blank but keeps them stored, and B1 keeps its bold format index.
// D1, which had no cell, is not created. Only A1's text reference remains until the whole sheet is
// cleared.
TEST_F(RangeValues, ClearContentsKeepsFormats) {
    sheet->Range("A1", "C1").SetValue(u"x");
    sheet->Range("B1").Font().SetBold(true);
    const std::int32_t bold = xls::test::StoredFormat(*sheet, 0, 1);
    sheet->Range("B1", "D1").ClearContents();
    EXPECT_EQ(Cell(0, 0)->Kind(), XLSCellKind::Text);
    EXPECT_EQ(Cell(0, 1)->Kind(), XLSCellKind::Blank);
    EXPECT_EQ(Cell(0, 2)->Kind(), XLSCellKind::Blank);
    EXPECT_FALSE(Cell(0, 3));  // nothing created
    EXPECT_EQ(xls::test::StoredFormat(*sheet, 0, 1), bold);
    EXPECT_EQ(book->Strings().TotalReferences(), 1);
    sheet->Cells().ClearContents();
    EXPECT_EQ(book->Strings().TotalReferences(), 0);
}

}  // namespace
