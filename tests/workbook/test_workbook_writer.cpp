/*
 * Tests the BIFF8 stream writer. A workbook built with fixed system colours and regional formats
 * is written to a MemoryOutputStream or a file, then split into records with the biff_test helpers
 * and checked record by record. TXLSWorkbookStreamWriter needs Build before Write; after Write,
 * StreamSize gives the unpadded length and SheetOffsets the start of each sheet's substream, while
 * the stream itself is padded to whole 512-byte blocks. Cell-count thresholds decide whether a
 * sheet's cell records are held whole or streamed, and whether row blocks are encoded on a second
 * thread; several tests check that every choice gives the same bytes. SaveBiff8 and SaveAs are
 * checked for their result codes on real files.
 */
#include "workbook/workbook_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <limits>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/biff_records.h"
#include "workbook/memory_stream.h"
#include "workbook/range.h"
#include "workbook/regional_formats.h"
#include "workbook/system_colors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"

namespace {

namespace fs = std::filesystem;
using biff_test::Bytes;
using biff_test::Record;
using biff_test::U16;
using biff_test::U32;
using ::testing::ElementsAre;

// Record types as they appear in each record's four-byte header; the tests find records by these
// numbers.
constexpr std::uint16_t kBOF = 0x0809;
constexpr std::uint16_t kEOF = 0x000A;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kXF = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSST = 0x00FC;
constexpr std::uint16_t kExtSST = 0x00FF;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kLabelSST = 0x00FD;

// Every test builds its workbook here, passing FixedSystemColors and FixedRegionalFormats instead
// of relying on CreateWorkbook's defaults.
xls::IXLSWorkBook NewWorkbook() {
    return xls::CreateWorkbook(std::make_shared<xls::FixedSystemColors>(),
                               std::make_shared<xls::FixedRegionalFormats>());
}

// What one write to memory produced, taken from the writer and the stream after Write returns.
struct Written {
    Bytes bytes;
    std::uint64_t natural_size = 0;  // before padding
    // One entry per sheet, compared below with the offsets stored in the BOUNDSHEET records.
    std::vector<std::uint32_t> sheet_offsets;
    bool written = false;
    std::size_t write_calls = 0;  // offered to the stream, the refused one included
};

// The defaults are the writer's own thresholds and an unbounded stream. A threshold of int64 max
// is never reached and 0 is always reached, which the tests use to force held or streamed sheets
// and one or two threads; a finite capacity makes the stream refuse writes past it.
Written WriteToMemory(
    xls::TXLSWorkbook& workbook,
    std::int64_t streamed_sheet_cells = xls::TXLSWorkbookStreamWriter::kDefaultStreamedSheetCells,
    std::int64_t parallel_sheet_cells = xls::TXLSSheetWriter::kDefaultParallelCells,
    std::size_t capacity = std::numeric_limits<std::size_t>::max()) {
    Written w;
    xls::TXLSWorkbookStreamWriter writer(workbook);
    writer.SetStreamedSheetCells(streamed_sheet_cells);
    writer.SetParallelSheetCells(parallel_sheet_cells);
    // If Build fails, the test is marked failed but the write still runs, so the later checks
    // report on whatever came out.
    EXPECT_TRUE(writer.Build());
    xls::MemoryOutputStream stream(capacity);
    w.written = writer.Write(stream);
    // Every field is read after Write, so a refused write still reports the bytes taken before it
    // and the number of writes offered.
    w.write_calls = stream.WriteCount();
    w.natural_size = writer.StreamSize();
    w.sheet_offsets = writer.SheetOffsets();
    w.bytes = stream.Bytes();
    return w;
}

// The globals substream begins at offset 0 of the stream.
std::vector<Record> Globals(const Bytes& bytes) { return biff_test::Substream(bytes, 0); }

std::size_t Count(const std::vector<Record>& records, std::uint16_t type) {
    return biff_test::OfType(records, type).size();
}

// A sheet's cell records streamed (counted first, made again while writing)
// come out byte for byte as when they are held whole, with the same offsets,
// for sheets with and without cells, merged areas, texts and several blocks,
// and for a sheet whose cells all lie past the file's rows.
TEST(WorkbookWriter, StreamedCellRecordsEqualHeldOnes) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet first = book->Worksheets()->Add();
    const xls::IXLSWorksheet empty = book->Worksheets()->Add();
    const xls::IXLSWorksheet third = book->Worksheets()->Add();
    for (int row = 1; row <= 100; ++row) {
        const std::string r = std::to_string(row);
        first->Range("A" + r).SetValue(xls::TXLSVariant("text " + std::to_string(row % 7)));
        first->Range("B" + r).SetValue(xls::TXLSVariant(row * 1.5));
        first->Range("C" + r).SetValue(xls::TXLSVariant(row));
        // Column D is left empty, so each row has a gap between C and E.
        first->Range("E" + r).SetValue(xls::TXLSVariant(1e300 * row));
    }
    first->Range("F2", "H3").Merge();
    first->Range("D10", "D20").SetNumberFormat(std::string_view("0.00"));
    // IV65536 is the last cell a BIFF8 sheet can address, column 256 of row 65536.
    third->Range("IV65536").SetValue(xls::TXLSVariant("last"));
    const xls::IXLSWorksheet beyond = book->Worksheets()->Add();  // its only cell lies past the file's rows
    // Row 70000 lies past row 65536, so this cell cannot be written; held and streamed writing
    // must handle it the same way.
    beyond->Range("A70000").SetValue(xls::TXLSVariant(1));
    // int64 max keeps every sheet held whole, while 0 makes every sheet streamed.
    const Written held = WriteToMemory(*book, std::numeric_limits<std::int64_t>::max());
    const Written streamed = WriteToMemory(*book, 0);
    ASSERT_TRUE(held.written);
    ASSERT_TRUE(streamed.written);
    EXPECT_EQ(streamed.natural_size, held.natural_size);
    EXPECT_EQ(streamed.sheet_offsets, held.sheet_offsets);
    EXPECT_TRUE(streamed.bytes == held.bytes);
    (void)empty;
}

