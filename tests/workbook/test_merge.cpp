/*
 * These tests check how merging a range records its area and links every covered cell to the
 * area's anchor, the top-left cell. The fixture builds a sheet, and Link reads the merge link of a
 * stored cell through the sheet's cell heap. The tests cover merging a row and the follow-on
 * effects on values, strings and formats. They also cover merging each row separately, the
 * truthiness of the across argument, areas that grow when they cross existing ones, nested areas,
 * and a one-cell area.
 */
#include "workbook/range.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_range_support.h"

namespace {

using xls::TXLSCellArea;
using xls::TXLSVariant;
using xls::XLSCellKind;

class Merge : public ::testing::Test {
protected:
    xls::IXLSWorkBook book = xls::test::NewWorkbook();
    xls::IXLSWorksheet sheet = book->Worksheets()->Add();

    // The row and column are zero-based, and the cell must exist in the heap, because merging
    // stores every covered cell.
    xls::TXLSMergeLink Link(std::int32_t row, std::int32_t column) {
        return sheet->CellHeap().MergeLink(sheet->CellHeap().GetCell(row, column));
    }
};

TEST_F(Merge, B1ToJ1) {
    // A text is stored before merging so the test can check that its string reference is released
    // when C1 is blanked.
    sheet->Range("C1").SetValue(u"gone");
    sheet->Range("B1", "J1").Merge();
    // Areas are {first row, first column, last row, last column}, all zero-based. B1:J1 becomes
    // {0, 1, 0, 9}.
    EXPECT_EQ(sheet->MergedAreas(), (std::vector<TXLSCellArea>{{0, 1, 0, 9}}));
    const xls::TXLSMergeLink anchor = Link(0, 1);
    EXPECT_EQ(anchor.anchor_row, 0);
    EXPECT_EQ(anchor.anchor_column, 1);
    // Only the anchor's link carries the size: 1 row by 9 columns, B to J. Other links just point
    // back to it.
    EXPECT_EQ(anchor.rows, 1);
    EXPECT_EQ(anchor.columns, 9);
    for (std::int32_t column = 2; column <= 9; ++column) {
        const xls::TXLSMergeLink link = Link(0, column);
        EXPECT_EQ(link.anchor_row, 0);
        EXPECT_EQ(link.anchor_column, 1);
    }
    // Other cells become blank; their texts are released.
    EXPECT_EQ(sheet->CellHeap().GetCell(0, 2)->Kind(), XLSCellKind::Blank);
    EXPECT_EQ(book->Strings().TotalReferences(), 0);

    // A value written to a cell other than the anchor is not stored.
    sheet->Range("C1").SetValue(u"text");
    EXPECT_EQ(sheet->CellHeap().GetCell(0, 2)->Kind(), XLSCellKind::Blank);
    sheet->Range("B1").SetValue(u"title");
    EXPECT_EQ(sheet->Range("B1").Value(), TXLSVariant(u"title"));
    // A value spread over the area lands in the anchor only.
    sheet->Range("B1", "J1").SetValue(5);
    EXPECT_EQ(sheet->Range("B1").Value(), TXLSVariant(5.0));
    EXPECT_TRUE(sheet->Range("D1").Value().IsEmpty());
}

TEST_F(Merge, FormattingChangesOnlyTheAnchorButBordersChangeAll) {
    sheet->Range("B1", "J1").Merge();
    sheet->Range("B1", "J1").Font().SetBold(true);
    EXPECT_TRUE(book->XFs().Font(sheet->PositionFormat(0, 1)).Bold());
    for (std::int32_t column = 2; column <= 9; ++column) {
        EXPECT_EQ(xls::test::StoredFormat(*sheet, 0, column), xls::kDefaultCellXF) << column;
    }

    sheet->Range("B1", "J1").Borders().SetLineStyle(xls::kLineStyleContinuous);
    for (std::int32_t column = 1; column <= 9; ++column) {
        EXPECT_EQ(book->XFs().LineStyle(sheet->PositionFormat(0, column), xls::kEdgeBottom),
                  xls::kLineStyleContinuous)
            << column;
    }
    xls::test::ExpectExactFormatReferences(*book);
}

TEST_F(Merge, AcrossMergesEachRow) {
    // B2:D3 spans two rows, so merging across gives one area for row 2 and one for row 3.
    sheet->Range("B2", "D3").Merge(true);
    EXPECT_EQ(sheet->MergedAreas(), (std::vector<TXLSCellArea>{{1, 1, 1, 3}, {2, 1, 2, 3}}));
    EXPECT_EQ(Link(2, 2).anchor_row, 2);
    EXPECT_EQ(Link(2, 2).anchor_column, 1);
}

TEST_F(Merge, AcrossArgument) {
    struct Case {
        TXLSVariant across;
        std::size_t areas;
    };
    // According to the cases, true, 1, 0.5 and the text "1" merge across. False, 0, -1,
    // non-numeric text and an empty variant merge the whole area at once. Because A1:B2 has two
    // rows, "across" shows up as 2 areas.
    const Case cases[] = {
        {TXLSVariant(true), 2}, {TXLSVariant(false), 1}, {TXLSVariant(1), 2},
        {TXLSVariant(0), 1},    {TXLSVariant(-1), 1},    {TXLSVariant(0.5), 2},
        {TXLSVariant(u"1"), 2}, {TXLSVariant(u"x"), 1},  {TXLSVariant(), 1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh sheet so areas from earlier cases cannot cross the new one and
        // grow it.
        const xls::IXLSWorksheet fresh = book->Worksheets()->Add();
        fresh->Range("A1", "B2").Merge(c.across);
        EXPECT_EQ(fresh->MergedAreas().size(), c.areas);
    }
}

TEST_F(Merge, GrowsOverCrossingAreas) {
    sheet->Range("B2", "D4").Merge();
    sheet->Range("A3", "C3").Merge();
    // The new area covers the old one: A2:D4, anchored at A2.
    EXPECT_EQ(sheet->MergedAreas(), (std::vector<TXLSCellArea>{{1, 0, 3, 3}}));
    EXPECT_EQ(Link(1, 1).anchor_column, 0);  // B2 is no anchor any more
    // A cell that is not an anchor has a rows count of 0.
    EXPECT_EQ(Link(1, 1).rows, 0);

    // A chain: the growth takes in an area met only after growing once.
    sheet->Range("F1", "G2").Merge();
    // F1:G2 is rows 0–1 and columns 5–6, and G2:H3 crosses it, so the two become F1:H3, which is
    // {0, 5, 2, 7}.
    sheet->Range("G2", "H3").Merge();  // G2 belongs to F1:G2
    sheet->Range("J5", "K6").Merge();
    sheet->Range("K7", "L8").Merge();
    // I6:K7 crosses J5:K6, which widens it to I5:K7. That in turn crosses K7:L8, giving I5:L8,
    // which is {4, 8, 7, 11}.
    sheet->Range("I6", "K7").Merge();  // crosses both: grows to I5:L8
    // In row order of the anchors.
    EXPECT_EQ(sheet->MergedAreas(), (std::vector<TXLSCellArea>{{0, 5, 2, 7}, {1, 0, 3, 3}, {4, 8, 7, 11}}));
}

TEST_F(Merge, AreasInsideAreRelinked) {
    sheet->Range("C3", "D4").Merge();
    sheet->Range("B2", "E5").Merge();
    // C3:D4 lies wholly inside B2:E5, so it disappears as an area of its own, and its cells point
    // to B2.
    EXPECT_EQ(sheet->MergedAreas(), (std::vector<TXLSCellArea>{{1, 1, 4, 4}}));
    EXPECT_EQ(Link(2, 2).anchor_row, 1);
    EXPECT_EQ(Link(3, 3).anchor_column, 1);
}

TEST_F(Merge, SingleCellIsItsOwnArea) {
    sheet->Range("C3").Merge();
    // One cell still counts as an area whose first and last positions are the same.
    EXPECT_EQ(sheet->MergedAreas(), (std::vector<TXLSCellArea>{{2, 2, 2, 2}}));
}

}  // namespace
