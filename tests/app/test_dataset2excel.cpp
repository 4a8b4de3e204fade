// The dataset-to-worksheet export over a small in-memory dataset: layout,
// events and their order, sheet roll-over, groups, value kinds and number
// formats, borders, fonts and fills, save results and the abort path. Files
// are read back with xlrd; expectations are worked out by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dataset2excel.h"
#include "support/dates.h"
#include "support/fake_dataset.h"
#include "support/temp_folder.h"
#include "support/xls_readback.h"
#include "workbook/workbook.h"
#include "workbook/xl_constants.h"
#include "workbook/xls_error.h"

namespace velora {
namespace {

using readback::ReadBack;
using testsupport::A1;
using testsupport::Column;
using testsupport::DateValue;
using testsupport::Day;
using testsupport::FakeDataset;
using testsupport::TempFolder;
using testsupport::Value;
using vdb::FieldKind;

// Wraps each literal in a std::string so the Value holds text rather than a bare pointer; an empty
// list gives a column with no records.
std::vector<Value> Texts(std::initializer_list<const char*> texts) {
    std::vector<Value> values;
    for (const char* text : texts) values.emplace_back(std::string(text));
    return values;
}

// Values are stored as std::int64_t whatever integer kind the column declares; the field kind, not
// the stored type, decides the cell's number format (see kKindCases, where SMALLINT, WORD and
// LARGEINT all hold std::int64_t).
std::vector<Value> Integers(std::initializer_list<std::int64_t> numbers) {
    std::vector<Value> values;
    for (const std::int64_t n : numbers) values.emplace_back(n);
    return values;
}

// The width is a display width in characters, which the export turns into w * 256 + 182 column
// units when SetColumnsWidth is on; alignment is left at the Column default, which reads back as
// "left".
Column TextColumn(std::string name, std::vector<Value> values, int width = 0) {
    Column c;
    c.name = std::move(name);
    c.kind = FieldKind::kString;
    c.values = std::move(values);
    c.display_width = width;
    return c;
}

// Integer columns are right-aligned, so their detail cells read back with horizontal alignment
// "right" unless alignment formatting is disabled.
Column IntegerColumn(std::string name, std::vector<Value> values, int width = 0) {
    Column c;
    c.name = std::move(name);
    c.kind = FieldKind::kInteger;
    c.values = std::move(values);
    c.display_width = width;
    c.alignment = vdb::Alignment::kRight;
    return c;
}

// Records every event as one line: its name and its arguments, ranges in A1
// notation.
class EventLog {
public:
    // Replaces each handler of the export with one that appends a line; the lambdas capture this,
    // so the log must outlive every save made while attached. Handlers assigned after Attach
    // override these, and one set to nullptr simply drops that event from the log.
    void Attach(TDataset2Excel& export_) {
        // Logs the sheet name rather than a range, so a roll-over shows as another
        // "OnWorksheetCreate" line carrying the name the new sheet was added with.
        export_.OnWorksheetCreate = [this](TDataset2Excel&, const xls::IXLSWorksheet& sheet) {
            lines.push_back("OnWorksheetCreate " + sheet->NameUtf8());
        };
        // field_index is the dataset's own field index, so with VisibleFieldsOnly it can jump (0
        // then 2) while the cell moves only one column.
        export_.AfterHeaderCell = [this](TDataset2Excel&, const xls::IXLSRange& cell, int field_index,
                                         vdb::Field& field) {
            lines.push_back("AfterHeaderCell " + A1(cell) + " " + std::to_string(field_index) + " " +
                            field.Name());
        };
        export_.AfterHeader = [this](TDataset2Excel&, const xls::IXLSRange& range) {
            lines.push_back("AfterHeader " + A1(range));
        };
        // row_index counts records from 1 in export order, independent of where the dataset stood:
        // a three-record export logs 1, 2, 3 even after MoveTo(1).
        export_.AfterDetailCell = [this](TDataset2Excel&, const xls::IXLSRange& cell, std::int64_t row_index,
                                         int field_index, vdb::Field&) {
            lines.push_back("AfterDetailCell " + A1(cell) + " " + std::to_string(row_index) + " " +
                            std::to_string(field_index));
        };
        // The range spans the full block width of the row, group columns included, even when those
        // cells were left empty.
        export_.AfterDetailRow = [this](TDataset2Excel&, const xls::IXLSRange& range,
                                        std::int64_t row_index) {
            lines.push_back("AfterDetailRow " + A1(range) + " " + std::to_string(row_index));
        };
        export_.AfterGroupTitle = [this](TDataset2Excel&, int group_index, const xls::IXLSRange& row,
                                         const xls::IXLSRange& cell) {
            lines.push_back("AfterGroupTitle " + std::to_string(group_index) + " " + A1(row) + " " +
                            A1(cell));
        };
        export_.AfterDetail = [this](TDataset2Excel&, const xls::IXLSRange& range) {
            lines.push_back("AfterDetail " + A1(range));
        };
        // The name is taken from sender.Worksheet() when the event fires, which after a roll-over
        // is the sheet being closed, not the first one.
        export_.AfterExport = [this](TDataset2Excel& sender, const xls::IXLSRange& range) {
            lines.push_back("AfterExport " + A1(range) + " on " + sender.Worksheet()->NameUtf8());
        };
    }