// Row blocks encoded on two threads come out byte for byte as on one, held
// or streamed, over several batches of blocks: rows without cells, rows
// whose cells all lie past the first 64 columns, runs of numbers and of
// formatted blanks, numbers that are no RK value, a merged area. A short
// write stops the two-thread walk as it stops the other.
TEST(WorkbookWriter, CellRecordsEncodedOnTwoThreadsEqualOneThread) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    constexpr int kRows = 5000;  // 157 blocks of 32 rows
    // The format on E1:E5000 with no values gives formatted blank cells in column E on every row.
    sheet->Range("E1", "E" + std::to_string(kRows)).SetNumberFormat(std::string_view("0.00"));
    for (int row = 1; row <= kRows; ++row) {
        const std::string r = std::to_string(row);
        // Every 97th row is skipped first, so rows such as 485 stay empty; every other fifth row
        // gets cells only in BM and BN, columns 65 and 66.
        if (row % 97 == 0) continue;
        if (row % 5 == 0) {
            sheet->Range("BM" + r).SetValue(xls::TXLSVariant(row));
            sheet->Range("BN" + r).SetValue(xls::TXLSVariant("far " + std::to_string(row % 11)));
            continue;
        }
        sheet->Range("A" + r).SetValue(xls::TXLSVariant("text " + std::to_string(row % 7)));
        sheet->Range("B" + r).SetValue(xls::TXLSVariant(row * 1.5));
        sheet->Range("C" + r).SetValue(xls::TXLSVariant(row));
        sheet->Range("D" + r).SetValue(xls::TXLSVariant(1e300 * row));
    }
    sheet->Range("F2100", "H2102").Merge();
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    // The first pass holds every sheet and the second streams it; in each pass kNever keeps one
    // thread and 0 turns on the second.
    for (const std::int64_t streamed : {kNever, std::int64_t{0}}) {
        const Written one = WriteToMemory(*book, streamed, kNever);
        const Written two = WriteToMemory(*book, streamed, 0);
        ASSERT_TRUE(one.written);
        ASSERT_TRUE(two.written);
        EXPECT_TRUE(two.bytes == one.bytes) << "streamed from " << streamed << " cells";
        // Half the unpadded size makes the capacity refuse a write partway through the stream.
        const auto half = static_cast<std::size_t>(one.natural_size / 2);
        // Only the number of writes offered is compared for the one-thread run; whether it counts
        // as written is not checked.
        const Written cut_one = WriteToMemory(*book, streamed, kNever, half);
        const Written cut_two = WriteToMemory(*book, streamed, 0, half);
        EXPECT_FALSE(cut_two.written);
        // Both walks stop at the refused write: the worker's blocks are not offered after it.
        EXPECT_EQ(cut_two.write_calls, cut_one.write_calls) << "streamed from " << streamed << " cells";
    }
}

