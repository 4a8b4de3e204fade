/*
 * These tests check how range formatting creates, shares and releases cell formats in the
 * workbook's XF table. They cover font, underline and alignment values and how they map to stored
 * codes, number formats with wrapping, interior fill, column width, row height and outline level.
 * They also cover how whole columns, whole rows and the whole sheet store a format of their own.
 * FontAt reads the format the sheet reports for a zero-based position. ExpectExactFormatReferences
 * checks after a change that reference counts match the formats in use.
 */
#include "workbook/range.h"

#include <gtest/gtest.h>

#include "test_range_support.h"

namespace {

using xls::test::ExpectExactFormatReferences;
using xls::test::StoredFormat;

class RangeFormats : public ::testing::Test {
protected:
    xls::IXLSWorkBook book = xls::test::NewWorkbook();
    xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    const xls::TXLSStyleXFs& xfs = book->XFs();

    const xls::TXLSStyleFont& FontAt(std::int32_t row, std::int32_t column) {
        return xfs.Font(sheet->PositionFormat(row, column));
    }
};

TEST_F(RangeFormats, ReferenceCountsStayExactOverRepeatedChanges) {
    const xls::TXLSRange row = sheet->Range("A1", "C1");
    // Repeating the same change finds the existing bold format instead of adding another one.
    for (int i = 0; i < 5; ++i) row.Font().SetBold(true);
    // One new cell format, held once by each of the three cells.
    const std::int32_t bold = StoredFormat(*sheet, 0, 0);
    // The first added format takes the first index after the built-in ones. It has 3 references,
    // one each for A1, B1 and C1, and it is the only format in use.
    EXPECT_EQ(bold, xls::kBuiltInXFCount);
    EXPECT_EQ(StoredFormat(*sheet, 0, 2), bold);
    EXPECT_EQ(xfs.Count(), xls::kBuiltInXFCount + 1);
    EXPECT_EQ(xfs.RefCount(bold), 3);
    EXPECT_EQ(xfs.UsedCount(), 1);

    // B1 moves to a new bold-italic format. Its old bold reference is released, so bold drops from
    // 3 to 2.
    sheet->Range("B1").Font().SetItalic(true);
    const std::int32_t bold_italic = StoredFormat(*sheet, 0, 1);
    EXPECT_NE(bold_italic, bold);
    EXPECT_EQ(xfs.RefCount(bold), 2);
    EXPECT_EQ(xfs.RefCount(bold_italic), 1);

    // Back and forth many times: nothing accumulates.
    for (int i = 0; i < 10; ++i) {
        row.Font().SetItalic(i % 2 == 0);
        row.Font().SetSize(10.0f + static_cast<float>(i % 3));
        row.Interior().SetColor(i % 2 == 0 ? 0x00FF0000 : xls::kXlColorNone);
        ExpectExactFormatReferences(*book);
    }
    sheet->Range("A1", "C1").Font().SetBold(false);
    sheet->Range("A1", "C1").Font().SetItalic(false);
    sheet->Range("A1", "C1").Font().SetSize(10.0f);
    sheet->Range("A1", "C1").Interior().SetColor(xls::kXlColorNone);
    ExpectExactFormatReferences(*book);
    // Once every property is back to default, neither added format is referenced, though both stay
    // in the table.
    EXPECT_EQ(xfs.RefCount(bold), 0);
    EXPECT_EQ(xfs.RefCount(bold_italic), 0);
}

TEST_F(RangeFormats, FontView) {
    const xls::TXLSRange a1 = sheet->Range("A1");
    a1.Font().SetName("Calibri");
    a1.Font().SetSize(12.5f);
    a1.Font().SetColor(0x000000FF);
    a1.Font().SetStrikethrough(true);
    a1.Font().SetCharset(238);
    EXPECT_EQ(FontAt(0, 0).Name(), u"Calibri");
    // Font height is stored in twentieths of a point: 12.5 × 20 = 250.
    EXPECT_EQ(FontAt(0, 0).Height(), 250);
    EXPECT_EQ(xfs.FontColorRGB(sheet->PositionFormat(0, 0)), 0x000000FFu);
    EXPECT_TRUE(FontAt(0, 0).Strikeout());
    EXPECT_EQ(FontAt(0, 0).Charset(), 238);
    EXPECT_EQ(a1.Font().Name(), u"Calibri");
    EXPECT_EQ(a1.Font().Size(), 12.5f);
    EXPECT_EQ(a1.Font().Color(), 0x000000FFu);
    EXPECT_TRUE(a1.Font().Strikethrough());
    EXPECT_EQ(a1.Font().Charset(), 238);
    // A system colour is resolved through the desktop's colours when applied.
    a1.Font().SetColor(0x80000008);
    // As with borders, the colour read back is the RGB resolved from the workbook's system
    // colours, not the value passed.
    EXPECT_EQ(a1.Font().Color(), 0x00123456u);
}

TEST_F(RangeFormats, UnderlineTable) {
    struct Case {
        std::int32_t value;
        std::uint8_t code;
    };
    // Each value passed maps to a stored font code, and reading through the range view maps the
    // code back to the same value.
    const Case cases[] = {{2, 1}, {-4119, 2}, {4, 0x21}, {5, 0x22}, {-4142, 0}};
    const xls::TXLSRange a1 = sheet->Range("A1");
    for (const Case& c : cases) {
        a1.Font().SetUnderline(c.value);
        EXPECT_EQ(FontAt(0, 0).Underline(), c.code) << c.value;
        EXPECT_EQ(a1.Font().Underline(), c.value);
    }
    a1.Font().SetUnderline(2);
    a1.Font().SetUnderline(3);  // not in the table: ignored
    EXPECT_EQ(FontAt(0, 0).Underline(), 1);
}

TEST_F(RangeFormats, AlignmentTables) {
    struct Case {
        std::int32_t value;
        std::uint8_t code;
    };
    const Case horizontal[] = {{1, 0}, {-4131, 1}, {-4108, 2}, {-4152, 3},
                               {5, 4}, {-4130, 5}, {7, 6},     {-4117, 7}};
    const xls::TXLSRange a1 = sheet->Range("A1");
    for (const Case& c : horizontal) {
        a1.SetHorizontalAlignment(c.value);
        EXPECT_EQ(xfs.Alignment(a1.TopLeftFormat()).horizontal, c.code) << c.value;
        EXPECT_EQ(a1.HorizontalAlignment(), c.value);
    }
    a1.SetHorizontalAlignment(99);
    // An unknown value such as 99 is ignored, so the last case's code, 7, remains.
    EXPECT_EQ(xfs.Alignment(a1.TopLeftFormat()).horizontal, 7);

    const Case vertical[] = {{-4160, 0}, {-4108, 1}, {-4107, 2}, {-4130, 3}, {-4117, 4}};
    for (const Case& c : vertical) {
        a1.SetVerticalAlignment(c.value);
        EXPECT_EQ(xfs.Alignment(a1.TopLeftFormat()).vertical, c.code) << c.value;
        EXPECT_EQ(a1.VerticalAlignment(), c.value);
    }
    a1.SetVerticalAlignment(-4131);  // a horizontal value: ignored
    EXPECT_EQ(xfs.Alignment(a1.TopLeftFormat()).vertical, 4);
    // The default cell format is bottom-aligned.
    EXPECT_EQ(sheet->Range("B9").VerticalAlignment(), -4107);
}

TEST_F(RangeFormats, NumberFormatAndWrap) {
    const xls::TXLSRange b2 = sheet->Range("B2", "C2");
    b2.SetNumberFormat(u"#,##0.00");
    EXPECT_EQ(b2.NumberFormat(), u"#,##0.00");
    // Each cell of B2:C2 gets the number format, so reading C2 alone returns it too.
    EXPECT_EQ(sheet->Range("C2").NumberFormat(), u"#,##0.00");
    EXPECT_FALSE(b2.WrapText());
    b2.SetWrapText(true);
    EXPECT_TRUE(b2.WrapText());
    // Turning on wrapping keeps the number format that was already set.
    EXPECT_EQ(b2.NumberFormat(), u"#,##0.00");
    ExpectExactFormatReferences(*book);
}

TEST_F(RangeFormats, InteriorColour) {
    const xls::TXLSRange a1 = sheet->Range("A1");
    EXPECT_EQ(a1.Interior().Color(), xls::kXlColorNone);
    a1.Interior().SetColor(0x00C0C0C0);
    EXPECT_EQ(xfs.FillPattern(a1.TopLeftFormat()), xls::kFillPatternSolid);
    EXPECT_EQ(a1.Interior().Color(), 0x00C0C0C0u);
    a1.Interior().SetColor(0x80000005);  // system window colour
    EXPECT_EQ(a1.Interior().Color(), 0x00ABCDEFu);
    a1.Interior().SetColor(xls::kXlColorNone);
    EXPECT_EQ(xfs.FillPattern(a1.TopLeftFormat()), xls::kFillPatternNone);
    EXPECT_EQ(a1.Interior().Color(), xls::kXlColorNone);
}

TEST_F(RangeFormats, ColumnWidthRowHeightOutline) {
    sheet->Range("B1", "C1").SetColumnWidth(10);
    // Widths are stored as round(characters × 256) + 182: 10 gives 2742 and 8.43 gives 2340.
    // Column indices are zero-based, so B is 1. D has no entry yet.
    EXPECT_EQ(sheet->ColumnInfo().Find(1)->width, 2742);
    EXPECT_EQ(sheet->ColumnInfo().Find(2)->width, 2742);
    EXPECT_EQ(sheet->ColumnInfo().Find(3), nullptr);
    sheet->Range("D1").SetColumnWidth(300);
    // A width of 300 is clamped to 255 characters, which gives 255 × 256 + 182. The negative width
    // at F becomes 0.
    EXPECT_EQ(sheet->ColumnInfo().Find(3)->width, 255 * 256 + 182);
    sheet->Range("E1").SetColumnWidth(8.43);
    EXPECT_EQ(sheet->ColumnInfo().Find(4)->width, 2340);
    sheet->Range("F1").SetColumnWidth(-3);
    EXPECT_EQ(sheet->ColumnInfo().Find(5)->width, 0);
    EXPECT_EQ(sheet->Range("B7").ColumnWidth(), 10.0);

    // Zero-based row 2 is row 3. Setting its height below clears the hidden flag.
    sheet->RowInfo().SetHidden(2, true);
    sheet->Range("A2", "A3").SetRowHeight(56.25);
    for (std::int32_t row : {1, 2}) {
        const xls::TXLSRowInfo* info = sheet->RowInfo().Find(row);
        ASSERT_NE(info, nullptr);
        // 56.25 points × 20 = 1125 twentieths of a point. The height is marked custom.
        EXPECT_EQ(info->height, 1125);
        EXPECT_TRUE(info->custom_height);
        EXPECT_FALSE(info->hidden);
    }
    EXPECT_EQ(sheet->Range("C3").RowHeight(), 56.25);

    sheet->Range("A5", "A6").SetOutlineLevel(3);
    // Level 3 is stored as 2, one lower than the value passed.
    EXPECT_EQ(sheet->RowInfo().Find(4)->outline_level, 2);
    EXPECT_EQ(sheet->RowInfo().Find(5)->outline_level, 2);
    sheet->Range("A5").SetOutlineLevel(9);
    sheet->Range("A5").SetOutlineLevel(0);
    // Levels 9 and 0 are both ignored, so the level set before them, 3, remains.
    EXPECT_EQ(sheet->Range("A5").OutlineLevel(), 3);
    sheet->Range("A5").SetOutlineLevel(1);
    EXPECT_EQ(sheet->Range("A5").OutlineLevel(), 1);
}

// Whole columns: the column keeps the format for cells to come; stored cells
// change; a row with a format of its own gets a cell carrying the change.
TEST_F(RangeFormats, WholeColumns) {
    sheet->Range("B3").SetValue(1);
    sheet->Range("A3").SetValue(2);
    sheet->Range("A5").EntireRow().Font().SetItalic(true);
    // B5 does not exist yet, although row 5 now has a format of its own.
    ASSERT_FALSE(sheet->CellHeap().GetCell(4, 1));

    sheet->Range("B1").EntireColumn().Font().SetBold(true);
    // The column keeps its own format, which any cell created there later takes.
    const std::int32_t column_format = sheet->ColumnInfo().Format(1);
    EXPECT_TRUE(xfs.Font(column_format).Bold());
    EXPECT_TRUE(FontAt(2, 1).Bold());              // stored cell
    EXPECT_FALSE(FontAt(2, 0).Bold());             // other column
    ASSERT_TRUE(sheet->CellHeap().GetCell(4, 1));  // row 5 has its own format
    EXPECT_TRUE(FontAt(4, 1).Bold());
    EXPECT_TRUE(FontAt(4, 1).Italic());
    // Rows without a format of their own get no cell, so only B3 and B5 are stored in column B.
    EXPECT_FALSE(sheet->CellHeap().GetCell(3, 1));  // nothing else created
    EXPECT_FALSE(sheet->CellHeap().GetCell(99, 1));

    // A cell created later takes the column's format.
    sheet->Range("B20").SetValue(3);
    EXPECT_TRUE(FontAt(19, 1).Bold());
    ExpectExactFormatReferences(*book);

    // Row 5 is italic already: making column C italic needs no cell there.
    sheet->Range("C1").EntireColumn().Font().SetItalic(true);
    EXPECT_FALSE(sheet->CellHeap().GetCell(4, 2));
    ExpectExactFormatReferences(*book);
}

// Whole rows: stored cells and columns with settings change, then the row
// keeps the format for cells to come.
TEST_F(RangeFormats, WholeRows) {
    sheet->Range("A2").SetValue(1);
    sheet->Range("D1").EntireColumn().Font().SetItalic(true);
    ASSERT_FALSE(sheet->CellHeap().GetCell(1, 3));

    sheet->Range("A2").EntireRow().Interior().SetColor(0x0000FF00);
    // A row with a format of its own has a format index above 0.
    EXPECT_EQ(sheet->RowInfo().Format(1) > 0, true);
    EXPECT_EQ(xfs.InteriorColorRGB(sheet->RowInfo().Format(1)), 0x0000FF00u);
    EXPECT_EQ(sheet->Range("A2").Interior().Color(), 0x0000FF00u);
    // Column D has settings: its cell in row 2 keeps the column's italic and gets the fill.
    ASSERT_TRUE(sheet->CellHeap().GetCell(1, 3));
    EXPECT_TRUE(FontAt(1, 3).Italic());
    EXPECT_EQ(sheet->Range("D2").Interior().Color(), 0x0000FF00u);
    // Column C has no settings, so no cell is created at C2.
    EXPECT_FALSE(sheet->CellHeap().GetCell(1, 2));
    // A new cell in row 2 takes the row's format; other rows are untouched.
    sheet->Range("F2").SetValue(1);
    EXPECT_EQ(sheet->Range("F2").Interior().Color(), 0x0000FF00u);
    // Only row 2 has the fill. A3 reads the default and shows no interior colour.
    EXPECT_EQ(sheet->Range("A3").Interior().Color(), xls::kXlColorNone);
    ExpectExactFormatReferences(*book);

    // Columns A to IV count as whole rows too.
    sheet->RCRange(4, 1, 4, 256).Font().SetBold(true);
    EXPECT_TRUE(xfs.Font(sheet->RowInfo().Format(3)).Bold());
    ExpectExactFormatReferences(*book);
}

// C3 is stored before the change, so it takes the bold as a stored cell.
TEST_F(RangeFormats, WholeSheetCountsAsWholeColumns) {
    sheet->Range("C3").SetValue(1);
    sheet->Cells().Font().SetBold(true);
    // Every one of the 16384 columns gets a format of its own, while the row format stays 0.
    EXPECT_EQ(sheet->ColumnInfo().Count(), 16384);
    EXPECT_EQ(sheet->RowInfo().Format(2), 0);  // no row format
    EXPECT_TRUE(FontAt(2, 2).Bold());
    EXPECT_TRUE(FontAt(500, 16000).Bold());
    ExpectExactFormatReferences(*book);
    // The bold format is held once by each of the 16384 columns and once by C3, which gives 16385
    // references.
    EXPECT_EQ(xfs.RefCount(sheet->ColumnInfo().Format(0)), 16384 + 1);
}

}  // namespace
