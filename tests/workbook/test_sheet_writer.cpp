/*
 * Exercises the worksheet writer end to end. A fixture holds one sheet's cell store, row and
 * column lists and the workbook tables they draw on. Build prepares the format and string tables,
 * runs TXLSSheetWriter over them into a fresh TXLSSheetLists, and streams those lists after
 * optional filler bytes. The tests parse the bytes back into records with the biff_test helpers
 * and check record order and bodies, the DBCELL/INDEX offsets, how cells fold into RK, MULRK,
 * BLANK and MULBLANK runs, merged areas, clipping at the file limits, column and row info, date
 * shifting and view settings. The last two tests call AddSheetRecord and WriteSheet directly on
 * hand-made lists.
 */
#include "workbook/sheet_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "support/biff_records.h"
#include "workbook/cell_heap.h"
#include "workbook/color_manager.h"
#include "workbook/column_info.h"
#include "workbook/format_records.h"
#include "workbook/memory_stream.h"
#include "workbook/regional_formats.h"
#include "workbook/row_info.h"
#include "workbook/string_table.h"
#include "workbook/style_xf.h"
#include "workbook/system_colors.h"

namespace {

using biff_test::Bytes;
using biff_test::Record;
using biff_test::U16;
using biff_test::U32;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// BIFF record type numbers the assertions look for; types checked in only one test appear as
// literals there.
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kDBCell = 0x00D7;
constexpr std::uint16_t kIndex = 0x020B;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRK = 0x027E;
constexpr std::uint16_t kMulRK = 0x00BD;
constexpr std::uint16_t kLabelSST = 0x00FD;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kMergedCells = 0x00E5;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kGuts = 0x0080;
constexpr std::uint16_t kWsBool = 0x0081;
constexpr std::uint16_t kWindow2 = 0x023E;

// One worksheet's storage with the workbook tables it needs, built into
// records the way a save does.
class SheetWriterTest : public ::testing::Test {
protected:
    // The style table takes the colors and a regional format set, and the row, column, cell and
    // format lists all refer back to it.
    SheetWriterTest()
        : colors(std::make_shared<xls::FixedSystemColors>()),
          xfs(colors, std::make_shared<xls::FixedRegionalFormats>()),
          rows(xfs),
          columns(xfs),
          cells(rows, columns, strings, xfs),
          formats(xfs) {}

    void Number(std::int32_t row, std::int32_t column, double value) {
        cells.GetOrCreateCell(row, column)->SetNumber(value);
    }
    // Texts are set through the heap, which was given the string table, rather than on the cell
    // itself.
    void Text(std::int32_t row, std::int32_t column, std::u16string_view text) {
        cells.SetText(cells.GetOrCreateCell(row, column), text);
    }

    // Builds the sheet as if its BOF lay at `bof_offset`; returns the
    // substream bytes preceded by `bof_offset` filler bytes, so that stream
    // offsets index the result directly.
    Bytes Build(std::uint32_t bof_offset = 0) {
        // Both tables are prepared before the writer runs; label cells carry SST positions, which
        // the string table only assigns in PrepareForSave (see the string table tests).
        formats.PrepareForSave();
        strings.PrepareForSave();
        // The source reads the fixture's current fields, so a test may change settings or
        // summary_rows_below between builds.
        xls::TXLSSheetSource source{cells, rows, columns, settings, summary_rows_below, true};
        const xls::TXLSSheetContext context{formats, strings, xfs, date_1904};
        xls::TXLSSheetWriter writer(source, context);
        // A new list set is made on each build, so one fixture can be built several times, and
        // CellBlockRecords always reads the latest build.
        lists = std::make_unique<xls::TXLSSheetLists>();
        writer.BuildSheet(bof_offset, *lists);
        written = writer.WrittenCells();
        xls::MemoryOutputStream stream;
        // Filler of 0xEE stands before the substream so that the absolute stream offsets the
        // writer stores (INDEX pointing at DBCELLs) index the returned bytes directly.
        const Bytes filler(bof_offset, 0xEE);
        stream.Write(filler.data(), filler.size());
        EXPECT_TRUE(xls::WriteSheet(*lists, stream));
        // The stream must hold the filler plus exactly the size the lists report.
        EXPECT_EQ(stream.Bytes().size(), bof_offset + lists->TotalSize());
        return stream.Bytes();
    }