// A stream that throws once it has taken `limit` bytes.
class ThrowingStream final : public xls::XLSOutputStream {
public:
    explicit ThrowingStream(std::uint64_t limit) : limit_(limit) {}
    // The check comes before the count, so written_ never goes past limit_; a write that lands
    // exactly on the limit still succeeds.
    std::size_t Write(const void*, std::size_t size) override {
        if (written_ + size > limit_) throw std::runtime_error("disk gone");
        written_ += size;
        return size;
    }
    std::uint64_t Position() const override { return written_; }
    // Patch always reports success and keeps nothing, so only Write can fail in this stream.
    bool Patch(std::uint64_t, const void*, std::size_t) override { return true; }

private:
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
};

// A failure while the second thread encodes (here the stream throwing half
// way through the streamed cells) reaches the caller once that thread has
// stopped.
TEST(WorkbookWriter, AnExceptionDuringTheTwoThreadWalkReachesTheCaller) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    for (int row = 1; row <= 4000; ++row) {
        const std::string r = std::to_string(row);
        sheet->Range("A" + r).SetValue(xls::TXLSVariant(row));
        sheet->Range("B" + r).SetValue(xls::TXLSVariant("text " + std::to_string(row % 3)));
    }
    // The first write only measures the full size, and half of it becomes the point where the
    // stream throws.
    const Written whole = WriteToMemory(*book);
    xls::TXLSWorkbookStreamWriter writer(*book);
    writer.SetStreamedSheetCells(0);
    writer.SetParallelSheetCells(0);
    ASSERT_TRUE(writer.Build());
    ThrowingStream stream(whole.natural_size / 2);
    // Write must let the exception out instead of returning false, and only once the second thread
    // has stopped, as the test's heading says.
    EXPECT_THROW(writer.Write(stream), std::runtime_error);
}

TEST(WorkbookWriter, StreamedCellRecordsStopAtAShortWrite) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    // Appended: g++ 12 wrongly warns (-Wrestrict) on "A" + a temporary string.
    for (int row = 1; row <= 3000; ++row)
        sheet->Range(std::string("A").append(std::to_string(row))).SetValue(xls::TXLSVariant(row));
    // Streamed, with the default parallel threshold, to measure the size the cut-short write is
    // compared against.
    const Written whole = WriteToMemory(*book, 0);
    xls::TXLSWorkbookStreamWriter writer(*book);
    writer.SetStreamedSheetCells(0);
    ASSERT_TRUE(writer.Build());
    // Room for the globals and part of the cells only.
    xls::MemoryOutputStream stream(static_cast<std::size_t>(whole.natural_size / 2));
    // A refused write makes Write return false; nothing is thrown.
    EXPECT_FALSE(writer.Write(stream));
}

