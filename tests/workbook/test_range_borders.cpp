/*
 * These tests check how a range's border settings reach each cell's own format and how edges
 * shared with neighbours are kept. They set line styles through Borders() or
 * Borders().Item(index), then read each cell's format back through Edges and the workbook's XF
 * table. They cover edges cleared on neighbours, the sheet boundary, single edges, outlines and
 * inside edges. They also cover diagonals, weight and colour, and reading an edge that a neighbour
 * holds. Several tests finish by checking that format reference counts match the cells that use
 * each format.
 */
#include "workbook/range.h"

#include <gtest/gtest.h>

#include <string>

#include "test_range_support.h"

namespace {

using xls::kEdgeBottom;
using xls::kEdgeLeft;
using xls::kEdgeRight;
using xls::kEdgeTop;
using xls::kLineStyleContinuous;
using xls::kLineStyleNone;
using xls::test::ExpectExactFormatReferences;

class RangeBorders : public ::testing::Test {
protected:
    xls::IXLSWorkBook book = xls::test::NewWorkbook();
    xls::IXLSWorksheet sheet = book->Worksheets()->Add();

    // The edges of a cell drawn as a four-letter picture: L R T B, "-" for none.
    std::string Edges(const char* a1) {
        const xls::TXLSRange cell = sheet->Range(a1);
        const std::int32_t format = cell.TopLeftFormat();
        std::string out;
        const std::pair<std::uint32_t, char> edges[] = {
            {kEdgeLeft, 'L'}, {kEdgeRight, 'R'}, {kEdgeTop, 'T'}, {kEdgeBottom, 'B'}};
        for (const auto& [edge, letter] : edges) {
            out += book->XFs().LineStyle(format, edge) != kLineStyleNone ? letter : '-';
        }
        return out;
    }
    bool Exists(std::int32_t row, std::int32_t column) {
        // Positions are zero-based, so (1, 3) is D2. A missing cell means nothing was stored for
        // that position.
        return static_cast<bool>(sheet->CellHeap().GetCell(row, column));
    }
};

TEST_F(RangeBorders, AllEdgesOfEveryCell) {
    // Setting every edge on B2:C3 gives each cell all four edges, including the inner ones. D2
    // gets neither an edge nor a stored cell.
    sheet->Range("B2", "C3").Borders().SetLineStyle(kLineStyleContinuous);
    for (const char* cell : {"B2", "C2", "B3", "C3"}) EXPECT_EQ(Edges(cell), "LRTB") << cell;
    EXPECT_EQ(Edges("D2"), "----");
    EXPECT_FALSE(Exists(1, 3));
    ExpectExactFormatReferences(*book);
}

TEST_F(RangeBorders, AllEdgesClearTheFacingEdgesOfNeighbours) {
    // A ring of bordered cells around C3, and one without borders.
    for (const char* cell : {"C2", "C4", "B3", "D3"})
        sheet->Range(cell).Borders().SetLineStyle(kLineStyleContinuous);
    sheet->Range("B2").SetValue(1);
    const std::int32_t plain = xls::test::StoredFormat(*sheet, 1, 1);

    // Setting every edge of C3 clears the facing edge on each of its four neighbours, so each
    // shared edge is held once, by C3. B2 touches C3 only at a corner and keeps its format.
    sheet->Range("C3").Borders().SetWeight(xls::kWeightThick);
    EXPECT_EQ(Edges("C3"), "LRTB");
    EXPECT_EQ(Edges("C2"), "LRT-");  // bottom cleared
    EXPECT_EQ(Edges("C4"), "LR-B");  // top cleared
    EXPECT_EQ(Edges("B3"), "L-TB");  // right cleared
    EXPECT_EQ(Edges("D3"), "-RTB");  // left cleared
    EXPECT_EQ(xls::test::StoredFormat(*sheet, 1, 1), plain);
    EXPECT_EQ(book->XFs().Weight(sheet->Range("C3").TopLeftFormat(), kEdgeTop), xls::kWeightThick);
    ExpectExactFormatReferences(*book);
}

TEST_F(RangeBorders, AtTheSheetEdgeThereIsNoNeighbour) {
    sheet->Range("A1").Borders().SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(Edges("A1"), "LRTB");
    // Item(1048576, 16384) is the last cell of the sheet, counted from 1. With no row below it,
    // its bottom edge is kept on the cell itself.
    sheet->Cells().Item(1048576, 16384).Borders().Item(xls::kXlEdgeBottom).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(book->XFs().LineStyle(sheet->Cells().Item(1048576, 16384).TopLeftFormat(), kEdgeBottom),
              kLineStyleContinuous);
}

TEST_F(RangeBorders, BottomEdgeClearsTheTopEdgeBelow) {
    sheet->Range("B8", "C8").Borders().Item(xls::kXlEdgeTop).SetLineStyle(kLineStyleContinuous);
    sheet->Range("E8").Borders().Item(xls::kXlEdgeTop).SetLineStyle(kLineStyleContinuous);
    sheet->Range("D8").SetValue(u"no borders");
    const std::int32_t d8 = xls::test::StoredFormat(*sheet, 7, 3);

    // B7:D7 takes its bottom edges, and the top edges of the cells below in the same columns are
    // cleared. E8 lies outside those columns and keeps its top. D8 had no top edge, so its format
    // stays as it was.
    sheet->Range("B7", "D7").Borders().Item(xls::kXlEdgeBottom).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(Edges("B7"), "---B");
    EXPECT_EQ(Edges("D7"), "---B");
    EXPECT_EQ(Edges("B8"), "----");
    EXPECT_EQ(Edges("C8"), "----");
    EXPECT_EQ(Edges("E8"), "--T-");  // outside the columns
    EXPECT_EQ(xls::test::StoredFormat(*sheet, 7, 3), d8);
    // (7, 5) is F8, next to E8. The change creates no cell outside the columns it touches.
    EXPECT_FALSE(Exists(7, 5));
    ExpectExactFormatReferences(*book);
}

TEST_F(RangeBorders, OneEdgeAtATime) {
    struct Case {
        std::int32_t index;
        const char* b2;
        const char* c2;
        const char* b3;
        const char* c3;
    };
    // Outline sets only the block's outer edges. The inside indices set both cells of each inner
    // pair, for example the right edge of B2 and the left edge of C2. An index that is not a
    // border index changes nothing.
    const Case cases[] = {
        {xls::kXlEdgeLeft, "L---", "----", "L---", "----"},
        {xls::kXlEdgeTop, "--T-", "--T-", "----", "----"},
        {xls::kXlEdgeBottom, "----", "----", "---B", "---B"},
        {xls::kXlEdgeRight, "----", "-R--", "----", "-R--"},
        {xls::kXlInsideVertical, "-R--", "L---", "-R--", "L---"},
        {xls::kXlInsideHorizontal, "---B", "---B", "--T-", "--T-"},
        {xls::kXlOutline, "L-T-", "-RT-", "L--B", "-R-B"},
        {xls::kXlInside, "-R-B", "L--B", "-RT-", "L-T-"},
        {4, "----", "----", "----", "----"},  // not a border index
    };
    for (const Case& c : cases) {
        // A1:E5 is cleared before each case. It includes the cells around B2:C3, so edges left by
        // the previous case cannot show through.
        sheet->Range("A1", "E5").Borders().SetLineStyle(kLineStyleNone);
        sheet->Range("B2", "C3").Borders().Item(c.index).SetLineStyle(kLineStyleContinuous);
        EXPECT_EQ(Edges("B2"), c.b2) << c.index;
        EXPECT_EQ(Edges("C2"), c.c2) << c.index;
        EXPECT_EQ(Edges("B3"), c.b3) << c.index;
        EXPECT_EQ(Edges("C3"), c.c3) << c.index;
    }
    ExpectExactFormatReferences(*book);
}

TEST_F(RangeBorders, InsideEdgesNeedMoreThanOneRowOrColumn) {
    // A single column has no inside vertical edge and a single row has no inside horizontal one,
    // so these calls store no cell at all.
    sheet->Range("B2", "B4").Borders().Item(xls::kXlInsideVertical).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(sheet->CellHeap().CellCount(), 0);
    sheet->Range("B2", "D2").Borders().Item(xls::kXlInsideHorizontal).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(sheet->CellHeap().CellCount(), 0);
    sheet->Range("B2", "D2").Borders().Item(xls::kXlInsideVertical).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(Edges("B2"), "-R--");
    // C2 is the middle cell of B2:D2, so it gets both a left and a right edge.
    EXPECT_EQ(Edges("C2"), "LR--");
    EXPECT_EQ(Edges("D2"), "L---");
}

TEST_F(RangeBorders, DiagonalsWeightAndColour) {
    const xls::TXLSRange b2 = sheet->Range("B2");
    b2.Borders().Item(xls::kXlDiagonalDown).SetLineStyle(kLineStyleContinuous);
    const xls::TXLSStyleXFs& xfs = book->XFs();
    // Setting one diagonal leaves the other at none, and reading through Item returns the style
    // that was set.
    EXPECT_EQ(xfs.LineStyle(b2.TopLeftFormat(), xls::kEdgeDiagonalDown), kLineStyleContinuous);
    EXPECT_EQ(xfs.LineStyle(b2.TopLeftFormat(), xls::kEdgeDiagonalUp), kLineStyleNone);
    EXPECT_EQ(b2.Borders().Item(xls::kXlDiagonalDown).LineStyle(), kLineStyleContinuous);

    b2.Borders().Item(xls::kXlEdgeBottom).SetLineStyle(kLineStyleContinuous);
    b2.Borders().Item(xls::kXlEdgeBottom).SetWeight(xls::kWeightMedium);
    b2.Borders().Item(xls::kXlEdgeBottom).SetColor(0x000000FF);
    EXPECT_EQ(xfs.Weight(b2.TopLeftFormat(), kEdgeBottom), xls::kWeightMedium);
    EXPECT_EQ(xfs.BorderColorRGB(b2.TopLeftFormat(), kEdgeBottom), 0x000000FFu);
    // The stored border colour is an RGB value, so reading it gives the colour resolved from the
    // workbook's system colours, not the value passed.
    b2.Borders().SetColor(0x80000005);  // system colour, resolved now
    EXPECT_EQ(xfs.BorderColorRGB(b2.TopLeftFormat(), kEdgeLeft), 0x00ABCDEFu);
    ExpectExactFormatReferences(*book);
}

// A shared edge reads from the neighbour that holds it.
TEST_F(RangeBorders, ReadingSharedEdges) {
    sheet->Range("B7").Borders().Item(xls::kXlEdgeBottom).SetLineStyle(xls::kLineStyleDouble);
    // B8 has no top edge of its own. The read takes the edge from B7's bottom, which holds it
    // after the set.
    EXPECT_EQ(sheet->Range("B8").Borders().Item(xls::kXlEdgeTop).LineStyle(), xls::kLineStyleDouble);
    EXPECT_EQ(sheet->Range("B7").Borders().Item(xls::kXlEdgeBottom).LineStyle(), xls::kLineStyleDouble);
    EXPECT_EQ(sheet->Range("C8").Borders().Item(xls::kXlEdgeTop).LineStyle(), kLineStyleNone);

    sheet->Range("D4").Borders().Item(xls::kXlEdgeRight).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(sheet->Range("E4").Borders().Item(xls::kXlEdgeLeft).LineStyle(), kLineStyleContinuous);
    EXPECT_EQ(sheet->Range("D4").Borders().Item(xls::kXlEdgeRight).LineStyle(), kLineStyleContinuous);

    // Own edge read when the neighbour has none.
    sheet->Range("G4").Borders().Item(xls::kXlEdgeTop).SetLineStyle(kLineStyleContinuous);
    EXPECT_EQ(sheet->Range("G4").Borders().Item(xls::kXlEdgeTop).LineStyle(), kLineStyleContinuous);
    // Bottom: own edge, then the top edge of the cell below.
    sheet->Range("H5").Borders().Item(xls::kXlEdgeTop).SetLineStyle(kLineStyleContinuous);
    // H4 has no bottom edge of its own, so the read falls back to the top edge of H5.
    EXPECT_EQ(sheet->Range("H4").Borders().Item(xls::kXlEdgeBottom).LineStyle(), kLineStyleContinuous);
    // Outside the sheet reads as none.
    EXPECT_EQ(sheet->Range("A1").Borders().Item(xls::kXlEdgeTop).LineStyle(), kLineStyleNone);
    EXPECT_EQ(sheet->Range("A1").Borders().Item(xls::kXlEdgeLeft).LineStyle(), kLineStyleNone);
}

}  // namespace