    // One entry per event in firing order; tests compare the whole vector, so an extra, missing or
    // reordered event fails them.
    std::vector<std::string> lines;
};

// --- Properties

TEST(Dataset2ExcelProperties, DefaultsAtConstruction) {
    // Font sizes are in points; the read-back sees them as heights of size * 20, so the default 10
    // pt reads as 200 and the 12 pt group font as 240.
    const TDataset2Excel e;
    EXPECT_EQ(e.Dataset(), nullptr);
    EXPECT_EQ(e.WorksheetName(), "");
    EXPECT_EQ(e.HeaderFont().name, "Arial");
    EXPECT_EQ(e.HeaderFont().size, 10);
    EXPECT_TRUE(e.HeaderFont().style.bold);
    EXPECT_EQ(e.HeaderFont().color, 0x1FFFFFFFu);
    EXPECT_EQ(e.HeaderFont().charset, 1);
    EXPECT_EQ(e.DetailFont().size, 10);
    EXPECT_FALSE(e.DetailFont().style.bold);
    EXPECT_EQ(e.GroupFont().size, 12);
    EXPECT_TRUE(e.GroupFont().style.bold);
    EXPECT_EQ(e.HeaderColor(), 0x1FFFFFFFu);
    EXPECT_EQ(e.DetailColor(), 0x1FFFFFFFu);
    EXPECT_EQ(e.GroupColor(), 0x1FFFFFFFu);
    EXPECT_EQ(e.StartRow(), 0);
    EXPECT_EQ(e.StartCol(), 0);
    EXPECT_EQ(e.HeaderBorderStyle(), TBorderStyle::BorderStyleNone);
    EXPECT_EQ(e.DetailBorderColor(), 0x1FFFFFFFu);
    EXPECT_TRUE(e.GroupFields().empty());
    // With StartRow 0 and a header, 65535 rows a sheet gives one header row and 65534 record rows
    // before a new sheet is started.
    EXPECT_EQ(e.RowsPerSheet(), 65535);
    EXPECT_TRUE(e.SetColumnsWidth());
    EXPECT_TRUE(e.ExportHeader());
    EXPECT_EQ(e.HeaderSource(), THeaderSource::hsDisplayLabel);
    // An empty set means fonts, fills, borders, alignment and number formats are all applied until
    // some are disabled.
    EXPECT_TRUE(e.DisableFormat().Empty());
    EXPECT_FALSE(e.VisibleFieldsOnly());
    EXPECT_TRUE(e.ClearGroupFields());
    // No workbook until an export creates one; the save tests below expect it to be null again
    // after SaveToFile returns.
    EXPECT_EQ(e.Workbook(), nullptr);
}

// A rejected value is ignored and the previous one kept: with StartRow 6 the value must be at
// least 8 (above 6 + 1), and anything over 1048575 is refused as well.
TEST(Dataset2ExcelProperties, RowsPerSheetTakesOnlyValuesAboveStartRowPlusOneUpToTheRowLimit) {
    TDataset2Excel e;
    e.SetStartRow(6);
    const struct {
        std::int32_t value;
        std::int32_t after;
    } steps[] = {
        {7, 65535},  // not above StartRow + 1
        {8, 8},     {0, 8}, {-5, 8}, {1048575, 1048575}, {1048576, 1048575}, {100, 100},
    };
    // The steps run in order on one object, so each expectation depends on the earlier ones: 0 and
    // -5 leave the 8 just set, and 1048576 leaves the 1048575 before it.
    for (const auto& s : steps) {
        e.SetRowsPerSheet(s.value);
        EXPECT_EQ(e.RowsPerSheet(), s.after) << s.value;
    }
}

// --- Layout and events

class Dataset2ExcelExport : public ::testing::Test {
protected:
    // Each fixture gets its own temporary folder; loops that reuse one file name overwrite the
    // file the previous iteration read back.
    TempFolder folder_;
};

TEST_F(Dataset2ExcelExport, BlockAtStartRowAndStartColWithEventsInOrder) {
    FakeDataset data({TextColumn("PCODE", Texts({"P1", "P2", "P3"}), 8),
                      IntegerColumn("QTY", Integers({10, 20, 30}), 12)});
    // MoveTo takes a zero-based position; the export numbers records from 1 in its events whatever
    // record the dataset stands on.
    data.MoveTo(1);  // the grid shows the second record
    TDataset2Excel e;
    e.SetDataset(&data);
    // StartRow and StartCol are zero-based: 6 and 1 put the header at B7 and the first record at
    // B8.
    e.SetStartRow(6);
    e.SetStartCol(1);
    EventLog log;
    log.Attach(e);

    const std::string file = folder_.File("layout.xls");
    // 1 is success; other tests here show -1 when there is no workbook or the extension is not
    // .xls, -2 when the file cannot be written, and -100 after Abort.
    ASSERT_EQ(e.SaveToFile(file), 1);

    // AfterHeader covers the header cells, AfterDetail only the record rows (B8:C10), and
    // AfterExport the whole block from the header down (B7:C10).
    const std::vector<std::string> expected = {
        "OnWorksheetCreate Sheet1", "AfterHeaderCell B7 0 PCODE", "AfterHeaderCell C7 1 QTY",
        "AfterHeader B7:C7",        "AfterDetailCell B8 1 0",     "AfterDetailCell C8 1 1",
        "AfterDetailRow B8:C8 1",   "AfterDetailCell B9 2 0",     "AfterDetailCell C9 2 1",
        "AfterDetailRow B9:C9 2",   "AfterDetailCell B10 3 0",    "AfterDetailCell C10 3 1",
        "AfterDetailRow B10:C10 3", "AfterDetail B8:C10",         "AfterExport B7:C10 on Sheet1",
    };
    EXPECT_EQ(log.lines, expected);

    // The dataset is back where it was, its controls follow it again, and
    // the workbook is released.
    EXPECT_EQ(data.RecordIndex(), 1);
    EXPECT_EQ(data.ControlsDisabledCount(), 0);
    EXPECT_EQ(data.FreedBookmarks(), 1);
    EXPECT_EQ(e.Workbook(), nullptr);
    EXPECT_EQ(e.WorksheetName(), "Sheet1");  // filled in when empty

    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls["xlrd_log"], "0");
    EXPECT_EQ(xls["sheets"], "1");
    EXPECT_EQ(xls.Sheet(0, "name"), "Sheet1");
    EXPECT_EQ(xls.Cell(0, "B7", "value"), "PCODE");
    EXPECT_EQ(xls.Cell(0, "C7", "value"), "QTY");
    EXPECT_EQ(xls.Cell(0, "B8", "value"), "P1");
    EXPECT_EQ(xls.Cell(0, "C8", "type"), "number");
    EXPECT_EQ(xls.Cell(0, "C8", "value"), "10");
    EXPECT_EQ(xls.Cell(0, "B10", "value"), "P3");
    EXPECT_EQ(xls.Cell(0, "C10", "value"), "30");
    // nrows counts up to the last written row, 10; A7 is never written because StartCol 1 leaves
    // column A outside the block.
    EXPECT_EQ(xls.Sheet(0, "nrows"), "10");
    EXPECT_FALSE(xls.Has("sheets.0.cells.A7.type"));
    // Widths from the display widths: w characters are w * 256 + 182 units.
    EXPECT_EQ(xls.Sheet(0, "columns.B.width"), "2230");
    // 12 characters give 12 * 256 + 182 = 3254, as column B's 8 gave 2048 + 182 = 2230.
    EXPECT_EQ(xls.Sheet(0, "columns.C.width"), "3254");
    // Column A lies left of the block, so no width is written for it.
    EXPECT_FALSE(xls.Has("sheets.0.columns.A.width"));
}

TEST_F(Dataset2ExcelExport, EmptyDatasetWritesTheHeaderAndClosesWithTheHeaderRowOnly) {
    FakeDataset data({TextColumn("A", {}), TextColumn("B", {})});
    TDataset2Excel e;
    e.SetDataset(&data);
    EventLog log;
    log.Attach(e);
    const std::string file = folder_.File("empty.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    // With no records, every detail event and AfterDetail are skipped, and AfterExport receives
    // the header row alone.
    const std::vector<std::string> expected = {
        "OnWorksheetCreate Sheet1", "AfterHeaderCell A1 0 A",      "AfterHeaderCell B1 1 B",
        "AfterHeader A1:B1",        "AfterExport A1:B1 on Sheet1",
    };
    EXPECT_EQ(log.lines, expected);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // Only the header row exists, so nrows is 1.
    EXPECT_EQ(xls.Sheet(0, "nrows"), "1");
    EXPECT_EQ(xls.Cell(0, "B1", "value"), "B");
}

TEST_F(Dataset2ExcelExport, WithoutHeaderTheRecordsStartRightBelowStartRowAndWidthsStillApply) {
    FakeDataset data({TextColumn("A", Texts({"x", "y"}), 5)});
    TDataset2Excel e;
    e.SetDataset(&data);
    // Without a header the first record takes StartRow itself: zero-based 2 is row 3.
    e.SetStartRow(2);
    e.SetExportHeader(false);
    EventLog log;
    log.Attach(e);
    const std::string file = folder_.File("noheader.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const std::vector<std::string> expected = {
        "OnWorksheetCreate Sheet1",    "AfterDetailCell A3 1 0", "AfterDetailRow A3 1",
        "AfterDetailCell A4 2 0",      "AfterDetailRow A4 2",    "AfterDetail A3:A4",
        "AfterExport A3:A4 on Sheet1",
    };
    EXPECT_EQ(log.lines, expected);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(0, "A3", "value"), "x");
    EXPECT_EQ(xls.Cell(0, "A4", "value"), "y");
    // 5 characters: 5 * 256 + 182 = 1462.
    EXPECT_EQ(xls.Sheet(0, "columns.A.width"), "1462");
}

TEST_F(Dataset2ExcelExport, HeaderSourceNameLabelOrEmpty) {
    Column code = TextColumn("pcode", Texts({"P1"}));
    code.display_label = "Kode Barang";
    FakeDataset data({code});
    const struct {
        THeaderSource source;
        const char* type;
        const char* value;
    } cases[] = {
        {THeaderSource::hsFieldName, "text", "pcode"},
        {THeaderSource::hsDisplayLabel, "text", "Kode Barang"},
        {THeaderSource::hsEmpty, "blank", "null"},
    };
    // A fresh exporter per case writes the same file name, so each read-back sees only that case's
    // output.
    for (const auto& c : cases) {
        TDataset2Excel e;
        e.SetDataset(&data);
        e.SetHeaderSource(c.source);
        const std::string file = folder_.File("source.xls");
        ASSERT_EQ(e.SaveToFile(file), 1);
        const ReadBack xls(file);
        ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
        // hsEmpty still writes a formatted cell at A1, which is why xlrd reports it as "blank"
        // rather than missing.
        EXPECT_EQ(xls.Cell(0, "A1", "type"), c.type);
        EXPECT_EQ(xls.Cell(0, "A1", "value"), c.value);
        EXPECT_EQ(xls.Cell(0, "A1", "font.weight"), "700");  // formatted all the same
    }
}

TEST_F(Dataset2ExcelExport, VisibleFieldsOnlySkipsHiddenFieldsWithTheirWidths) {
    Column hidden = IntegerColumn("COST", Integers({7, 8}), 20);
    hidden.visible = false;
    FakeDataset data(
        {TextColumn("PCODE", Texts({"P1", "P2"}), 6), hidden, IntegerColumn("QTY", Integers({1, 2}), 4)});

    {
        TDataset2Excel e;
        e.SetDataset(&data);
        e.SetVisibleFieldsOnly(true);
        EventLog log;
        log.Attach(e);
        const std::string file = folder_.File("visible.xls");
        ASSERT_EQ(e.SaveToFile(file), 1);
        // Field indexes stay those of the dataset: QTY is field 2 in column B.
        const std::vector<std::string> expected = {
            "OnWorksheetCreate Sheet1", "AfterHeaderCell A1 0 PCODE", "AfterHeaderCell B1 2 QTY",
            "AfterHeader A1:B1",        "AfterDetailCell A2 1 0",     "AfterDetailCell B2 1 2",
            "AfterDetailRow A2:B2 1",   "AfterDetailCell A3 2 0",     "AfterDetailCell B3 2 2",
            "AfterDetailRow A3:B3 2",   "AfterDetail A2:B3",          "AfterExport A1:B3 on Sheet1",
        };
        EXPECT_EQ(log.lines, expected);
        const ReadBack xls(file);
        ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
        // The hidden COST column is dropped entirely, so QTY moves into column B and only two
        // columns are used.
        EXPECT_EQ(xls.Sheet(0, "ncols"), "2");
        EXPECT_EQ(xls.Cell(0, "B1", "value"), "QTY");
        EXPECT_EQ(xls.Cell(0, "B3", "value"), "2");
        // PCODE's 6 characters give 1718 and QTY's 4 give 1206; COST's width goes with the field,
        // so column C has none.
        EXPECT_EQ(xls.Sheet(0, "columns.A.width"), "1718");
        EXPECT_EQ(xls.Sheet(0, "columns.B.width"), "1206");
        EXPECT_FALSE(xls.Has("sheets.0.columns.C.width"));
    }
    {
        // Hidden fields are exported like the others when the flag is off.
        TDataset2Excel e;
        e.SetDataset(&data);
        const std::string file = folder_.File("all.xls");
        ASSERT_EQ(e.SaveToFile(file), 1);
        const ReadBack xls(file);
        ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
        EXPECT_EQ(xls.Sheet(0, "ncols"), "3");
        EXPECT_EQ(xls.Cell(0, "B1", "value"), "COST");
        EXPECT_EQ(xls.Cell(0, "B3", "value"), "8");
        // COST's 20 characters: 20 * 256 + 182 = 5302.
        EXPECT_EQ(xls.Sheet(0, "columns.B.width"), "5302");
        EXPECT_EQ(xls.Cell(0, "C3", "value"), "2");
    }
}

TEST_F(Dataset2ExcelExport, SetColumnsWidthOffLeavesDefaultWidths) {
    FakeDataset data({TextColumn("A", Texts({"x"}), 30)});
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetSetColumnsWidth(false);
    const std::string file = folder_.File("widths.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // With SetColumnsWidth off no width is written, even for a display width of 30.
    EXPECT_FALSE(xls.Has("sheets.0.columns.A.width"));
}

// --- Sheet roll-over

TEST_F(Dataset2ExcelExport, RollsOverToNewSheetsRepeatingTitleBlockAndHeader) {
    FakeDataset data({TextColumn("PCODE", Texts({"P1", "P2", "P3", "P4", "P5"}), 8)});
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetWorksheetName("Master");
    e.SetStartRow(2);
    e.SetRowsPerSheet(5);  // header on row 3, records on rows 4 and 5
    EventLog log;
    log.Attach(e);
    int created = 0;
    // The handler installed by Attach is copied before being replaced, so the new one can still
    // log the event and then add its own title cell.
    const auto log_create = e.OnWorksheetCreate;
    e.OnWorksheetCreate = [&](TDataset2Excel& sender, const xls::IXLSWorksheet& sheet) {
        log_create(sender, sheet);
        ++created;
        // Bases are already set when the handler runs.
        EXPECT_EQ(sender.RowBase(), 2);
        EXPECT_EQ(sender.ColumnBase(), 0);
        // A1 lies above the row base of 2, so the header on row 3 does not overwrite the title,
        // and every new sheet gets its own.
        sheet->Range("A1").SetValue("Title " + std::to_string(created));
    };
    const std::string file = folder_.File("rollover.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);

    const std::vector<std::string> expected = {
        "OnWorksheetCreate Master",
        "AfterHeaderCell A3 0 PCODE",
        "AfterHeader A3",
        "AfterDetailCell A4 1 0",
        "AfterDetailRow A4 1",
        "AfterDetailCell A5 2 0",
        "AfterDetailRow A5 2",
        "AfterDetail A4:A5",
        "AfterExport A3:A5 on Master",
        // "Master" is taken: the new sheets keep the names they were added with.
        "OnWorksheetCreate Sheet2",
        "AfterHeaderCell A3 0 PCODE",
        "AfterHeader A3",
        "AfterDetailCell A4 3 0",
        "AfterDetailRow A4 3",
        "AfterDetailCell A5 4 0",
        "AfterDetailRow A5 4",
        "AfterDetail A4:A5",
        "AfterExport A3:A5 on Sheet2",
        "OnWorksheetCreate Sheet3",
        "AfterHeaderCell A3 0 PCODE",
        "AfterHeader A3",
        "AfterDetailCell A4 5 0",
        "AfterDetailRow A4 5",
        "AfterDetail A4",
        "AfterExport A3:A4 on Sheet3",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(created, 3);

    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // ASSERT rather than EXPECT because the loop below reads three sheets by index.
    ASSERT_EQ(xls["sheets"], "3");
    const char* names[] = {"Master", "Sheet2", "Sheet3"};
    const char* firsts[] = {"P1", "P3", "P5"};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(xls.Sheet(s, "name"), names[s]);
        EXPECT_EQ(xls.Cell(s, "A1", "value"), "Title " + std::to_string(s + 1));
        EXPECT_EQ(xls.Cell(s, "A3", "value"), "PCODE");
        EXPECT_EQ(xls.Cell(s, "A3", "font.weight"), "700");
        EXPECT_EQ(xls.Cell(s, "A4", "value"), firsts[s]);
        EXPECT_EQ(xls.Sheet(s, "columns.A.width"), "2230");
    }
    EXPECT_EQ(xls.Cell(1, "A5", "value"), "P4");
    // Sheet3 holds the header on row 3 and one record on row 4, so nrows is 4.
    EXPECT_EQ(xls.Sheet(2, "nrows"), "4");
}

TEST(Dataset2ExcelRollOver, FullSizeSheetsHold65528RecordsBelowATitleBlock) {
    // 65529 records with StartRow 6 and a header: rows 8 to 65535 of the
    // first sheet, then record 65529 on row 8 of "Sheet2".
    Column numbers = IntegerColumn("N", {});
    // Values 1 to 65529 make each number equal its record index, so B65535 holding 65528 and
    // Sheet2's B8 holding 65529 pin down where the split fell.
    for (std::int64_t i = 1; i <= 65529; ++i) numbers.values.emplace_back(i);
    FakeDataset data({numbers});
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetWorksheetName("Sheet1");
    e.SetStartRow(6);
    e.SetStartCol(1);
    std::vector<std::string> closed;
    e.AfterDetail = [&](TDataset2Excel& s, const xls::IXLSRange& r) {
        closed.push_back("AfterDetail " + A1(r) + " on " + s.Worksheet()->NameUtf8());
    };
    e.AfterExport = [&](TDataset2Excel& s, const xls::IXLSRange& r) {
        closed.push_back("AfterExport " + A1(r) + " on " + s.Worksheet()->NameUtf8());
        // Keep the workbook to look at; the save then finds none.
        if (s.Worksheet()->NameUtf8() == "Sheet2") {
            // Item(1) is the first, already closed sheet, the one that holds the 65528 records.
            const xls::IXLSWorkBook book = s.Workbook();
            ASSERT_EQ(book->Worksheets()->Count(), 2);
            const xls::IXLSWorksheet first = book->Worksheets()->Item(1);
            EXPECT_EQ(first->Range("B65535").Value().AsDouble(), 65528);
            // Rows 7 (header) to 65535: 65535 - 7 + 1 = 65529 rows.
            EXPECT_EQ(first->UsedRange().RowCount(), 65535 - 7 + 1);
            EXPECT_EQ(s.Worksheet()->Range("B8").Value().AsDouble(), 65529);
            // Clearing the workbook inside AfterExport leaves the save nothing to write, which is
            // why SaveToFile returns -1 below.
            s.SetWorkbook(nullptr);
        }
    };
    EXPECT_EQ(e.SaveToFile("unused.xls"), -1);
    const std::vector<std::string> expected = {
        "AfterDetail B8:B65535 on Sheet1",
        "AfterExport B7:B65535 on Sheet1",
        "AfterDetail B8 on Sheet2",
        "AfterExport B7:B8 on Sheet2",
    };
    EXPECT_EQ(closed, expected);
}

TEST(Dataset2ExcelRollOver, RowsPerSheetBeyondTheFileFormatStopsAtItsLastRow) {
    // The binary file keeps 65536 rows a sheet; records beyond would be
    // dropped by the writer, so the sheet is closed there instead.
    Column numbers = IntegerColumn("N", {});
    for (std::int64_t i = 1; i <= 65536; ++i) numbers.values.emplace_back(i);
    FakeDataset data({numbers});
    TDataset2Excel e;
    e.SetDataset(&data);
    // The setter accepts 100000 (its limit is 1048575), yet the sheet is still closed at the file
    // format's last row.
    e.SetRowsPerSheet(100000);
    std::vector<std::string> closed;
    e.AfterDetail = [&](TDataset2Excel& s, const xls::IXLSRange& r) {
        closed.push_back(A1(r) + " on " + s.Worksheet()->NameUtf8());
    };
    // -2 means the export ran, including the roll-over, and only writing the file failed.
    EXPECT_EQ(e.SaveToFile("/nonexistent-folder/x.xls"), -2);
    // Header on row 1, records 1 to 65535 on rows 2 to 65536; record 65536 opens Sheet2 on row 2.
    const std::vector<std::string> expected = {"A2:A65536 on Sheet1", "A2 on Sheet2"};
    EXPECT_EQ(closed, expected);
}

// --- Groups

std::vector<Column> RegionCityRecords(std::vector<Value> regions, std::vector<Value> cities,
                                      std::vector<Value> names) {
    // QTY runs 1..n, one per name, so it differs on every record and never forms a group.
    std::vector<Value> qty;
    for (std::size_t i = 0; i < names.size(); ++i) qty.emplace_back(static_cast<std::int64_t>(i + 1));
    return {TextColumn("REGION", std::move(regions)), TextColumn("CITY", std::move(cities)),
            TextColumn("NAME", std::move(names)), IntegerColumn("QTY", std::move(qty))};
}

TEST_F(Dataset2ExcelExport, GroupTitleRowsWithOutlineLevelsAndEvents) {
    FakeDataset data(RegionCityRecords(Texts({"JABAR", "JABAR", "JABAR", "JATIM"}),
                                       Texts({"Bogor", "Bogor", "Depok", "Depok"}),
                                       Texts({"n1", "n2", "n3", "n4"})));
    TDataset2Excel e;
    e.SetDataset(&data);
    // Names are matched without regard to case; an unknown name is skipped.
    e.SetGroupFields({"region", "NOSUCH", "City"});
    // The three components are equal, so the colour reads back as #C0C0C0 whatever its byte order.
    e.SetGroupColor(0x00C0C0C0);
    EventLog log;
    log.Attach(e);
    const std::string file = folder_.File("groups.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);

    // Group fields keep their columns but are left empty in detail rows.
    const std::vector<std::string> expected = {
        "OnWorksheetCreate Sheet1",
        "AfterHeaderCell A1 0 REGION",
        "AfterHeaderCell B1 1 CITY",
        "AfterHeaderCell C1 2 NAME",
        "AfterHeaderCell D1 3 QTY",
        "AfterHeader A1:D1",
        "AfterGroupTitle 0 A2:D2 A2",
        "AfterGroupTitle 1 B3:D3 B3",
        "AfterDetailCell C4 1 2",
        "AfterDetailCell D4 1 3",
        "AfterDetailRow A4:D4 1",
        "AfterDetailCell C5 2 2",
        "AfterDetailCell D5 2 3",
        "AfterDetailRow A5:D5 2",
        "AfterGroupTitle 1 B6:D6 B6",
        "AfterDetailCell C7 3 2",
        "AfterDetailCell D7 3 3",
        "AfterDetailRow A7:D7 3",
        // A new outer value repeats the inner title even though it is unchanged.
        "AfterGroupTitle 0 A8:D8 A8",
        "AfterGroupTitle 1 B9:D9 B9",
        "AfterDetailCell C10 4 2",
        "AfterDetailCell D10 4 3",
        "AfterDetailRow A10:D10 4",
        "AfterDetail A2:D10",
        "AfterExport A1:D10 on Sheet1",
    };
    EXPECT_EQ(log.lines, expected);

    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // Each title row takes its group's position as outline level (REGION 0, CITY 1), and detail
    // rows one more than the last group, 2.
    const struct {
        const char* row;
        const char* level;
    } levels[] = {{"2", "0"}, {"3", "1"}, {"4", "2"}, {"5", "2"}, {"6", "1"},
                  {"7", "2"}, {"8", "0"}, {"9", "1"}, {"10", "2"}};
    for (const auto& l : levels) {
        EXPECT_EQ(xls.Sheet(0, std::string("rows.") + l.row + ".outline_level"), l.level) << "row " << l.row;
    }
    EXPECT_EQ(xls.Cell(0, "A2", "value"), "JABAR");
    EXPECT_EQ(xls.Cell(0, "B3", "value"), "Bogor");
    EXPECT_EQ(xls.Cell(0, "B6", "value"), "Depok");
    EXPECT_EQ(xls.Cell(0, "A8", "value"), "JATIM");
    EXPECT_EQ(xls.Cell(0, "B9", "value"), "Depok");
    // Title cells in the group font; the fill spans the title row from the
    // group's column to the last column.
    EXPECT_EQ(xls.Cell(0, "A2", "font.height"), "240");
    EXPECT_EQ(xls.Cell(0, "A2", "font.weight"), "700");
    EXPECT_EQ(xls.Cell(0, "A2", "fill.fore"), "#C0C0C0");
    // D2 is a blank cell written only to carry the fill, which runs from the group's column to the
    // block's last column.
    EXPECT_EQ(xls.Cell(0, "D2", "fill.fore"), "#C0C0C0");
    EXPECT_EQ(xls.Cell(0, "D2", "type"), "blank");
    EXPECT_EQ(xls.Cell(0, "D3", "fill.pattern"), "1");
    // A3 lies left of the CITY title, which starts at B3, so it is never written.
    EXPECT_FALSE(xls.Has("sheets.0.cells.A3.type"));
    EXPECT_EQ(xls.Cell(0, "C2", "font.height"), "200");  // only the title cell gets the group font
    // Detail rows: group columns untouched.
    EXPECT_FALSE(xls.Has("sheets.0.cells.A4.type"));
    EXPECT_FALSE(xls.Has("sheets.0.cells.B4.type"));
    EXPECT_EQ(xls.Cell(0, "C4", "value"), "n1");
    EXPECT_EQ(xls.Cell(0, "D10", "value"), "4");
}

TEST_F(Dataset2ExcelExport, GroupFieldsStayInDetailRowsWhenNotCleared) {
    FakeDataset data(RegionCityRecords(Texts({"JABAR"}), Texts({"Bogor"}), Texts({"n1"})));
    TDataset2Excel e;
    e.SetDataset(&data);
    // Only CITY groups, so its title on row 2 has level 0 and the record below it level 1, while
    // REGION stays an ordinary column.
    e.SetGroupFields({"CITY"});
    e.SetClearGroupFields(false);
    const std::string file = folder_.File("keep.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(0, "B2", "value"), "Bogor");  // title
    EXPECT_EQ(xls.Cell(0, "B3", "value"), "Bogor");  // detail
    EXPECT_EQ(xls.Cell(0, "A3", "value"), "JABAR");
    EXPECT_EQ(xls.Sheet(0, "rows.2.outline_level"), "0");
    EXPECT_EQ(xls.Sheet(0, "rows.3.outline_level"), "1");
}

TEST_F(Dataset2ExcelExport, ANewSheetRepeatsEveryGroupTitle) {
    FakeDataset data(RegionCityRecords(Texts({"JABAR", "JABAR", "JABAR", "JABAR"}),
                                       Texts({"Bogor", "Bogor", "Depok", "Depok"}),
                                       Texts({"n1", "n2", "n3", "n4"})));
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetGroupFields({"REGION", "CITY"});
    // RowsPerSheet 6 leaves rows 2 to 6 below the header, and title rows count against that limit
    // just like record rows.
    e.SetRowsPerSheet(6);
    EventLog log;
    log.Attach(e);
    // A null handler is not called, so the cell events drop out of this log.
    e.AfterDetailCell = nullptr;
    e.AfterHeaderCell = nullptr;
    const std::string file = folder_.File("groups-rollover.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    // Sheet 1: titles on 2 and 3, n1 on 4, n2 on 5, the Depok title on 6 and
    // n3 pushed to 7; row 8 is beyond 6, so n4 opens Sheet2 where both
    // titles come again although neither value changed.
    const std::vector<std::string> expected = {
        "OnWorksheetCreate Sheet1",    "AfterHeader A1:D1",           "AfterGroupTitle 0 A2:D2 A2",
        "AfterGroupTitle 1 B3:D3 B3",  "AfterDetailRow A4:D4 1",      "AfterDetailRow A5:D5 2",
        "AfterGroupTitle 1 B6:D6 B6",  "AfterDetailRow A7:D7 3",      "AfterDetail A2:D7",
        "AfterExport A1:D7 on Sheet1", "OnWorksheetCreate Sheet2",    "AfterHeader A1:D1",
        "AfterGroupTitle 0 A2:D2 A2",  "AfterGroupTitle 1 B3:D3 B3",  "AfterDetailRow A4:D4 4",
        "AfterDetail A2:D4",           "AfterExport A1:D4 on Sheet2",
    };
    EXPECT_EQ(log.lines, expected);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(1, "A2", "value"), "JABAR");
    EXPECT_EQ(xls.Cell(1, "B3", "value"), "Depok");
    EXPECT_EQ(xls.Cell(1, "C4", "value"), "n4");
    EXPECT_EQ(xls.Sheet(1, "rows.4.outline_level"), "2");
}

// --- Value kinds and number formats

struct KindCase {
    const char* name;
    FieldKind kind;
    Value value;
    const char* display_format;
    const char* type;        // as xlrd reads the cell
    const char* cell_value;  // as xls_dump prints it
    // The format string of the cell as read back, after the export has converted the display
    // format (for example nn to mm and ampm to AM/PM).
    const char* num_format;
    // Which fact holds cell_value; a time of day alone has no calendar date
    // for xlrd to print, so its stored number is compared instead.
    const char* value_key = "value";
};

// One single-record column per case, so case k lands in column k, row 2, under its header on row
// 1.
Column KindColumn(const KindCase& c) {
    Column column;
    column.name = c.name;
    column.kind = c.kind;
    column.values = {c.value};
    column.display_format = c.display_format;
    return column;
}

// The test walks this table by position to find each case's column, so reordering entries is safe
// but each must keep one column.
const KindCase kKindCases[] = {
    {"SMALLINT", FieldKind::kSmallInt, std::int64_t{12}, "", "number", "12", "General"},
    {"INTEGER", FieldKind::kInteger, std::int64_t{1234}, "#,##0", "number", "1234", "#,##0"},
    {"WORD", FieldKind::kWord, std::int64_t{7}, "0 \"pc\"", "number", "7", "0 \"pc\""},
    {"LARGEINT", FieldKind::kLargeInt, std::int64_t{9000000000}, "", "number", "9000000000", "General"},
    // "S" and "s" are escaped so that they are not read as seconds (the
    // format is 0.00 \Sk\s; xls_dump doubles each backslash).
    {"FLOAT", FieldKind::kFloat, 2.5, "0.00 Sks", "number", "2.5", "0.00 \\\\Sk\\\\s"},
    {"BCD", FieldKind::kBCD, 0.25, "0.000", "number", "0.25", "0.000"},
    {"FMTBCD", FieldKind::kFMTBCD, 12.75, "#,##0.00", "number", "12.75", "#,##0.00"},
    {"FMTBCDNULL", FieldKind::kFMTBCD, std::monostate{}, "", "blank", "null", "General"},
    // Currency: its format unescaped, or the default money format.
    {"CURRENCY", FieldKind::kCurrency, 1234.5, "", "number", "1234.5", "#,##0.00"},
    {"CURRENCYFMT", FieldKind::kCurrency, 99.0, "Rp #,##0", "number", "99", "Rp #,##0"},
    // Dates and times: the display format converted, or the process formats.
    {"DATE", FieldKind::kDate, DateValue{Day(2024, 3, 1)}, "", "date", "2024-03-01", "dd/mm/yyyy"},
    {"DATEFMT", FieldKind::kDate, DateValue{Day(2024, 3, 1)}, "d-mmm-yy", "date", "2024-03-01", "d-mmm-yy"},
    // 14:30 is 29/48 of a day.
    {"TIME", FieldKind::kTime, DateValue{Day(1899, 12, 30, 14, 30)}, "", "date", "0.6041666666666666",
     "hh:mm", "number"},
    {"TIMEFMT", FieldKind::kTime, DateValue{Day(1899, 12, 30, 14, 30)}, "h:nn ampm", "date",
     "0.6041666666666666", "h:mm AM/PM", "number"},
    {"DATETIME", FieldKind::kDateTime, DateValue{Day(2024, 3, 1, 14, 30)}, "", "date", "2024-03-01T14:30:00",
     "dd/mm/yyyy hh:mm"},
    {"MIDNIGHT", FieldKind::kDateTime, DateValue{Day(2024, 3, 1)}, "", "date", "2024-03-01", "dd/mm/yyyy"},
    {"DATETIMEFMT", FieldKind::kDateTime, DateValue{Day(2024, 3, 1, 9, 5)}, "yyyy-mm-dd hh:nn:ss.zzz", "date",
     "2024-03-01T09:05:00", "yyyy-mm-dd hh:mm:ss.000"},
    // A timestamp is a date with the date-and-time format, even at midnight;
    // a null timestamp is an empty cell (not day 0, 30/12/1899).
    {"TIMESTAMP", FieldKind::kTimestamp, DateValue{Day(2024, 3, 1)}, "", "date", "2024-03-01",
     "dd/mm/yyyy hh:mm"},
    {"TIMESTAMPTIME", FieldKind::kTimestamp, DateValue{Day(2024, 3, 1, 14, 30)}, "", "date",
     "2024-03-01T14:30:00", "dd/mm/yyyy hh:mm"},
    {"TIMESTAMPFMT", FieldKind::kTimestamp, DateValue{Day(2024, 3, 1, 9, 5)}, "yyyy-mm-dd hh:nn", "date",
     "2024-03-01T09:05:00", "yyyy-mm-dd hh:mm"},
    {"TIMESTAMPNULL", FieldKind::kTimestamp, std::monostate{}, "", "blank", "null", "dd/mm/yyyy hh:mm"},
    // A Boolean becomes the text of its edit text.
    {"BOOLEAN", FieldKind::kBoolean, true, "", "text", "True", "General"},
    {"TEXT", FieldKind::kString, std::string("Caf\xC3\xA9 \"A\\B\""), "", "text", "Caf\xC3\xA9 \"A\\\\B\"",
     "General"},
    {"TEXTNULL", FieldKind::kString, std::monostate{}, "", "blank", "null", "General"},
    {"APOSTROPHE", FieldKind::kString, std::string("'0012"), "", "text", "0012", "General"},
    {"FORMULA", FieldKind::kString, std::string("=1+2"), "", "text", "=1+2", "General"},
    {"OTHER", FieldKind::kOther, std::string("memo text"), "", "text", "memo text", "General"},
};

TEST_F(Dataset2ExcelExport, ValueKindsAndNumberFormatsByFieldKind) {
    std::vector<Column> columns;
    for (const KindCase& c : kKindCases) columns.push_back(KindColumn(c));
    FakeDataset data(columns);
    TDataset2Excel e;
    e.SetDataset(&data);
    const std::string file = folder_.File("kinds.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls["xlrd_log"], "0");
    int column = 0;
    for (const KindCase& c : kKindCases) {
        // ++column starts the count at 1, giving column A for the first case.
        const std::string cell = testsupport::ColumnName(++column) + "2";
        EXPECT_EQ(xls.Cell(0, cell, "type"), c.type) << c.name;
        // TIME cases use value_key "number", so 14:30 is compared as its stored fraction
        // 0.6041666666666666.
        EXPECT_EQ(xls.Cell(0, cell, c.value_key), c.cell_value) << c.name;
        EXPECT_EQ(xls.Cell(0, cell, "num_format"), c.num_format) << c.name;
        // Every written cell, a blank one too, gets the detail font.
        EXPECT_EQ(xls.Cell(0, cell, "font.height"), "200") << c.name;
    }
}

TEST_F(Dataset2ExcelExport, WithNumberFormatsDisabledBooleansStayBooleanAndDatesUnformatted) {
    // With number formats disabled every cell reads General: false stays a Boolean, 1 March 2024
    // is the bare serial 45352, and 2.5 loses its 0.00 format.
    const KindCase cases[] = {
        {"BOOLEAN", FieldKind::kBoolean, false, "", "bool", "false", "General"},
        {"DATE", FieldKind::kDate, DateValue{Day(2024, 3, 1)}, "", "number", "45352", "General"},
        {"FLOAT", FieldKind::kFloat, 2.5, "0.00", "number", "2.5", "General"},
    };
    std::vector<Column> columns;
    for (const KindCase& c : cases) columns.push_back(KindColumn(c));
    FakeDataset data(columns);
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetDisableFormat({TFormatOption::foNumberFormat});
    const std::string file = folder_.File("nonumbers.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    int column = 0;
    for (const KindCase& c : cases) {
        const std::string cell = testsupport::ColumnName(++column) + "2";
        EXPECT_EQ(xls.Cell(0, cell, "type"), c.type) << c.name;
        EXPECT_EQ(xls.Cell(0, cell, "value"), c.cell_value) << c.name;
        EXPECT_EQ(xls.Cell(0, cell, "num_format"), c.num_format) << c.name;
    }
}

TEST_F(Dataset2ExcelExport, ProcessFormatsStandInForMissingDisplayFormats) {
    Column when;
    when.name = "WHEN";
    when.kind = FieldKind::kDateTime;
    when.values = {DateValue{Day(2024, 3, 1, 8, 0)}};
    FakeDataset data({when});
    TDataset2Excel e;
    e.SetDataset(&data);
    // A date-time without a display format joins the date format and the time format with a space,
    // converting nn to mm and a/p to AM/PM.
    e.SetFormatSettings({"yyyy/mm/dd", "h:nn a/p"});
    const std::string file = folder_.File("process.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(0, "A2", "num_format"), "yyyy/mm/dd h:mm AM/PM");
}

TEST_F(Dataset2ExcelExport, DetailAlignmentFollowsTheFieldHeaderIsCentred) {
    Column left = TextColumn("L", Texts({"a"}));
    Column right = TextColumn("R", Texts({"b"}));
    right.alignment = vdb::Alignment::kRight;
    Column centre = TextColumn("C", Texts({"c"}));
    centre.alignment = vdb::Alignment::kCenter;
    FakeDataset data({left, right, centre});
    TDataset2Excel e;
    e.SetDataset(&data);
    const std::string file = folder_.File("align.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(0, "A2", "alignment.horizontal"), "left");
    EXPECT_EQ(xls.Cell(0, "B2", "alignment.horizontal"), "right");
    EXPECT_EQ(xls.Cell(0, "C2", "alignment.horizontal"), "center");
    // Detail cells sit at the bottom whatever the field alignment, while the header is centred
    // both ways.
    EXPECT_EQ(xls.Cell(0, "A2", "alignment.vertical"), "bottom");
    EXPECT_EQ(xls.Cell(0, "A1", "alignment.horizontal"), "center");
    EXPECT_EQ(xls.Cell(0, "A1", "alignment.vertical"), "center");
}

TEST_F(Dataset2ExcelExport, EightBitTextsFollowTheCharsetOfTheirCellKindsFont) {
    // A legacy Windows-1251 name in the header and a 1251 text in the
    // details; UTF-8 texts beside them stay as they are.
    Column legacy = TextColumn("\xC8\xCC\xDF", {std::string("\xCF\xF0\xE8")});  // "ИМЯ", "При"
    Column unicode = TextColumn("NAMA", {std::string("Caf\xC3\xA9")});
    FakeDataset data({legacy, unicode});
    TDataset2Excel e;
    e.SetDataset(&data);
    TFontDescription cyrillic;
    // Charset 204 goes into both header and detail fonts; texts that are valid UTF-8 are kept as
    // they are, the others are read in the charset of the font their cell kind uses.
    cyrillic.charset = 204;
    e.SetHeaderFont(cyrillic);
    e.SetDetailFont(cyrillic);
    const std::string file = folder_.File("charset.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(0, "A1", "value"), "\xD0\x98\xD0\x9C\xD0\xAF");
    EXPECT_EQ(xls.Cell(0, "A2", "value"), "\xD0\x9F\xD1\x80\xD0\xB8");
    EXPECT_EQ(xls.Cell(0, "B2", "value"), "Caf\xC3\xA9");
    EXPECT_EQ(xls.Cell(0, "A2", "font.charset"), "204");

    // With the default character set the same bytes are Windows-1252.
    TDataset2Excel western;
    western.SetDataset(&data);
    ASSERT_EQ(western.SaveToFile(file), 1);
    const ReadBack xls1252(file);
    ASSERT_EQ(xls1252.ExitCode(), 0) << xls1252.Output();
    EXPECT_EQ(xls1252.Cell(0, "A2", "value"), "\xC3\x8F\xC3\xB0\xC3\xA8");  // "Ïðè"
}

// --- Fonts, fills and borders

TEST_F(Dataset2ExcelExport, HeaderFontFillAndBordersAsTheProductMasterSetsThem) {
    FakeDataset data({TextColumn("PCODE", Texts({"P1", "P2"})), IntegerColumn("QTY", Integers({1, 2}))});
    TDataset2Excel e;
    e.SetDataset(&data);
    TFontDescription header;
    header.size = 8;
    // Colours are 0x00BBGGRR: 0x00FFFFFF reads back as #FFFFFF, and 0x000000FF elsewhere as
    // #FF0000.
    header.color = 0x00FFFFFF;
    e.SetHeaderFont(header);
    TFontDescription detail;
    detail.size = 8;
    detail.color = 0x00000000;
    e.SetDetailFont(detail);
    e.SetHeaderColor(0x00808040);
    e.SetDetailColor(0x00C0C0C0);  // kept, not applied
    e.SetHeaderBorderStyle(TBorderStyle::BorderStyleSingleThin);
    e.SetHeaderBorderColor(0x00000000);
    const std::string file = folder_.File("header.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();

    for (const char* cell : {"A1", "B1"}) {
        EXPECT_EQ(xls.Cell(0, cell, "font.name"), "Arial") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "font.height"), "160") << cell;
        // The description built here leaves bold unset, so the header drops from the default 700
        // to 400: the whole description replaces the default one.
        EXPECT_EQ(xls.Cell(0, cell, "font.weight"), "400") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "font.colour"), "#FFFFFF") << cell;
        // 0x808040 is R 40 G 80 B 80; the nearest palette colour (sum of
        // component distances) is 339966 at distance 13 + 25 + 26 = 64.
        EXPECT_EQ(xls.Cell(0, cell, "fill.pattern"), "1") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "fill.fore"), "#339966") << cell;
        for (const char* side : {"left", "top", "bottom"}) {
            EXPECT_EQ(xls.Cell(0, cell, std::string("border.") + side + ".style"), "thin") << cell << side;
            EXPECT_EQ(xls.Cell(0, cell, std::string("border.") + side + ".colour"), "#000000")
                << cell << side;
        }
    }
    // The edge A1 and B1 share is kept once, by B1's left edge.
    EXPECT_EQ(xls.Cell(0, "A1", "border.right.style"), "none");
    EXPECT_EQ(xls.Cell(0, "B1", "border.right.style"), "thin");

    // Details: detail font, no fill, no borders.
    EXPECT_EQ(xls.Cell(0, "A2", "font.height"), "160");
    EXPECT_EQ(xls.Cell(0, "A2", "font.colour"), "#000000");
    EXPECT_EQ(xls.Cell(0, "A2", "fill.pattern"), "0");
    EXPECT_EQ(xls.Cell(0, "A2", "border.top.style"), "none");
    EXPECT_EQ(xls.Cell(0, "B3", "border.bottom.style"), "none");
}

TEST_F(Dataset2ExcelExport, FontStylesAndSystemColours) {
    FakeDataset data({TextColumn("A", Texts({"x"}))});
    TDataset2Excel e;
    e.SetDataset(&data);
    TFontDescription detail;
    detail.name = "Tahoma";
    detail.size = 9;
    detail.color = 0x80000008;  // the window-text colour: black on this platform
    // All four style flags are on, read back as weight 700, italic, single underline and
    // strike-out.
    detail.style = {true, true, true, true};
    e.SetDetailFont(detail);
    const std::string file = folder_.File("styles.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls.Cell(0, "A2", "font.name"), "Tahoma");
    // 9 pt is read back as a height of 9 * 20 = 180.
    EXPECT_EQ(xls.Cell(0, "A2", "font.height"), "180");
    EXPECT_EQ(xls.Cell(0, "A2", "font.colour"), "#000000");
    EXPECT_EQ(xls.Cell(0, "A2", "font.weight"), "700");
    EXPECT_EQ(xls.Cell(0, "A2", "font.italic"), "true");
    EXPECT_EQ(xls.Cell(0, "A2", "font.underline"), "single");
    EXPECT_EQ(xls.Cell(0, "A2", "font.strikeout"), "true");
    EXPECT_EQ(xls.Cell(0, "A1", "font.colour"), "automatic");  // no colour set
}

TEST_F(Dataset2ExcelExport, BorderStylesOfHeaderAndDetailCells) {
    const struct {
        TBorderStyle style;
        const char* header;
        const char* detail;
    } cases[] = {
        {TBorderStyle::BorderStyleSingleHair, "hair", "hair"},
        {TBorderStyle::BorderStyleSingleThin, "thin", "thin"},
        {TBorderStyle::BorderStyleSingleThick, "thick", "thick"},
        {TBorderStyle::BorderStyleDouble, "double", "double"},
        {TBorderStyle::BorderStyleNone, "none", "none"},
    };
    FakeDataset data({TextColumn("A", Texts({"x", "y"}))});
    for (const auto& c : cases) {
        TDataset2Excel e;
        e.SetDataset(&data);
        e.SetHeaderBorderStyle(c.style);
        e.SetDetailBorderStyle(c.style);
        const std::string file = folder_.File("borders.xls");
        ASSERT_EQ(e.SaveToFile(file), 1);
        const ReadBack xls(file);
        ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
        // A one-column header has no neighbour to share an edge with, so all four sides are drawn.
        for (const char* side : {"left", "right", "top", "bottom"}) {
            EXPECT_EQ(xls.Cell(0, "A1", std::string("border.") + side + ".style"), c.header)
                << c.header << side;
        }
        // A2's top is the header's bottom and is not drawn twice; A3 likewise
        // leaves its top to A2's bottom.
        EXPECT_EQ(xls.Cell(0, "A2", "border.top.style"), "none");
        for (const char* side : {"left", "right", "bottom"}) {
            EXPECT_EQ(xls.Cell(0, "A2", std::string("border.") + side + ".style"), c.detail)
                << c.detail << side;
            EXPECT_EQ(xls.Cell(0, "A3", std::string("border.") + side + ".style"), c.detail)
                << c.detail << side;
        }
        EXPECT_EQ(xls.Cell(0, "A3", "border.top.style"), "none");
    }
}

TEST_F(Dataset2ExcelExport, DetailTopEdgeIsDrawnWhenNothingAboveDrawsIt) {
    FakeDataset data({TextColumn("A", Texts({"x", "y"}))});
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetDetailBorderStyle(TBorderStyle::BorderStyleSingleThin);
    e.SetDetailBorderColor(0x000000FF);  // red
    const std::string file = folder_.File("top.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    for (const char* side : {"left", "right", "top", "bottom"}) {
        EXPECT_EQ(xls.Cell(0, "A2", std::string("border.") + side + ".style"), "thin") << side;
        EXPECT_EQ(xls.Cell(0, "A2", std::string("border.") + side + ".colour"), "#FF0000") << side;
    }
    // A3's top would be A2's bottom, already drawn, so it stays none while A3's own bottom carries
    // the colour.
    EXPECT_EQ(xls.Cell(0, "A3", "border.top.style"), "none");
    EXPECT_EQ(xls.Cell(0, "A3", "border.bottom.colour"), "#FF0000");
}

TEST_F(Dataset2ExcelExport, ABorderColourWithoutAStyleStillDrawsColouredEdges) {
    FakeDataset data({TextColumn("A", Texts({"x"}))});
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetDetailBorderColor(0x000000FF);
    e.SetHeaderBorderColor(0x000000FF);  // the header needs a style for it
    const std::string file = folder_.File("colouronly.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // A colour alone gives detail cells thin coloured edges, but the header draws nothing without
    // a style.
    EXPECT_EQ(xls.Cell(0, "A1", "border.bottom.style"), "none");
    EXPECT_EQ(xls.Cell(0, "A2", "border.bottom.style"), "thin");
    EXPECT_EQ(xls.Cell(0, "A2", "border.bottom.colour"), "#FF0000");
    EXPECT_EQ(xls.Cell(0, "A2", "border.top.colour"), "#FF0000");
}

TEST_F(Dataset2ExcelExport, GroupRowBordersBoxTheTitleRow) {
    FakeDataset data(
        RegionCityRecords(Texts({"JABAR", "JATIM"}), Texts({"Bogor", "Depok"}), Texts({"n1", "n2"})));
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetExportHeader(false);
    // With no header, the CITY title is the first row of the sheet and spans B1:D1, from the
    // group's column to the last one.
    e.SetGroupFields({"CITY"});
    e.SetGroupBorderStyle(TBorderStyle::BorderStyleSingleThin);
    const std::string file = folder_.File("groupborders.xls");
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // Title row B1:D1: top and bottom on every cell, left on B, right on D.
    EXPECT_EQ(xls.Cell(0, "B1", "border.left.style"), "thin");
    EXPECT_EQ(xls.Cell(0, "C1", "border.left.style"), "none");
    EXPECT_EQ(xls.Cell(0, "D1", "border.right.style"), "thin");
    EXPECT_EQ(xls.Cell(0, "C1", "border.top.style"), "thin");
    EXPECT_EQ(xls.Cell(0, "C1", "border.bottom.style"), "thin");
    // The second title (second record on the sheet) gets its top edge too.
    EXPECT_EQ(xls.Cell(0, "C3", "border.top.style"), "thin");
    // The second title follows the first title (row 1) and its record (row 2), so it sits on row
    // 3.
    EXPECT_EQ(xls.Cell(0, "B3", "value"), "Depok");
}

TEST_F(Dataset2ExcelExport, DisabledFormattingKinds) {
    FakeDataset data({IntegerColumn("N", Integers({5}))});
    // Each run uses a fresh exporter with the same red header fill and thin borders, differing
    // only in which formatting is disabled.
    const auto run = [&](TFormatOptions disabled) {
        TDataset2Excel e;
        e.SetDataset(&data);
        e.SetHeaderColor(0x000000FF);
        e.SetHeaderBorderStyle(TBorderStyle::BorderStyleSingleThin);
        e.SetDetailBorderStyle(TBorderStyle::BorderStyleSingleThin);
        e.SetDisableFormat(disabled);
        const std::string file = folder_.File("disabled.xls");
        EXPECT_EQ(e.SaveToFile(file), 1);
        return ReadBack(file);
    };
    {
        // No fonts: no header fill either.
        const ReadBack xls = run({TFormatOption::foFont});
        ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
        EXPECT_EQ(xls.Cell(0, "A1", "font.weight"), "400");
        EXPECT_EQ(xls.Cell(0, "A1", "fill.pattern"), "0");
        EXPECT_EQ(xls.Cell(0, "A1", "border.top.style"), "thin");
        // Alignment is not disabled in this run, so the integer column stays right-aligned.
        EXPECT_EQ(xls.Cell(0, "A2", "alignment.horizontal"), "right");
    }
    {
        const ReadBack xls = run({TFormatOption::foBorders, TFormatOption::foAlignment});
        ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
        EXPECT_EQ(xls.Cell(0, "A1", "fill.fore"), "#FF0000");
        EXPECT_EQ(xls.Cell(0, "A1", "border.top.style"), "none");
        EXPECT_EQ(xls.Cell(0, "A2", "border.bottom.style"), "none");
        // Disabling alignment gives "general" even to the header, which is otherwise centred.
        EXPECT_EQ(xls.Cell(0, "A1", "alignment.horizontal"), "general");
        EXPECT_EQ(xls.Cell(0, "A2", "alignment.horizontal"), "general");
    }
}

// --- Save results, abort and failures

TEST_F(Dataset2ExcelExport, SaveResults) {
    FakeDataset data({TextColumn("A", Texts({"x"}))});
    // Each case also checks the workbook is released whatever the result; the extension match
    // ignores case, so OK.XLS is written like ok.xls.
    const struct {
        std::string file;
        int result;
    } cases[] = {
        {folder_.File("ok.xls"), 1},
        {folder_.File("OK.XLS"), 1},
        {"", -1},  // no name
        {"   ", -1},
        {folder_.File("missing/x.xls"), -2},  // folder not there
        {folder_.File("other.xlsx"), -1},     // formats not built
        {folder_.File("page.html"), -1},
    };
    for (const auto& c : cases) {
        TDataset2Excel e;
        e.SetDataset(&data);
        EXPECT_EQ(e.SaveToFile(c.file), c.result) << c.file;
        EXPECT_EQ(e.Workbook(), nullptr) << c.file;
    }
    // Proves the upper-case name produced a readable file, not just a return of 1.
    EXPECT_EQ(ReadBack(folder_.File("OK.XLS")).ExitCode(), 0);
}

TEST_F(Dataset2ExcelExport, NoWorkbookAtSaveTimeGivesMinusOne) {
    FakeDataset data({TextColumn("A", Texts({"x"}))});
    TDataset2Excel e;
    e.SetDataset(&data);
    // Clearing the workbook in the last event leaves the save nothing to write: -1 and no file.
    e.AfterExport = [](TDataset2Excel& sender, const xls::IXLSRange&) { sender.SetWorkbook(nullptr); };
    const std::string file = folder_.File("none.xls");
    EXPECT_EQ(e.SaveToFile(file), -1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Dataset2ExcelExport, AbortFromAnyEventGivesMinus100AndReleasesTheWorkbook) {
    FakeDataset data({TextColumn("A", Texts({"x", "y", "z"}))});
    const std::vector<std::string> places = {"OnWorksheetCreate", "AfterHeaderCell", "AfterDetailCell",
                                             "AfterDetailRow",    "AfterDetail",     "AfterExport"};
    for (const std::string& place : places) {
        // Each pass restarts on position 2, so the position restore is checked after every abort
        // point.
        data.MoveTo(2);
        TDataset2Excel e;
        e.SetDataset(&data);
        const auto abort_here = [&](const std::string& name) {
            if (name == place) Abort();
        };
        e.OnWorksheetCreate = [&](TDataset2Excel&, const xls::IXLSWorksheet&) {
            abort_here("OnWorksheetCreate");
        };
        e.AfterHeaderCell = [&](TDataset2Excel&, const xls::IXLSRange&, int, vdb::Field&) {
            abort_here("AfterHeaderCell");
        };
        e.AfterDetailCell = [&](TDataset2Excel&, const xls::IXLSRange&, std::int64_t row, int, vdb::Field&) {
            // Aborting only on the second record means one record is already on the sheet when the
            // export stops.
            if (row == 2) abort_here("AfterDetailCell");
        };
        e.AfterDetailRow = [&](TDataset2Excel&, const xls::IXLSRange&, std::int64_t) {
            abort_here("AfterDetailRow");
        };
        e.AfterDetail = [&](TDataset2Excel&, const xls::IXLSRange&) { abort_here("AfterDetail"); };
        e.AfterExport = [&](TDataset2Excel&, const xls::IXLSRange&) { abort_here("AfterExport"); };
        const std::string file = folder_.File("aborted.xls");
        // -100 whichever event aborts, even AfterExport after the whole block is written; no file
        // is created and the workbook is released.
        EXPECT_EQ(e.SaveToFile(file), -100) << place;
        EXPECT_FALSE(std::filesystem::exists(file)) << place;
        EXPECT_EQ(e.Workbook(), nullptr) << place;
        EXPECT_EQ(data.RecordIndex(), 2) << place;
        EXPECT_EQ(data.ControlsDisabledCount(), 0) << place;
    }
}

TEST_F(Dataset2ExcelExport, OtherErrorsPropagateAndTheNextSaveAddsItsSheetToTheKeptWorkbook) {
    FakeDataset data({TextColumn("A", Texts({"x", "y", "z"}))});
    data.MoveTo(1);
    TDataset2Excel e;
    e.SetDataset(&data);
    bool fail = true;
    e.AfterDetailRow = [&](TDataset2Excel&, const xls::IXLSRange&, std::int64_t row) {
        // The throw comes after the second record's row is written, which is why Sheet1 ends with
        // y on row 3.
        if (fail && row == 2) throw std::runtime_error("handler failed");
    };
    const std::string file = folder_.File("kept.xls");
    EXPECT_THROW(
        {
            try {
                e.SaveToFile(file);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "handler failed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(data.RecordIndex(), 1);
    EXPECT_EQ(data.ControlsDisabledCount(), 0);
    // Unlike Abort, another exception leaves the workbook held by the exporter, so the next save
    // reuses it.
    ASSERT_NE(e.Workbook(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));

    fail = false;
    ASSERT_EQ(e.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // The retry adds Sheet2 with a full export instead of replacing Sheet1: x, y and z land on
    // rows 2 to 4.
    ASSERT_EQ(xls["sheets"], "2");
    EXPECT_EQ(xls.Sheet(0, "name"), "Sheet1");
    EXPECT_EQ(xls.Cell(0, "A3", "value"), "y");  // the partly written sheet
    // Header plus the two records written before the throw.
    EXPECT_EQ(xls.Sheet(0, "nrows"), "3");
    EXPECT_EQ(xls.Sheet(1, "name"), "Sheet2");
    EXPECT_EQ(xls.Cell(1, "A4", "value"), "z");
}

TEST(Dataset2ExcelFailures, NoOrClosedDatasetIsAClearError) {
    FakeDataset data({TextColumn("A", Texts({"x"}))});
    TDataset2Excel e;
    // No dataset has been set at all.
    EXPECT_THROW(e.SaveToFile("x.xls"), EDataset2Excel);
    e.SetDataset(&data);
    data.SetActive(false);
    // A dataset that is set but inactive is refused the same way.
    EXPECT_THROW(e.SaveToFile("x.xls"), EDataset2Excel);
    data.SetActive(true);

    // Neither refusal leaves the dataset's controls disabled.
    EXPECT_EQ(data.ControlsDisabledCount(), 0);
}

// A block whose fields run past column IV, or whose start row leaves no row
// for a record, is refused with a clear error and no file; one that just
// fits is written.
TEST(Dataset2ExcelFailures, BlocksThatDoNotFitASheetAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::uint16_t start_row;
        std::uint16_t start_col;
        int fields;
        bool header;
        const char* error;  // a part of the message, or null when it fits
    };
    // Column IV is zero-based 255: start 253 with 3 fields uses 253 to 255 and fits, while 254
    // would need 256. With no header, StartRow 65534 puts the record on row 65535, the last row
    // the default RowsPerSheet allows; a header there, or a start of 65535, leaves no row for a
    // record.
    const Case cases[] = {
        {"last three columns", 0, 253, 3, true, nullptr},
        {"one column past IV", 0, 254, 3, true, "past column IV"},
        {"far past IV", 0, 16384, 1, true, "past column IV"},
        {"record on the last row", 65534, 0, 1, false, nullptr},
        {"header on the last row", 65534, 0, 1, true, "no room for records"},
        {"start on the last row", 65535, 0, 1, false, "no room for records"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> columns;
        for (int i = 0; i < c.fields; ++i)
            columns.push_back(TextColumn("F" + std::to_string(i), Texts({"x"})));
        FakeDataset data(columns);
        TDataset2Excel e;
        e.SetDataset(&data);
        e.SetStartRow(c.start_row);
        e.SetStartCol(c.start_col);
        e.SetExportHeader(c.header);
        const std::string file = folder.File(std::string(c.name) + ".xls");
        if (c.error == nullptr) {
            EXPECT_EQ(e.SaveToFile(file), 1);
            EXPECT_TRUE(std::filesystem::exists(file));
            continue;
        }
        try {
            e.SaveToFile(file);
            ADD_FAILURE() << "no error";
        } catch (const EDataset2Excel& error) {
            // Only part of the message is matched, so the wording around it may change.
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
        // The check runs before anything is written: no file, and the controls are enabled again.
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(data.ControlsDisabledCount(), 0);
    }
}

// --- Exporting into a workbook the caller holds

TEST(Dataset2ExcelInto, ASecondBlockGoesStartRowRowsBelowTheLastUsedRow) {
    FakeDataset data({TextColumn("A", Texts({"x", "y"}))});
    TDataset2Excel e;
    e.SetDataset(&data);
    e.SetStartRow(1);
    // A workbook built outside the exporter; SetWorkbook hands it over, and Export writes into it
    // without saving anything.
    const xls::IXLSWorkBook book = xls::CreateWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    sheet->Range("B2", "C4").SetValue("used");
    e.SetWorkbook(book);
    int created = 0;
    e.OnWorksheetCreate = [&](TDataset2Excel&, const xls::IXLSWorksheet&) { ++created; };

    // Not a new sheet: below the used rows 2-4, one free row, header on 6.
    e.Export(false);
    EXPECT_EQ(created, 0);
    // RowBase is zero-based: the last used row 4 plus StartRow 1 gives 5, so the header lands on
    // row 6 and the records on 7 and 8.
    EXPECT_EQ(e.RowBase(), 5);
    EXPECT_EQ(sheet->Range("A6").Value().TextUtf8(), "A");
    EXPECT_EQ(sheet->Range("A8").Value().TextUtf8(), "y");

    // Explicit bases.
    e.Export(false, 20, 3);
    // Explicit bases 20 and 3 are a zero-based row and column: header at D21, first record at D22.
    EXPECT_EQ(sheet->Range("D21").Value().TextUtf8(), "A");
    EXPECT_EQ(sheet->Range("D22").Value().TextUtf8(), "x");

    // A sheet holding one cell counts as empty: the block starts at StartRow.
    const xls::IXLSWorkBook single = xls::CreateWorkbook();
    const xls::IXLSWorksheet only = single->Worksheets()->Add();
    only->Range("E9").SetValue("one");
    e.SetWorkbook(single);
    e.Export(false);
    // With a single used cell the sheet counts as empty, so RowBase is StartRow itself and the
    // header goes on A2.
    EXPECT_EQ(e.RowBase(), 1);
    EXPECT_EQ(only->Range("A2").Value().TextUtf8(), "A");
}

}  // namespace
}  // namespace velora