TEST(WorkbookWriter, EmptyWorkbookGetsOneSheet) {
    const xls::IXLSWorkBook book = NewWorkbook();
    // Writing adds one sheet to the empty book itself, so the sheet count is checked on the book
    // after the write.
    const Written w = WriteToMemory(*book);
    ASSERT_TRUE(w.written);
    ASSERT_EQ(book->Sheets().Count(), 1);
    // The padded stream holds whole 512-byte blocks, is at least the natural size and less than
    // one block longer, and every byte after the natural end is zero.
    EXPECT_EQ(w.bytes.size() % 512, 0U);
    EXPECT_GE(w.bytes.size(), w.natural_size);
    EXPECT_LT(w.bytes.size() - w.natural_size, 512U);
    for (std::size_t i = w.natural_size; i < w.bytes.size(); ++i) ASSERT_EQ(w.bytes[i], 0) << i;

    const std::vector<Record> globals = Globals(w.bytes);
    // The exact order of the global records for a book with no formatting of its own, including
    // the default counts of FONT, FORMAT, XF and STYLE records.
    std::vector<std::uint16_t> expected = {kBOF,   0x0042, 0x0161, kWindow1, 0x0040,
                                           0x0022, 0x000E, 0x000F, 0x009C,   0x00DA};
    expected.insert(expected.end(), 4, kFont);
    expected.insert(expected.end(), 4, kFormat);
    expected.insert(expected.end(), 21, kXF);
    expected.insert(expected.end(), 6, kStyle);
    for (std::uint16_t t : {0x0092, 0x008C, 0x01C1, 0x0085, 0x01AE, 0x0017, 0x00EB, 0x000A})
        expected.push_back(t);
    EXPECT_EQ(biff_test::Types(globals), expected);  // no SST without texts

    EXPECT_THAT(globals[0].body, ElementsAre(0x00, 0x06, 0x05, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0x00,
                                             0x00, 0x06, 0x01, 0x00, 0x00));
    EXPECT_THAT(globals[1].body, ElementsAre(0xB0, 0x04));
    EXPECT_THAT(globals[3].body,
                ElementsAre(0, 0, 0, 0, 0xBC, 0x25, 0x72, 0x15, 0x38, 0, 0, 0, 0, 0, 1, 0, 0x58, 0x02));
    EXPECT_THAT(globals[9].body, ElementsAre(0, 0));
    // The palette is read straight from the stream bytes, so its four-byte header is checked along
    // with the start of its body.
    const Record palette = biff_test::OfType(globals, 0x0092).at(0);
    const Bytes palette_head(w.bytes.begin() + static_cast<std::ptrdiff_t>(palette.offset),
                             w.bytes.begin() + static_cast<std::ptrdiff_t>(palette.offset) + 14);
    EXPECT_THAT(palette_head, ElementsAre(0x92, 0x00, 0xE2, 0x00, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                          0xFF, 0xFF, 0x00));
    EXPECT_THAT(biff_test::OfType(globals, 0x008C)[0].body, ElementsAre(1, 0, 1, 0));
    EXPECT_THAT(biff_test::OfType(globals, 0x01C1)[0].body,
                ElementsAre(0xC1, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0));
    EXPECT_THAT(biff_test::OfType(globals, 0x01AE)[0].body, ElementsAre(1, 0, 0x01, 0x04));
    EXPECT_THAT(biff_test::OfType(globals, 0x0017)[0].body, ElementsAre(0, 0));
    EXPECT_THAT(biff_test::OfType(globals, 0x00EB)[0].body,
                ElementsAre(0x0F, 0x00, 0x00, 0xF0, 0x20, 0x00, 0x00, 0x00,  // drawing group container
                            0x03, 0x00, 0x0B, 0xF0, 0x00, 0x00, 0x00, 0x00,  // empty property table
                            0x40, 0x00, 0x1E, 0xF1, 0x10, 0x00, 0x00, 0x00,  // split menu colours
                            0x0D, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x08, 0x17, 0x00, 0x00, 0x08, 0xF7,
                            0x00, 0x00, 0x10));

    // A BOUNDSHEET body begins with the sheet's 32-bit offset; the bytes after it hold the name
    // length, 6, at body byte 6, a flag, and Sheet1 in UTF-16.
    const Record bound = biff_test::OfType(globals, kBoundSheet).at(0);
    const std::uint32_t bof = U32(bound.body, 0);
    EXPECT_EQ(bof, globals.back().offset + 4);  // right after the globals' EOF
    EXPECT_EQ(bof, w.sheet_offsets.at(0));
    EXPECT_THAT(Bytes(bound.body.begin() + 4, bound.body.end()),
                ElementsAre(0, 0, 6, 1, 'S', 0, 'h', 0, 'e', 0, 'e', 0, 't', 0, '1', 0));
    const std::vector<Record> sheet = biff_test::Substream(w.bytes, bof);
    // Body bytes 2 and 3 of a sheet's BOF must hold 0x0010, the worksheet type; the next test
    // makes the same check for every sheet.
    EXPECT_EQ(U16(sheet.front().body, 2), 0x0010);
    EXPECT_EQ(sheet.back().type, kEOF);
    // The last sheet's EOF, a four-byte header with an empty body, ends the unpadded stream.
    EXPECT_EQ(sheet.back().offset + 4, w.natural_size);
}