    std::vector<Record> BuildRecords(std::uint32_t bof_offset = 0) {
        const Bytes bytes = Build(bof_offset);
        // Parsing starts at bof_offset, past the filler.
        return biff_test::Parse(bytes, bof_offset);
    }

    // Parses only the cell-table list of the last build: ROW, cell and DBCELL records, and, as the
    // merge tests show, MERGEDCELLS.
    std::vector<Record> CellBlockRecords() { return biff_test::Parse(biff_test::Flatten(lists->cells)); }

    // Members are initialized in this declaration order, not the constructor list's order; each
    // member passed on in the constructor (colors, xfs, strings, rows, columns) is declared before
    // the member that receives it, which moving a declaration would break.
    xls::TXLSColorManager colors;
    xls::TXLSStyleXFs xfs;
    xls::TXLSStringTable strings;
    xls::TXLSRowInfoList rows;
    xls::TXLSColumnInfoList columns;
    xls::TXLSCellHeap cells;
    xls::TXLSSheetSettings settings;
    xls::TXLSFormatRecords formats;
    bool summary_rows_below = true;
    bool date_1904 = false;
    std::unique_ptr<xls::TXLSSheetLists> lists;
    // Extent of the cells the last build wrote; tests read `any` and `last_column`.
    xls::TXLSWrittenCells written;
};

// A sheet with no cells and no rows still gets the full run of settings and view records, with no
// INDEX.
TEST_F(SheetWriterTest, EmptySheet) {
    settings.view.selected = true;
    const std::vector<Record> records = BuildRecords();
    EXPECT_THAT(biff_test::Types(records),
                ElementsAre(0x0809,                                          // BOF
                            0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F,  // calculation
                            0x0055, 0x0225, 0x002A, 0x002B, 0x0082, kGuts, kWsBool, 0x00A1, kDimensions,
                            kDBCell,  // the one cell block
                            0x0029, 0x0028, 0x0027, 0x0026, 0x0084, 0x0083, 0x0015, 0x0014, kWindow2, 0x001D,
                            0x000A));
    EXPECT_THAT(records[0].body, ElementsAre(0x00, 0x06, 0x10, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0x00,
                                             0x00, 0x06, 0x01, 0x00, 0x00));
    EXPECT_THAT(biff_test::OfType(records, kDimensions)[0].body,
                ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0));
    // The lone DBCELL holds only its four-byte distance field, zero, since no ROW records lie
    // before it.
    EXPECT_THAT(biff_test::OfType(records, kDBCell)[0].body, ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(biff_test::OfType(records, kGuts)[0].body, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(biff_test::OfType(records, kWsBool)[0].body, ElementsAre(0xC1, 0x04));
    EXPECT_THAT(biff_test::OfType(records, 0x0225)[0].body, ElementsAre(0, 0, 0xFF, 0));
    EXPECT_THAT(biff_test::OfType(records, 0x0010)[0].body,  // DELTA 0.001
                ElementsAre(0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F));
    EXPECT_THAT(biff_test::OfType(records, 0x00A1)[0].body,
                ElementsAre(0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0x58, 0x02, 0x58, 0x02,  //
                            0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 1, 0));
    EXPECT_THAT(biff_test::OfType(records, 0x0015)[0].body, ElementsAre(0, 0, 1));
    EXPECT_THAT(biff_test::OfType(records, kWindow2)[0].body,
                ElementsAre(0xB6, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(biff_test::OfType(records, 0x001D)[0].body,
                ElementsAre(3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
    // No cell was written, so the written extent stays unset.
    EXPECT_FALSE(written.any);
}

TEST_F(SheetWriterTest, DBCellsAndIndexPointAtEachOther) {
    // 41 rows of a number and a text span two 32-row blocks: rows 0-31 and rows 32-40.
    for (std::int32_t r = 0; r <= 40; ++r) {
        Number(r, 0, r);
        Text(r, 1, u"row");
    }
    // A nonzero BOF offset shows that INDEX holds stream offsets, not offsets within the
    // substream.
    const std::uint32_t bof = 1234;
    const Bytes bytes = Build(bof);
    const std::vector<Record> records = biff_test::Parse(bytes, bof);
    // INDEX comes right after BOF when the sheet has rows.
    ASSERT_EQ(records[1].type, kIndex);
    const Bytes& index = records[1].body;
    // A 16-byte head, then one DBCELL offset per block; the field at 8 is 41, one past the last
    // row 40.
    ASSERT_EQ(index.size(), 16U + 4 * 2);
    EXPECT_EQ(U32(index, 0), 0U);
    EXPECT_EQ(U32(index, 4), 0U);
    EXPECT_EQ(U32(index, 8), 41U);
    EXPECT_EQ(U32(index, 12), 0U);

    const std::int32_t first_rows[] = {0, 32};
    const std::size_t rows_in_block[] = {32, 9};
    for (std::size_t block = 0; block < 2; ++block) {
        const std::uint32_t dbcell = U32(index, 16 + 4 * block);
        ASSERT_LT(dbcell + 4U, bytes.size());
        ASSERT_EQ(U16(bytes, dbcell), kDBCell) << "block " << block;
        const std::vector<Record> db = biff_test::Parse(bytes, dbcell, dbcell + 4 + U16(bytes, dbcell + 2));
        const Bytes& body = db.at(0).body;
        ASSERT_EQ(body.size(), 4 + 2 * rows_in_block[block]);
        // The first ROW record of the block lies the given distance back.
        const std::size_t first_row_record = dbcell - U32(body, 0);
        ASSERT_EQ(U16(bytes, first_row_record), kRow);
        EXPECT_EQ(U16(bytes, first_row_record + 4), first_rows[block]);
        // Each offset leads to the first cell record of the next row.
        std::size_t cell = first_row_record + 20;
        for (std::size_t i = 0; i < rows_in_block[block]; ++i) {
            // Each row's first cell is the column-0 number, an integer and so an RK record; the
            // column-1 text follows as LABELSST.
            cell += U16(body, 4 + 2 * i);
            EXPECT_EQ(U16(bytes, cell), kRK) << "block " << block << " row " << i;
            EXPECT_EQ(U16(bytes, cell + 4), first_rows[block] + static_cast<std::int32_t>(i));
        }
    }
    EXPECT_THAT(biff_test::OfType(records, kDimensions)[0].body,
                ElementsAre(0, 0, 0, 0, 41, 0, 0, 0, 0, 0, 2, 0, 0, 0));
}

TEST_F(SheetWriterTest, NumbersAndBlanksFoldIntoRuns) {
    Number(0, 0, 10);
    Number(0, 1, 20);
    cells.GetOrCreateCell(0, 2);  // blank in the column's format (15)
    Number(0, 3, 30);
    Number(0, 4, 40);
    // Row 1: a single number between two blanks, then blanks of format 0.
    cells.GetOrCreateCell(1, 0);
    Number(1, 1, 7);
    cells.GetOrCreateCell(1, 2);
    cells.GetOrCreateCell(1, 5)->SetFormatIndex(0);
    // Row 2: five adjacent integers.
    for (std::int32_t c = 0; c < 5; ++c) Number(2, c, c + 1);
    Build();
    std::vector<Record> records;
    // Only cell records are kept, in file order.
    for (const Record& r : CellBlockRecords()) {
        if (r.type != kRow && r.type != kDBCell) records.push_back(r);
    }
    // Row 0: 10 and 20 form a MULRK over columns 0-1, the blank at 2 stands alone as BLANK, 30 and
    // 40 form a second MULRK; row 1: BLANK, a lone RK for 7, BLANK; row 2: one MULRK of five.
    ASSERT_THAT(biff_test::Types(records), ElementsAre(kMulRK, kBlank, kMulRK, kBlank, kRK, kBlank, kMulRK));
    // Integer RKs are value << 2 | 2: 10 gives 0x2A and 20 gives 0x52, each after its format 15;
    // the closing two bytes are the last column, 1.
    EXPECT_THAT(records[0].body, ElementsAre(0, 0, 0, 0, 15, 0, 0x2A, 0, 0, 0, 15, 0, 0x52, 0, 0, 0, 1, 0));
    EXPECT_THAT(records[1].body, ElementsAre(0, 0, 2, 0, 15, 0));
    EXPECT_THAT(records[2].body, ElementsAre(0, 0, 3, 0, 15, 0, 0x7A, 0, 0, 0, 15, 0, 0xA2, 0, 0, 0, 4, 0));
    EXPECT_THAT(records[3].body, ElementsAre(1, 0, 0, 0, 15, 0));
    // 7 gives 0x1E; a single number is an RK record, never a one-cell MULRK.
    EXPECT_THAT(records[4].body, ElementsAre(1, 0, 1, 0, 15, 0, 0x1E, 0, 0, 0));
    EXPECT_THAT(records[5].body, ElementsAre(1, 0, 2, 0, 15, 0));
    // Row and first column (4 bytes), five cells of format plus RK (6 bytes each), then the last
    // column at offset 34.
    ASSERT_EQ(records[6].body.size(), 6U + 6 * 5);
    EXPECT_EQ(U16(records[6].body, 2), 0);
    EXPECT_EQ(U16(records[6].body, 34), 4);
    // The blank of format 0 wrote nothing and does not widen the rectangle.
    EXPECT_EQ(written.last_column, 4);
}

// A number of the rarer RK form (the top bits of the double) joins a run of
// integers; a value without an RK form ends it.
TEST_F(SheetWriterTest, RareRKFormJoinsTheRun) {
    const double values[] = {1, 0x1p-10, 3};
    // 1 and 3 as integers (value << 2 | 2); 2^-10 as the top 30 bits of its double.
    const std::uint32_t rks[] = {0x6, 0x3F500000, 0xE};
    for (std::int32_t c = 0; c < 3; ++c) Number(0, c, values[c]);
    // NaN has no RK form; it ends the run and goes out as BOOLERR.
    Number(0, 3, std::numeric_limits<double>::quiet_NaN());
    Build();
    std::vector<Record> records;
    for (const Record& r : CellBlockRecords()) {
        if (r.type != kRow && r.type != kDBCell) records.push_back(r);
    }
    ASSERT_THAT(biff_test::Types(records), ElementsAre(kMulRK, kBoolErr));
    // Row and first and last column take 6 bytes and each cell 6 more; a cell's RK follows its
    // 2-byte format, at 6 + 6i.
    ASSERT_EQ(records[0].body.size(), 6U + 6 * 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(U32(records[0].body, 6 + 6 * i), rks[i]) << i;
    }
}

TEST_F(SheetWriterTest, BlankRunsBecomeMulBlank) {
    // Four stored blanks in columns 3-6, all taking the column format 15.
    for (std::int32_t c = 3; c <= 6; ++c) cells.GetOrCreateCell(0, c);
    Build();
    const std::vector<Record> records = biff_test::OfType(CellBlockRecords(), kMulBlank);
    ASSERT_EQ(records.size(), 1U);
    // One format per cell sits between the first column 3 and the last column 6.
    EXPECT_THAT(records[0].body, ElementsAre(0, 0, 3, 0, 15, 0, 15, 0, 15, 0, 15, 0, 6, 0));
}

// The store keeps a block's cells in quarters of 16 columns; runs and single
// cells come out the same wherever those boundaries fall.
TEST_F(SheetWriterTest, RunsReachAcrossQuarterAndBlockBoundaries) {
    for (std::int32_t c = 14; c <= 17; ++c) Number(0, c, c);              // quarters 0 and 1
    for (std::int32_t c = 30; c <= 33; ++c) cells.GetOrCreateCell(0, c);  // quarters 1 and 2
    Text(0, 47, u"x");                                                    // last slot of quarter 2
    for (std::int32_t c = 63; c <= 65; ++c) Number(0, c, c);              // blocks 0 and 1
    for (std::int32_t c = 60; c <= 63; ++c) Number(1, c, c);              // a row in one last quarter
    Number(1, 191, 1);                                                    // and the last of block 2
    Build();
    using Written = std::array<std::uint16_t, 4>;  // type, row, first and last column
    std::vector<Written> got;
    for (const Record& r : CellBlockRecords()) {
        if (r.type == kRow || r.type == kDBCell) continue;
        const bool multiple = r.type == kMulRK || r.type == kMulBlank;
        // For a run the last column is the record's closing two bytes; for a single cell it equals
        // the first.
        got.push_back({r.type, U16(r.body, 0), U16(r.body, 2),
                       multiple ? U16(r.body, r.body.size() - 2) : U16(r.body, 2)});
    }
    // Each run comes out as one record although its cells lie in different quarters, or in
    // different 64-column blocks for columns 63-65.
    EXPECT_EQ(got, (std::vector<Written>{{kMulRK, 0, 14, 17},
                                         {kMulBlank, 0, 30, 33},
                                         {kLabelSST, 0, 47, 47},
                                         {kMulRK, 0, 63, 65},
                                         {kMulRK, 1, 60, 63},
                                         {kRK, 1, 191, 191}}));
}

TEST_F(SheetWriterTest, ValuesThatAreNotRKGoOutAsNumber) {
    // 0.001 and 3.3e12 have no RK form and go out as NUMBER, with the double at body offset 6.
    Number(0, 0, 0.001);
    // A date cell is NUMBER whatever its value: 42736 is an integer yet gets no RK.
    cells.GetOrCreateCell(0, 1)->SetDate(42736);
    cells.GetOrCreateCell(0, 2)->SetBoolean(true);
    Number(0, 3, 3.3e12);
    Text(0, 4, u"x");
    Build();
    std::vector<Record> records;
    for (const Record& r : CellBlockRecords()) {
        if (r.type != kRow && r.type != kDBCell) records.push_back(r);
    }
    ASSERT_THAT(biff_test::Types(records), ElementsAre(kNumber, kNumber, kBoolErr, kNumber, kLabelSST));
    EXPECT_EQ(biff_test::F64(records[0].body, 6), 0.001);
    EXPECT_EQ(biff_test::F64(records[1].body, 6), 42736.0);
    // Row 0, column 2, format 15, then two value bytes.
    EXPECT_THAT(records[2].body, ElementsAre(0, 0, 2, 0, 15, 0, 1, 0));
    // LABELSST carries the text's SST position, 0, since "x" is the table's only text.
    EXPECT_THAT(records[4].body, ElementsAre(0, 0, 4, 0, 15, 0, 0, 0, 0, 0));
}

TEST_F(SheetWriterTest, MergedTextAcrossAnchorRow) {
    // B1:J1 merged, holding a text; the other cells are stored blanks.
    const xls::TXLSCellRef anchor = cells.GetOrCreateCell(0, 1);
    cells.SetText(anchor, u"MASTER PRODUK");
    // Every cell of the area, anchor included, is marked merged; SetMergeArea then gives the
    // anchor the area's size, 1 row by 9 columns.
    for (std::int32_t c = 1; c <= 9; ++c) cells.SetMerged(cells.GetOrCreateCell(0, c), 0, 1);
    cells.SetMergeArea(cells.GetCell(0, 1), 1, 9);
    Build();
    std::vector<Record> records;
    for (const Record& r : CellBlockRecords()) {
        if (r.type != kRow && r.type != kDBCell) records.push_back(r);
    }
    // The anchor's LABELSST, the eight covered cells each as its own BLANK although they are
    // adjacent and share a format, then MERGEDCELLS within the cell-table list.
    ASSERT_EQ(records.size(), 1U + 8 + 1);
    EXPECT_THAT(records[0].body, ElementsAre(0, 0, 1, 0, 15, 0, 0, 0, 0, 0));
    for (std::int32_t c = 2; c <= 9; ++c) {
        EXPECT_EQ(records[static_cast<std::size_t>(c - 1)].type, kBlank);
        EXPECT_THAT(records[static_cast<std::size_t>(c - 1)].body,
                    ElementsAre(0, 0, static_cast<std::uint8_t>(c), 0, 15, 0));
    }
    EXPECT_EQ(records[9].type, kMergedCells);
    // A count of 1, then the range B1:J1 as first and last row and first and last column.
    EXPECT_THAT(records[9].body, ElementsAre(1, 0, 0, 0, 0, 0, 1, 0, 9, 0));
}

TEST_F(SheetWriterTest, MergedAreaOverRowsWritesItsBlanksInTheAnchorBlock) {
    // A2:B33 with a number anchor: the blanks of rows 2-32 go with row 1's block.
    const xls::TXLSCellRef anchor = cells.GetOrCreateCell(1, 0);
    anchor->SetNumber(5);
    // 32 rows by 2 columns from A2, covering rows 1-32 and columns 0-1; only the anchor exists in
    // the store.
    cells.SetMergeArea(anchor, 32, 2);
    // Row 40 opens a second block (rows 32-63), which also spans row 32 of the area; the count
    // below shows the area's blanks still land before the first DBCELL.
    Number(40, 0, 1);
    Build();
    const std::vector<Record> records = CellBlockRecords();
    std::size_t first_dbcell = 0;
    while (records[first_dbcell].type != kDBCell) ++first_dbcell;
    std::size_t blanks = 0;
    for (std::size_t i = 0; i < first_dbcell; ++i) blanks += records[i].type == kBlank ? 1 : 0;
    // 64 area cells less the anchor; none is stored, so the writer makes these blanks itself.
    EXPECT_EQ(blanks, 32U * 2 - 1);
    EXPECT_EQ(biff_test::OfType(records, kNumber).size(), 1U);  // the anchor: never RK
    const std::vector<Record> merged = biff_test::OfType(records, kMergedCells);
    ASSERT_EQ(merged.size(), 1U);
    EXPECT_THAT(merged[0].body, ElementsAre(1, 0, 1, 0, 32, 0, 0, 0, 1, 0));
}

TEST_F(SheetWriterTest, CellsBeyondTheFileLimitsAreLeftOut) {
    Number(0, 0, 1);
    // Column 256 and row 65536 lie past the file's last column and row; both cells are dropped and
    // the dimensions cover only A1.
    Number(0, 256, 2);
    Number(65536, 0, 3);
    const std::vector<Record> records = BuildRecords();
    EXPECT_THAT(biff_test::OfType(records, kDimensions)[0].body,
                ElementsAre(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(biff_test::OfType(records, kRK).size(), 1U);
}

// Unlike a sheet without rows (one lone DBCELL), rows that all lie past the
// file's last row leave the cell table without any block, and so without INDEX.
TEST_F(SheetWriterTest, RowsAllBeyondTheFileGiveNoCellBlockAndNoIndex) {
    Number(65536, 0, 1);
    // A height alone on row 70000 is dropped as well.
    rows.SetHeight(70000, 20);
    const std::vector<Record> records = BuildRecords();
    EXPECT_TRUE(biff_test::OfType(records, kDBCell).empty());
    EXPECT_TRUE(biff_test::OfType(records, kIndex).empty());
    EXPECT_TRUE(biff_test::OfType(records, kRow).empty());
    EXPECT_FALSE(written.any);
}

TEST_F(SheetWriterTest, EqualColumnSettingsGiveOneColInfo) {
    // Columns past 255 carry the same width, and one COLINFO record is all that comes out.
    for (std::int32_t c = 0; c <= 300; ++c) columns.SetWidth(c, 10);
    const std::vector<Record> records = BuildRecords();
    const std::vector<Record> infos = biff_test::OfType(records, kColInfo);
    ASSERT_EQ(infos.size(), 1U);
    EXPECT_THAT(infos[0].body, ElementsAre(0, 0, 0, 1, 0xB6, 0x0A, 15, 0, 2, 0, 2, 0));
}

TEST_F(SheetWriterTest, ColumnRunsSplitOnDifferentSettings) {
    columns.SetWidth(1, 12);
    columns.SetWidth(2, 12);
    columns.SetWidth(3, 10);
    // Column 4 keeps the default and gets no record, so runs can leave gaps; the two widths of 12
    // merge, 10 starts a new run, and the hidden and outline settings each give a run of their
    // own.
    columns.SetHidden(5, true);
    columns.SetOutlineLevel(6, 3);
    const std::vector<Record> records = BuildRecords();
    const std::vector<Record> infos = biff_test::OfType(records, kColInfo);
    ASSERT_EQ(infos.size(), 4U);
    EXPECT_THAT(infos[0].body, ElementsAre(1, 0, 2, 0, 0xB6, 0x0C, 15, 0, 2, 0, 2, 0));
    EXPECT_THAT(infos[1].body, ElementsAre(3, 0, 3, 0, 0xB6, 0x0A, 15, 0, 2, 0, 2, 0));
    EXPECT_THAT(infos[2].body, ElementsAre(5, 0, 5, 0, 0x24, 0x09, 15, 0, 3, 0, 2, 0));
    EXPECT_THAT(infos[3].body, ElementsAre(6, 0, 6, 0, 0x24, 0x09, 15, 0, 2, 2, 2, 0));
    // An outline level on a column changes GUTS from the empty sheet's all-zero body.
    EXPECT_THAT(biff_test::OfType(records, kGuts)[0].body, ElementsAre(0, 0, 58, 0, 0, 0, 3, 0));
}

// Row 1 is a detail (level 2) between rows 0 and 2; the collapsed flag
// (0x10 of the flags' low byte) goes only on the summary row of a hidden
// detail: below it, or above it when summaries sit above.
TEST_F(SheetWriterTest, RowCollapsedFlagOnlyOnTheSummaryOfHiddenDetails) {
    struct Case {
        const char* name;
        bool hidden;
        bool summary_below;
        std::uint8_t flags[3];  // low byte of each row's flags
    };
    const Case cases[] = {
        {"expanded", false, true, {0x00, 0x01, 0x00}},
        {"collapsed, summary below", true, true, {0x00, 0x21, 0x10}},
        {"collapsed, summary above", true, false, {0x10, 0x21, 0x00}},
    };
    Number(0, 0, 1);
    Number(1, 0, 2);
    Number(2, 0, 3);
    rows.SetOutlineLevel(1, 2);
    // The same three cells are rebuilt for each case; only the hidden flag and the summary
    // position change between builds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.SetHidden(1, c.hidden);
        summary_rows_below = c.summary_below;
        const std::vector<Record> records = BuildRecords();
        const std::vector<Record> row_records = biff_test::OfType(records, kRow);
        ASSERT_EQ(row_records.size(), 3U);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(row_records[r].body[12], c.flags[r]) << "row " << r;
            EXPECT_EQ(row_records[r].body[13], 0x01) << "row " << r;
        }
        // GUTS comes out the same whether the detail is hidden and wherever summaries sit.
        EXPECT_THAT(biff_test::OfType(records, kGuts)[0].body, ElementsAre(29, 0, 0, 0, 2, 0, 0, 0));
    }
}

TEST_F(SheetWriterTest, RowHeightsAndFormats) {
    rows.SetHeight(0, 56.25);
    // The returned style index becomes the row's format.
    const std::int32_t bold = xfs.SetFontBold(0, false, true);
    rows.SetFormat(1, bold);
    rows.SetHidden(2, true);
    // A height, a format or the hidden flag each gives a row its ROW record although the row has
    // no cells.
    const std::vector<Record> row_records = biff_test::OfType(BuildRecords(), kRow);
    ASSERT_EQ(row_records.size(), 3U);
    EXPECT_THAT(row_records[0].body,
                ElementsAre(0, 0, 0, 0, 0, 0, 0x65, 0x04, 0, 0, 0, 0, 0x40, 0x01, 15, 0));
    EXPECT_THAT(row_records[1].body, ElementsAre(1, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x80, 0x01, 21, 0));
    EXPECT_THAT(row_records[2].body, ElementsAre(2, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x20, 0x01, 15, 0));
}

TEST_F(SheetWriterTest, RowsWithoutCellsStillGetRowsAndDBCell) {
    for (std::int32_t r = 0; r < 32; ++r) rows.SetHeight(r, 15);
    const std::vector<Record> records = BuildRecords();
    EXPECT_EQ(biff_test::OfType(records, kRow).size(), 32U);
    const std::vector<Record> dbcells = biff_test::OfType(records, kDBCell);
    ASSERT_EQ(dbcells.size(), 1U);
    ASSERT_EQ(dbcells[0].body.size(), 4U + 64);
    // The first field reaches back over all 32 ROW records of 20 bytes each.
    EXPECT_EQ(U32(dbcells[0].body, 0), 32U * 20);
    EXPECT_EQ(U16(dbcells[0].body, 4), 32U * 20 - 20);  // from the second ROW record to the end of the ROWs
    // No cells follow, so every later row offset is zero.
    EXPECT_EQ(U16(dbcells[0].body, 6), 0U);
    // Unlike the empty sheet, rows alone bring an INDEX.
    EXPECT_EQ(biff_test::OfType(records, kIndex).size(), 1U);
}

TEST_F(SheetWriterTest, Dates1904AreShifted) {
    date_1904 = true;
    // With the 1904 base, 1000 would fall before day 0 and comes out as 0; 40000 comes out as
    // 38538, 1462 days less.
    cells.GetOrCreateCell(0, 0)->SetDate(1000);
    cells.GetOrCreateCell(0, 1)->SetDate(40000);
    const std::int32_t date_format = xfs.SetNumFormat(0, false, u"dd/mm/yyyy");
    const xls::TXLSCellRef number = cells.GetOrCreateCell(0, 2);
    number->SetNumber(40000.5);
    // The cell's old format index is released before the date format takes its place.
    xfs.Release(number->FormatIndex());
    number->SetFormatIndex(date_format);
    Number(0, 4, 40000);  // a plain number stays
    Build();
    const std::vector<Record> numbers = biff_test::OfType(CellBlockRecords(), kNumber);
    ASSERT_EQ(numbers.size(), 2U);  // date cells: never RK
    EXPECT_EQ(biff_test::F64(numbers[0].body, 6), 0.0);
    EXPECT_EQ(biff_test::F64(numbers[1].body, 6), 38538.0);
    const std::vector<Record> rk = biff_test::OfType(CellBlockRecords(), kRK);
    ASSERT_EQ(rk.size(), 2U);
    // A number under a date format is shifted as well, to 38538.5, yet it is still written as RK
    // because the cell holds a number, not a date.
    EXPECT_EQ(U32(rk[0].body, 6), (3853850U << 2) | 3U);  // 38538.5 in hundredths
    // The plain number keeps 40000 unshifted.
    EXPECT_EQ(U32(rk[1].body, 6), (40000U << 2) | 2U);
}

TEST_F(SheetWriterTest, DatasetSheetSettingsAndView) {
    summary_rows_below = false;
    settings.view.zoom = 85;
    settings.view.selected = false;
    settings.page.header.center = u"Title";
    columns.SetDefaultWidth(10);
    const std::vector<Record> records = BuildRecords();
    // Summaries above change WSBOOL from the empty sheet's 0xC1 0x04, and an unselected sheet
    // changes WINDOW2's first field from 0x06B6.
    EXPECT_THAT(biff_test::OfType(records, kWsBool)[0].body, ElementsAre(0x81, 0x04));
    EXPECT_EQ(U16(biff_test::OfType(records, kWindow2)[0].body, 0), 0x04B6);
    // A zoom other than 100 brings a record of type 0x00A0 with the zoom and 100, absent from the
    // empty sheet.
    EXPECT_THAT(biff_test::OfType(records, 0x00A0)[0].body, ElementsAre(85, 0, 100, 0));
    EXPECT_THAT(biff_test::OfType(records, 0x0014)[0].body,
                ElementsAre(7, 0, 1, '&', 0, 'C', 0, 'T', 0, 'i', 0, 't', 0, 'l', 0, 'e', 0));
    // A default column width brings a record of type 0x0099, which is also absent from the empty
    // sheet.
    EXPECT_THAT(biff_test::OfType(records, 0x0099)[0].body, ElementsAre(0xB6, 0x0A));
}

TEST(SheetRecords, OversizedRecordIsSplitWhenAdded) {
    xls::TXLSBlobList list;
    // 8225 body bytes, one more than the 8224 a record may hold; AddSheetRecord moves the overflow
    // into a CONTINUE (0x003C).
    xls::TXLSBlob record = xls::TXLSBlob::Record(0x00FC, 8225);
    record.Fill(4, 8225, 0xAB);
    xls::AddSheetRecord(list, std::move(record));
    const std::vector<Record> records = biff_test::Parse(biff_test::Flatten(list));
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].body.size(), 8224U);
    EXPECT_EQ(records[1].type, 0x003C);
    EXPECT_EQ(records[1].body.size(), 1U);
}

TEST(SheetRecords, WriteStopsAtTheFirstShortWrite) {
    xls::TXLSSheetLists lists;
    const Bytes chunk(100, 1);
    lists.head.AppendBytes(chunk.data(), chunk.size());
    lists.settings.AppendBytes(chunk.data(), chunk.size());
    lists.view.AppendBytes(chunk.data(), chunk.size());
    // The stream accepts only 150 bytes: the first 100-byte chunk fits, the second comes up short,
    // and WriteSheet returns false without trying the third.
    xls::MemoryOutputStream stream(150);
    EXPECT_FALSE(xls::WriteSheet(lists, stream));
    EXPECT_EQ(stream.WriteCount(), 2U);
}

}  // namespace