TEST(WorkbookWriter, BoundSheetOffsetsFollowNamesOfDifferentLengths) {
    const xls::IXLSWorkBook book = NewWorkbook();
    xls::TXLSWorksheets& sheets = book->Sheets();
    // Names of different lengths change the size of each BOUNDSHEET record, and so every sheet
    // offset after the globals.
    const char* names[] = {"A", "Penjualan Bulanan", "Sheet three"};
    for (const char* name : names) {
        const xls::IXLSWorksheet sheet = sheets.Add();
        ASSERT_TRUE(sheet->SetName(std::string_view(name)));
        sheet->Range("A1").SetValue(xls::TXLSVariant(name));
        sheet->Range("B2").SetValue(xls::TXLSVariant(42));
    }
    const Written w = WriteToMemory(*book);
    const std::vector<Record> bounds = biff_test::OfType(Globals(w.bytes), kBoundSheet);
    ASSERT_EQ(bounds.size(), 3U);
    // Each sheet must begin where the previous substream's EOF ends, and the first one right after
    // the globals.
    std::size_t expected_bof = Globals(w.bytes).back().offset + 4;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t bof = U32(bounds[i].body, 0);
        EXPECT_EQ(bof, expected_bof) << names[i];
        EXPECT_EQ(bounds[i].body[6], std::string(names[i]).size());
        const std::vector<Record> sheet = biff_test::Substream(w.bytes, bof);
        ASSERT_EQ(sheet.front().type, kBOF);
        EXPECT_EQ(U16(sheet.front().body, 2), 0x0010);
        ASSERT_EQ(sheet.back().type, kEOF);
        // The last sheet's end must then match the unpadded stream size.
        expected_bof = sheet.back().offset + 4;
    }
    EXPECT_EQ(expected_bof, w.natural_size);
}

TEST(WorkbookWriter, SSTPositionIsWhereTheSSTStarts) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    // Twenty different texts, so none repeats: text 0 to text 9 have six characters and text 10 to
    // text 19 have seven.
    for (int i = 0; i < 20; ++i) {
        sheet->RCRange(i + 1, 1, i + 1, 1).SetValue(xls::TXLSVariant("text " + std::to_string(i)));
    }
    const Written w = WriteToMemory(*book);
    const std::vector<Record> globals = Globals(w.bytes);
    const std::vector<Record> sst = biff_test::OfType(globals, kSST);
    const std::vector<Record> extsst = biff_test::OfType(globals, kExtSST);
    ASSERT_EQ(sst.size(), 1U);
    ASSERT_EQ(extsst.size(), 1U);
    // The SST body starts with the total and unique string counts, both 20 because no text
    // repeats.
    EXPECT_EQ(U32(sst[0].body, 0), 20U);
    EXPECT_EQ(U32(sst[0].body, 4), 20U);
    const Bytes& ext = extsst[0].body;
    // With eight strings to a bucket, 20 strings need three 8-byte buckets after the 2-byte count.
    ASSERT_EQ(ext.size(), 2U + 8 * 3);
    EXPECT_EQ(U16(ext, 0), 8);
    // The first bucket starts at the first string, right after the counts.
    EXPECT_EQ(U32(ext, 2), sst[0].offset + 12);
    // A bucket's second field is its offset inside the record: 12 = the 4-byte record header plus
    // the 8 bytes of counts.
    EXPECT_EQ(U16(ext, 6), 12);
    // Bucket 2 (string 8) points at "text 8", after eight strings of 3 + 12 bytes.
    const std::uint32_t eighth = U32(ext, 10);
    // Strings 0 to 7 each take 3 bytes of count and flag plus six 2-byte characters.
    EXPECT_EQ(eighth, sst[0].offset + 12 + 8 * (3 + 2 * 6));
    EXPECT_EQ(U16(w.bytes, eighth), 6);  // its character count
    // eighth + 3 skips the 2-byte count and the flag byte to reach the first character.
    EXPECT_EQ(w.bytes[eighth + 3], 't');
}

TEST(WorkbookWriter, Window1CountsSelectedSheetsAndTheActiveOne) {
    const xls::IXLSWorkBook book = NewWorkbook();
    xls::TXLSWorksheets& sheets = book->Sheets();
    sheets.Add();
    const xls::IXLSWorksheet second = sheets.Add();
    second->Activate();
    // Two rounds show that a write changes neither the active sheet nor the selection: the
    // active-tab field stays 1, the zero-based index of the second sheet.
    for (int round = 0; round < 2; ++round) {
        const std::vector<Record> globals = Globals(WriteToMemory(*book).bytes);
        const Bytes window = biff_test::OfType(globals, kWindow1).at(0).body;
        EXPECT_EQ(U16(window, 10), 1) << "active sheet, round " << round;
        EXPECT_EQ(U16(window, 14), sheets.At(1).Selected() + sheets.At(2).Selected()) << "round " << round;
    }
}

TEST(WorkbookWriter, BoldCellPointsAtTheFifthFont) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    const xls::TXLSRange cell = sheet->Range("A1");
    cell.SetValue(xls::TXLSVariant("bold"));
    cell.Font().SetBold(true);
    const Written w = WriteToMemory(*book);
    const std::vector<Record> globals = Globals(w.bytes);
    // Four default fonts plus the bold one make five.
    ASSERT_EQ(Count(globals, kFont), 5U);
    const std::vector<Record> labels =
        biff_test::OfType(biff_test::Substream(w.bytes, w.sheet_offsets[0]), kLabelSST);
    ASSERT_EQ(labels.size(), 1U);
    // The XF index sits in bytes 4 and 5 of the LABELSST body, after the row and column.
    const std::uint16_t xf = U16(labels[0].body, 4);
    const std::vector<Record> xfs = biff_test::OfType(globals, kXF);
    ASSERT_LT(xf, xfs.size());
    // The bold font is the fifth but is referenced as 5, because BIFF font references skip index
    // 4.
    EXPECT_EQ(U16(xfs[xf].body, 0), 5);
}

TEST(WorkbookWriter, NoPaddingWhenTheStreamEndsOnABoundary) {
    // Texts of growing length move the stream end through every remainder.
    for (int length = 1; length < 400; ++length) {
        const xls::IXLSWorkBook book = NewWorkbook();
        book->Worksheets()->Add()->Range("A1").SetValue(
            xls::TXLSVariant(std::string(static_cast<std::size_t>(length), 'x')));
        xls::TXLSWorkbookStreamWriter writer(*book);
        ASSERT_TRUE(writer.Build());
        xls::MemoryOutputStream stream;
        ASSERT_TRUE(writer.Write(stream));
        const std::uint64_t natural = writer.StreamSize();
        // Only a length whose unpadded size is a whole number of 512-byte blocks is checked, and
        // then no padding may be added.
        if (natural % 512 != 0) continue;
        EXPECT_EQ(stream.Bytes().size(), natural);
        // One such length is enough to pass.
        return;
    }
    FAIL() << "no text length gave a stream of whole 512-byte blocks";
}

TEST(WorkbookWriter, FailedWriteStopsAndStillPads) {
    const xls::IXLSWorkBook book = NewWorkbook();
    book->Worksheets()->Add()->Range("A1").SetValue(xls::TXLSVariant(1));
    xls::TXLSWorkbookStreamWriter writer(*book);
    ASSERT_TRUE(writer.Build());
    xls::MemoryOutputStream stream(1000);
    // A 1000-byte stream refuses the first large write, so Write returns false, and the count
    // shows it stopped there instead of offering the rest.
    EXPECT_FALSE(writer.Write(stream));
    // The head list's first chunk is cut short; the padding write follows it.
    EXPECT_EQ(stream.WriteCount(), 2U);
}

class SaveResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel runs and tests
        // never share files; it is emptied before each test and removed after it.
        dir_ = fs::temp_directory_path() / ("velora-writer-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        book_ = NewWorkbook();
        book_->Worksheets()->Add()->Range("A1").SetValue(xls::TXLSVariant("hello"));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    xls::IXLSWorkBook book_;
};

TEST_F(SaveResultTest, WritesAFileOfWholeSectors) {
    const fs::path file = dir_ / "out.xls";
    EXPECT_EQ(xls::SaveBiff8(*book_, file.string()), xls::SaveResult::kOk);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file) % 512, 0U);
    // Saving again replaces the file and gives the same bytes.
    std::ifstream first(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(first)), {});
    EXPECT_EQ(xls::SaveBiff8(*book_, file.string()), xls::SaveResult::kOk);
    std::ifstream second(file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(second)), {});
    EXPECT_EQ(before, after);
}

TEST_F(SaveResultTest, BlankNamesFailWithoutTouchingTheDisk) {
    const fs::path cwd = fs::current_path();
    // Running inside dir_ makes any file created under a blank name show up in the emptiness
    // check.
    fs::current_path(dir_);
    EXPECT_EQ(xls::SaveBiff8(*book_, ""), xls::SaveResult::kFailed);
    EXPECT_EQ(xls::SaveBiff8(*book_, "   "), xls::SaveResult::kFailed);
    EXPECT_EQ(xls::SaveBiff8(*book_, " \t "), xls::SaveResult::kFailed);
    EXPECT_TRUE(fs::is_empty(dir_));
    // The old working directory is restored so later tests are not run from dir_, which TearDown
    // deletes.
    fs::current_path(cwd);
}

TEST_F(SaveResultTest, UncreatableFileGivesMinusTwo) {
    // The missing parent folder is not created: SaveBiff8 gives kNotCreatable and SaveAs the
    // matching -2.
    EXPECT_EQ(xls::SaveBiff8(*book_, (dir_ / "missing" / "out.xls").string()),
              xls::SaveResult::kNotCreatable);
    EXPECT_EQ(book_->SaveAs((dir_ / "missing" / "out.xls").string()), -2);
}

// The object model's callers know the results by these numbers.
TEST(SaveResultCodeTest, KeepsTheNumbersCallersKnow) {
    EXPECT_EQ(xls::SaveResultCode(xls::SaveResult::kOk), 1);
    EXPECT_EQ(xls::SaveResultCode(xls::SaveResult::kFailed), -1);
    EXPECT_EQ(xls::SaveResultCode(xls::SaveResult::kNotCreatable), -2);
}

// A UTF-8 name outside ASCII and the code page: on Windows the file must be
// opened by its wide name to get exactly this name.
TEST_F(SaveResultTest, NonAsciiNameIsKept) {
    const std::u8string name = u8"Penjualan \u00e9\u00fc \u65e5\u672c \U0001F600.xls";
    // The u8string bytes are copied into a std::string to pass UTF-8 to SaveBiff8, while
    // fs::path(name) looks for the file under the same name.
    const std::string utf8(name.begin(), name.end());
    const std::string folder = dir_.string();
    EXPECT_EQ(xls::SaveBiff8(*book_, folder + "/" + utf8), xls::SaveResult::kOk);
    EXPECT_TRUE(fs::exists(dir_ / fs::path(name)));
    EXPECT_EQ(book_->SaveAs(folder + "/" + utf8), 1);
}

TEST_F(SaveResultTest, FullDiskIsAFailedWrite) {
    // /dev/full opens but fails every write, so this covers a file that was created but could not
    // be written.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(xls::SaveBiff8(*book_, "/dev/full"), xls::SaveResult::kFailed);
}

}  // namespace
