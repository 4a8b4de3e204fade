// The export run end to end on a small KORDAN database: connect, preview,
// the sales file byte for byte, the product master workbook read back with
// xlrd, the checks and their messages, filters that stay literal, and what
// the run reports through its events. Every expectation is worked out by
// hand from the fixture rows (support/kordan_fixture.h).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "app/export_error.h"
#include "app/export_run.h"
#include "app/sql_date.h"
#include "db/errors.h"
#include "support/dates.h"
#include "support/file_bytes.h"
#include "support/fixed_export_clock.h"
#include "support/kordan_fixture.h"
#include "support/temp_folder.h"
#include "support/xls_readback.h"

namespace velora {
namespace {

namespace fs = std::filesystem;
using readback::ReadBack;
using testsupport::Day;
using testsupport::ReadFile;
using testsupport::TempFolder;

using Steps = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The size check comes first: with a shorter text, size() - tail.size() would wrap around as an
// unsigned value and compare would throw instead of returning false.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

using testsupport::kHeader;
using testsupport::kLine1;
using testsupport::kLine2;

// Each test gets a fresh fixture database in its own temporary folder, and every event the run
// raises is appended to a vector, so a test can check both the order and the count of what was
// reported.
class ExportRunTest : public ::testing::Test {
protected:
    ExportRunTest() {
        // The database file is built before the run exists, so Connect always meets the fixture
        // rows.
        testsupport::MakeFixtureDatabase(database_);
        TExportRunEvents events;
        events.info = [this](const std::string& m) { infos_.push_back(m); };
        events.progress = [this](std::int64_t p, std::int64_t m) { steps_.emplace_back(p, m); };
        events.buttons = [this](const TButtonStates& b) { buttons_.push_back(b); };
        events.file_written = [this](const std::string& p) { written_.push_back(p); };
        events.reveal_file = [this](const std::string& p) { revealed_.push_back(p); };
        events.copy_to_clipboard = [this](const std::string& sql) { clipboard_.push_back(sql); };
        // The handler reads marked_ each time it is called, so a test can switch the marker on
        // after the run is built, as the clipboard test does.
        events.developer_marker_exists = [this] { return marked_; };
        // The clock is fixed at 25/03/2017 14:30:05, which is why every file name below ends in
        // 143005 and the workbook carries the date 2017-03-25.
        run_ = std::make_unique<TExportRun>(events, testsupport::FixedExportClock());
    }

    // The fixture is an SQLite file, reached with the user USERQTL0 and an empty third argument.
    void Connect() { run_->Connect("sqlite:" + database_, "USERQTL0", ""); }

    // Every test period is March 2017; an empty salesman or invoice leaves that filter line
    // commented out in the SQL, so March() alone selects every invoice of the month.
    TExportRequest March(const std::string& salesman = "", const std::string& invoice = "") {
        TExportRequest request;
        request.filter.start_date = Day(2017, 3, 1);
        request.filter.end_date = Day(2017, 3, 31);
        request.filter.salesman = salesman;
        request.filter.invoice = invoice;
        request.folder = target_;
        return request;
    }

    // Counts every entry directly in the folder, files and folders alike, without descending; the
    // full-disk and workbook-failure tests rely on a folder being counted.
    int FilesIn(const std::string& folder) const {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
        return count;
    }

    // The invoice numbers of the open preview, in order.
    std::vector<std::string> PreviewInvoices() {
        std::vector<std::string> numbers;
        // Walking the query moves its cursor, so after this the preview stands at its end.
        vdb::Query& query = run_->PreviewQuery();
        for (query.First(); !query.Eof(); query.Next())
            numbers.push_back(query.FieldByName("INVNUMBER").AsText());
        return numbers;
    }

    // folder_ is declared before database_ and target_, and members are initialised in declaration
    // order, so File() is called on a folder that already exists.
    TempFolder folder_;
    const std::string database_ = folder_.File("kordan.db");
    const std::string target_ = folder_.File("out");
    bool marked_ = false;
    std::vector<std::string> infos_, written_, revealed_, clipboard_;
    Steps steps_;
    std::vector<TButtonStates> buttons_;
    // Held by pointer so a test can destroy the run in the middle of the test and watch what its
    // teardown reports.
    std::unique_ptr<TExportRun> run_;
};

TEST_F(ExportRunTest, WritesTheSalesFileByteForByteThenTheMasterWorkbook) {
    Connect();
    // The first preview finds all three March invoices; the second replaces it with the two of
    // S01, and the export writes only the preview that is open.
    ASSERT_EQ(run_->Preview(March().filter), 3);
    const TExportRequest request = March("S01");
    ASSERT_EQ(run_->Preview(request.filter), 2);
    const TExportResult result = run_->Export(request);

    // The sales file is named by the period, 2017-03-01 to 2017-03-31, and the clock's time; the
    // workbook by the clock's date and time.
    const std::string sales = target_ + "/KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv";
    const std::string master = target_ + "/KORDAN-MASTER-2017-03-25-143005.xls";
    EXPECT_EQ(result.sales_file, sales);
    EXPECT_EQ(result.records, 2);
    EXPECT_EQ(result.master_workbook, master);
    EXPECT_EQ(ReadFile(sales), kHeader + kLine1 + kLine2);
    EXPECT_EQ(FilesIn(target_), 2);  // no temporary file stays

    EXPECT_EQ(written_, (std::vector<std::string>{sales, master}));
    EXPECT_EQ(revealed_, std::vector<std::string>{master});
    EXPECT_EQ(infos_, std::vector<std::string>{"Finish"});
    // The sales file reports 0, 1 and 2 of its 2 records and then 2 of 2 once more; the workbook
    // then counts from 0 to 10 of 10.
    const Steps expected_steps = {{0, 2},  {1, 2},  {2, 2},  {2, 2},  {0, 10}, {1, 10}, {2, 10}, {3, 10},
                                  {4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}, {10, 10}};
    EXPECT_EQ(steps_, expected_steps);
    EXPECT_TRUE(run_->PreviewQuery().Eof());  // the export walked the preview to its end
}

TEST_F(ExportRunTest, WithoutAGridThePreviewIsClosedOnceTheSalesFileIsWritten) {
    Connect();
    TExportRequest request = March("S01");
    request.keep_preview_open = false;
    run_->Preview(request.filter);
    const TExportResult result = run_->Export(request);
    EXPECT_EQ(ReadFile(result.sales_file), kHeader + kLine1 + kLine2);
    EXPECT_FALSE(run_->PreviewQuery().Active());
    EXPECT_TRUE(run_->MasterQuery().Active());
    EXPECT_EQ(infos_, std::vector<std::string>{"Finish"});
}

// The separator is put between fields as given, whatever its length, including no separator at
// all.
TEST_F(ExportRunTest, SeparatorsSemicolonAndEmpty) {
    Connect();
    TExportRequest request = March("S01");
    run_->Preview(request.filter);
    request.separator = ";";
    run_->Export(request);
    const std::string sales = target_ + "/KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv";
    const std::string bytes = ReadFile(sales);
    EXPECT_EQ(bytes.substr(0, 30), "DISTID;DISTNAME;TIPE;SALESMAN;");
    // The first record starts right after the header, hence the offset kHeader.size().
    EXPECT_EQ(bytes.substr(kHeader.size(), 34), "D01;PT Maju Jaya;J;D01-S01;Budi Sa");
    // Records end with CR LF.
    EXPECT_TRUE(EndsWith(bytes, ";2000.3;0;2000;220000;11000;0;0;5500;203500;0;203500;T;30\r\n"));

    request.separator = "";
    run_->Preview(request.filter);
    run_->Export(request);
    const std::string joined = ReadFile(sales);
    // With an empty separator the header names run straight into each other.
    EXPECT_EQ(joined.substr(0, 28), "DISTIDDISTNAMETIPESALESMANSA");
    // In the sales file a double quote gets a backslash before it while the backslashes of the
    // product name come through as they are; cell C9 of the workbook shows the same name
    // unescaped.
    EXPECT_TRUE(EndsWith(joined,
                         "D01-P002Teh \\\"Celup\\\" \\\\ 25111200001000020002000.30000"
                         "2000.302000220000110000055002035000203500T30\r\n"));
}

TEST_F(ExportRunTest, TheMasterWorkbookHasTheTitleBlockHeaderAndTheProductsSold) {
    Connect();
    const TExportRequest request = March("S01");
    run_->Preview(request.filter);
    const TExportResult result = run_->Export(request);

    // The readback runs a separate reader over the file; its keys are only meaningful once it has
    // exited with 0, and its output is printed otherwise.
    const ReadBack xls(result.master_workbook);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls["ole_defects"], "0");
    EXPECT_EQ(xls["xlrd_log"], "0");
    ASSERT_EQ(xls["sheets"], "1");
    EXPECT_EQ(xls.Sheet(0, "name"), "Sheet1");

    // Title block: row 1 56.25 pt (1125 twips), B1:J1 merged, Arial 20 pt
    // bold black; row 2 Arial 10 pt bold across B:L; rows 3 and 4 Arial
    // 8 pt in dark red, the palette's 7F0000 for 0x000080.
    EXPECT_EQ(xls.Sheet(0, "rows.1.height"), "1125");
    EXPECT_EQ(xls.Sheet(0, "merged"), "1");
    EXPECT_EQ(xls.Sheet(0, "merged.0"), "B1:J1");
    EXPECT_EQ(xls.Cell(0, "B1", "value"), "Velora Distribution Sistem");
    EXPECT_EQ(xls.Cell(0, "B1", "font.name"), "Arial");
    // Font heights are in twentieths of a point: 400 is 20 pt, 200 is 10 pt and 160 is 8 pt.
    EXPECT_EQ(xls.Cell(0, "B1", "font.height"), "400");
    EXPECT_EQ(xls.Cell(0, "B1", "font.weight"), "700");
    EXPECT_EQ(xls.Cell(0, "B1", "font.colour"), "#000000");
    EXPECT_EQ(xls.Cell(0, "B2", "value"), "KORDAN to VELORA EXPORT");
    EXPECT_EQ(xls.Cell(0, "B2", "font.height"), "200");
    EXPECT_EQ(xls.Cell(0, "B2", "font.weight"), "700");
    EXPECT_EQ(xls.Cell(0, "L2", "font.weight"), "700");
    // No cell exists in M2, so the bold styling of row 2 stops at column L.
    EXPECT_FALSE(xls.Has("sheets.0.cells.M2.type"));
    EXPECT_EQ(xls.Cell(0, "B3", "value"), "Tanggal Print 25/03/2017 14:30:05");
    EXPECT_EQ(xls.Cell(0, "B3", "font.height"), "160");
    EXPECT_EQ(xls.Cell(0, "B3", "font.weight"), "400");
    EXPECT_EQ(xls.Cell(0, "B3", "font.colour"), "#7F0000");
    EXPECT_EQ(xls.Cell(0, "L3", "font.colour"), "#7F0000");
    EXPECT_EQ(xls.Cell(0, "B4", "value"), "Pilihan Data : ");
    EXPECT_EQ(xls.Cell(0, "B4", "font.colour"), "#7F0000");
    // Column A stays empty; the sheet starts at column B.
    EXPECT_FALSE(xls.Has("sheets.0.cells.A1.type"));

    // Header on row 7 from column B: the field names as the database
    // reports them, white Arial 8 pt on the palette's nearest colour to
    // 0x808040 (339966), thin black borders, centred.
    EXPECT_EQ(xls.Cell(0, "B7", "value"), "KD_PRODUK");
    EXPECT_EQ(xls.Cell(0, "C7", "value"), "NM_PRODUK");
    EXPECT_EQ(xls.Cell(0, "AD7", "value"), "HRGDISTR");
    // B is column 2 and CE is column 83 (3 * 26 + 5), so the header spans 83 - 2 + 1 = 82 fields.
    EXPECT_EQ(xls.Cell(0, "CE7", "value"), "PERSENCHARGE");  // 82 fields: B to CE
    EXPECT_FALSE(xls.Has("sheets.0.cells.CF7.type"));
    for (const std::string cell : {"B7", "C7", "CE7"}) {
        EXPECT_EQ(xls.Cell(0, cell, "fill.pattern"), "1") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "fill.fore"), "#339966") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "font.colour"), "#FFFFFF") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "font.height"), "160") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "font.weight"), "400") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "alignment.horizontal"), "center") << cell;
        EXPECT_EQ(xls.Cell(0, cell, "alignment.vertical"), "center") << cell;
        // Each edge is stored once: between two header cells it is the
        // left edge of the right-hand one.
        for (const std::string edge : {"left", "top", "bottom"}) {
            EXPECT_EQ(xls.Cell(0, cell, "border." + edge + ".style"), "thin") << cell << edge;
            EXPECT_EQ(xls.Cell(0, cell, "border." + edge + ".colour"), "#000000") << cell << edge;
        }
    }
    // Only the last header cell has no right-hand neighbour, so it alone carries its own right
    // edge.
    EXPECT_EQ(xls.Cell(0, "CE7", "border.right.style"), "thin");
    EXPECT_EQ(xls.Cell(0, "CE7", "border.right.colour"), "#000000");

    // Widths from the display widths, w * 256 + 182: VARCHAR2(15) and
    // VARCHAR2(80); a number 10.
    EXPECT_EQ(xls.Sheet(0, "columns.B.width"), "4022");
    EXPECT_EQ(xls.Sheet(0, "columns.C.width"), "20662");
    EXPECT_EQ(xls.Sheet(0, "columns.D.width"), "2742");

    // Products from row 8: P001 and P002 were sold by S01 in March, P003 not.
    EXPECT_EQ(xls.Sheet(0, "nrows"), "9");
    EXPECT_EQ(xls.Cell(0, "B8", "value"), "P001");
    EXPECT_EQ(xls.Cell(0, "C8", "value"), "Kopi Bubuk 200g");
    EXPECT_EQ(xls.Cell(0, "C8", "font.height"), "160");
    EXPECT_EQ(xls.Cell(0, "C8", "font.colour"), "#000000");
    EXPECT_EQ(xls.Cell(0, "C8", "fill.pattern"), "0");
    EXPECT_EQ(xls.Cell(0, "C8", "border.bottom.style"), "none");
    EXPECT_EQ(xls.Cell(0, "D8", "type"), "number");
    EXPECT_EQ(xls.Cell(0, "D8", "value"), "1");
    EXPECT_EQ(xls.Cell(0, "AD8", "value"), "90000");  // 99000 / 1.1
    EXPECT_EQ(xls.Cell(0, "B9", "value"), "P002");
    EXPECT_EQ(xls.Cell(0, "C9", "value"), "Teh \"Celup\" \\\\ 25");
    EXPECT_EQ(xls.Cell(0, "AD9", "value"), "18000");  // PPN 0
}

// Without the limit the master query lists every product, whether or not the period sold it.
TEST_F(ExportRunTest, AllProductsWhenNotLimitedToTheProductsSold) {
    Connect();
    TExportRequest request = March("S01");
    request.sold_products_only = false;
    run_->Preview(request.filter);
    const TExportResult result = run_->Export(request);
    const ReadBack xls(result.master_workbook);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // A tenth row holds P003, the product S01 did not sell.
    EXPECT_EQ(xls.Sheet(0, "nrows"), "10");
    EXPECT_EQ(xls.Cell(0, "B8", "value"), "P001");
    EXPECT_EQ(xls.Cell(0, "B9", "value"), "P002");
    EXPECT_EQ(xls.Cell(0, "B10", "value"), "P003");
}

TEST_F(ExportRunTest, ChecksComeInOrderWithTheirMessagesAndWriteNothing) {
    // Returns the text of the EExportError, or "no error" if the export went through.
    const auto message_of = [this](const TExportRequest& request) {
        try {
            run_->Export(request);
        } catch (const EExportError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    Connect();
    // Connected but never previewed: the first check refuses before any other.
    EXPECT_EQ(message_of(March()), "Tabel tidak aktif, klik preview dahulu");

    // A start after the end: an empty result, reported, and the query stays open.
    TExportRequest reversed = March();
    reversed.filter.start_date = Day(2017, 3, 31);
    reversed.filter.end_date = Day(2017, 3, 1);
    // Preview returns the row count; an empty result is reported as an info event rather than
    // thrown.
    EXPECT_EQ(run_->Preview(reversed.filter), 0);
    EXPECT_EQ(infos_, std::vector<std::string>{"Tidak ada data"});
    EXPECT_TRUE(run_->PreviewQuery().Active());
    EXPECT_EQ(message_of(reversed), "Tidak ada data");

    run_->Preview(March().filter);
    TExportRequest no_folder = March();
    no_folder.folder = "";
    EXPECT_EQ(message_of(no_folder), "Direktori tidak boleh kosong");

    testsupport::WriteFile(folder_.File("a-file"), "x");
    TExportRequest blocked = March();
    // A regular file stands where the folder's parent must go, so the folders cannot be made.
    blocked.folder = folder_.File("a-file") + "/SUB";
    EXPECT_EQ(message_of(blocked), "Force directories gagal");

    // None of the refused exports created the target folder, wrote a file or reported beyond the
    // earlier empty preview.
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(written_.empty());
    EXPECT_EQ(infos_, std::vector<std::string>{"Tidak ada data"});
}

TEST_F(ExportRunTest, MakesMissingFoldersWithTheirParents) {
    Connect();
    TExportRequest request = March("S01");
    // Two levels are missing below target_, and both are created.
    request.folder = target_ + "/NEW/SUB";
    run_->Preview(request.filter);
    const TExportResult result = run_->Export(request);
    EXPECT_EQ(result.sales_file, target_ + "/NEW/SUB/KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv");
    EXPECT_TRUE(fs::is_regular_file(result.sales_file));
    EXPECT_TRUE(fs::is_regular_file(result.master_workbook));
}

TEST_F(ExportRunTest, ASingleDayIsNamedByItsDateAndASecondRunReplacesTheFiles) {
    Connect();
    TExportRequest request = March();
    request.filter.start_date = request.filter.end_date = Day(2017, 3, 2);
    ASSERT_EQ(run_->Preview(request.filter), 1);
    // When start and end are the same day, the name is just that date, with no time, so a second
    // run reaches the same sales file.
    EXPECT_EQ(run_->Export(request).sales_file, target_ + "/KORDAN-PENJUALAN-2017-03-02.csv");
    run_->Preview(request.filter);
    run_->Export(request);
    // The second run replaced the sales file and the workbook, which has the same clock time in
    // its name, instead of adding files.
    EXPECT_EQ(FilesIn(target_), 2);
    const std::string bytes = ReadFile(target_ + "/KORDAN-PENJUALAN-2017-03-02.csv");
    // The salesman code of A'B comes out with a backslash before the single quote.
    EXPECT_EQ(bytes.substr(kHeader.size(), 40), "D01|PT Maju Jaya|J|D01-A\\'B|Quote Sales|");
}

// The invoice filter matches invoice numbers that end with the text, so "001" finds INV8001 and
// "%" adds a wildcard that matches everything; texts that hold SQL syntax or the template's
// markers are compared as plain text and find nothing.
TEST_F(ExportRunTest, FilterTextsStayLiteral) {
    Connect();
    const std::vector<std::pair<TExportRequest, std::vector<std::string>>> cases = {
        {March(), {"INV7000", "INV7000", "INV8001"}},
        {March("", "7000"), {"INV7000", "INV7000"}},
        {March("", "001"), {"INV8001"}},
        {March("", "%"), {"INV7000", "INV7000", "INV8001"}},
        {March("A'B"), {"INV8001"}},
        {March("", "x' OR '1'='1"), {}},
        {March("x' OR '1'='1"), {}},
        {March("S01' --"), {}},
        {March("", "-- AND H.SLSNO=SLSXXX"), {}},
        {March("", " 7000"), {}},  // blanks are part of the filter
    };
    // Each case previews again, replacing the previous preview.
    for (const auto& [request, invoices] : cases) {
        EXPECT_EQ(run_->Preview(request.filter), static_cast<std::int64_t>(invoices.size()))
            << request.filter.salesman << " / " << request.filter.invoice;
        EXPECT_EQ(PreviewInvoices(), invoices) << request.filter.salesman << " / " << request.filter.invoice;
    }
}

TEST_F(ExportRunTest, TheWorkbookFailingLeavesTheSalesFileAndReportsNoFinish) {
    Connect();
    const TExportRequest request = March("S01");
    run_->Preview(request.filter);
    const std::string master = target_ + "/KORDAN-MASTER-2017-03-25-143005.xls";
    // A directory in place of the workbook makes its creation fail after the sales file has been
    // written.
    fs::create_directories(master);  // a folder where the workbook should go
    try {
        run_->Export(request);
        ADD_FAILURE() << "no error";
    } catch (const EExportError& e) {
        // The message carries the workbook's path and the system's reason for the failure.
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + master + "\". Is a directory");
    }
    const std::string sales = target_ + "/KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv";
    EXPECT_EQ(ReadFile(sales), kHeader + kLine1 + kLine2);
    // Only the sales file is reported written; without the workbook there is no Finish and nothing
    // is revealed.
    EXPECT_EQ(written_, std::vector<std::string>{sales});
    EXPECT_TRUE(infos_.empty());
    EXPECT_TRUE(revealed_.empty());
    EXPECT_EQ(FilesIn(target_), 2);  // the sales file and the folder in the way
}

TEST_F(ExportRunTest, ThePreviewSqlGoesToTheClipboardOnlyWhenMarked) {
    Connect();
    run_->Preview(March().filter);
    EXPECT_TRUE(clipboard_.empty());
    marked_ = true;
    // Only this preview ran with the marker set, so exactly one SQL text is copied.
    run_->Preview(March("S01").filter);
    ASSERT_EQ(clipboard_.size(), 1u);
    // The copied SQL joins its lines with CR LF and shows the period and the quoted salesman in
    // place of the markers.
    EXPECT_NE(clipboard_[0].find("\r\nH.INVDATE BETWEEN '1-Mar-17' AND '31-Mar-17'\r\n"), std::string::npos);
    EXPECT_NE(clipboard_[0].find("\r\nAND H.SLSNO='S01'\r\n"), std::string::npos);
    EXPECT_EQ(clipboard_[0].substr(0, 8), "SELECT\r\n");
}

TEST_F(ExportRunTest, ButtonsFollowTheConnectionAndTheQueries) {
    // The four flags change with each state of the connection and the queries; each test below
    // checks all four together.
    EXPECT_EQ(run_->Buttons(), (TButtonStates{true, true, false, false}));
    // Disconnecting with nothing open raises no buttons event.
    run_->Disconnect();  // nothing open: no change
    EXPECT_TRUE(buttons_.empty());
    Connect();
    EXPECT_EQ(run_->Buttons(), (TButtonStates{false, true, true, false}));
    run_->Preview(March().filter);
    EXPECT_EQ(run_->Buttons(), (TButtonStates{false, true, true, true}));
    run_->Disconnect();
    EXPECT_EQ(run_->Buttons(), (TButtonStates{true, false, false, false}));
    EXPECT_FALSE(run_->PreviewQuery().Active());

    // A failed connect after a good one leaves the run disconnected.
    Connect();
    // The failed connect throws vdb::Error, and the good connection made just before is not kept.
    EXPECT_THROW(run_->Connect("sqlite:" + folder_.File("missing.db"), "", ""), vdb::Error);
    EXPECT_FALSE(run_->Connected());
    EXPECT_EQ(run_->Buttons(), (TButtonStates{true, false, false, false}));

    // Count the events so far, so that only the reconnect's event is expected below.
    const std::size_t events = buttons_.size();
    Connect();
    run_->SetClosing();
    // After SetClosing, destroying the run disconnects without raising a buttons event, so the
    // count grows by one, the Connect just above.
    run_.reset();  // closing: the disconnect touches no button
    EXPECT_EQ(buttons_.size(), events + 1);
}

// The file and its temporary names as the export makes them.
const char* const kSalesName = "KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv";
// The workbook name as the fixed clock makes it.
const char* const kMasterName = "KORDAN-MASTER-2017-03-25-143005.xls";

// The buffer starts zeroed and gethostname is given one byte less than its size, so the name stays
// NUL-terminated even when it is cut short.
std::string HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The name an export's temporary file for `target` has in process `pid`.
std::string TemporaryName(const std::string& target, long pid) {
    // For example, on host h in process 4242 the workbook's temporary file is
    // ".KORDAN-MASTER-2017-03-25-143005.xls.h-4242-0.part"; the leading dot hides it.
    return "." + target + "." + HostName() + "-" + std::to_string(pid) + "-0.part";
}

// The path of the workbook's temporary file while it is being written.
std::string MasterTemporaryIn(const std::string& folder) {
    // Returns the first entry named with a dot and the workbook's name, or an empty string when
    // there is none.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(".") + kMasterName)) return entry.path().string();
    }
    return {};
}

TEST_F(ExportRunTest, TheWorkbookIsWrittenOnlyThroughTheFileItCreated) {
    // Someone who can write to the folder swaps the temporary file for a link
    // while the workbook is built: the linked file stays as it was and no
    // link takes the workbook's name.
    const std::string victim = folder_.File("victim");
    testsupport::WriteFile(victim, "precious");
    bool swapped = false;
    // The hook runs after each detail row of the workbook; the flag limits the swap to the first
    // one.
    run_->MasterExporter().AfterDetailRow = [&](TDataset2Excel&, const xls::IXLSRange&, std::int64_t) {
        if (swapped) return;
        const std::string temporary = MasterTemporaryIn(target_);
        ASSERT_FALSE(temporary.empty());
        fs::remove(temporary);
        // The temporary file is removed and a link to the victim takes its name.
        fs::create_symlink(victim, temporary);
        swapped = true;
    };
    Connect();
    const TExportRequest request = March("S01");
    run_->Preview(request.filter);
    try {
        run_->Export(request);
        ADD_FAILURE() << "no error";
    } catch (const EExportError& e) {
        // The export notices that its temporary file was replaced and refuses, naming the
        // workbook.
        EXPECT_TRUE(std::string(e.what()).starts_with("Cannot create file \"" + target_ + "/" + kMasterName +
                                                      "\". The temporary file "))
            << e.what();
    }
    EXPECT_TRUE(swapped);
    EXPECT_EQ(ReadFile(victim), "precious");
    // symlink_status does not follow links, so this also proves that no dangling link was left
    // under the workbook's name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target_ + "/" + kMasterName)));
}

TEST_F(ExportRunTest, AFullDiskDuringTheWorkbookKeepsTheSystemsReason) {
    // A file size limit fails the workbook's writes as a full disk does.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal ending
    // the test process.
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    // The hook is set on the workbook only, so the sales file is written before any row lowers the
    // limit; each later row sets the same limit again.
    run_->MasterExporter().AfterDetailRow = [&](TDataset2Excel&, const xls::IXLSRange&, std::int64_t) {
        rlimit small = saved;
        small.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    };
    Connect();
    const TExportRequest request = March("S01");
    run_->Preview(request.filter);
    std::string message;
    try {
        run_->Export(request);
    } catch (const EExportError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    // The message keeps the system's reason, EFBIG's "File too large".
    EXPECT_EQ(message, "Cannot write file \"" + target_ + "/" + kMasterName + "\". File too large");
    // The failed workbook left neither its file nor its temporary file behind.
    EXPECT_EQ(FilesIn(target_), 1);  // the sales file, and no temporary file
}

// Both ends are checked, and 1950 and 2049 themselves are accepted.
TEST_F(ExportRunTest, PeriodsBeyondTheQueriesTwoDigitYearsAreRefused) {
    const std::string refused =
        "The period must lie between the years 1950 and 2049: the queries carry two-digit years";
    struct Case {
        vdb::DateTime from, to;
        bool accepted;
    };
    const Case cases[] = {
        {Day(1950, 1, 1), Day(2049, 12, 31), true},
        {Day(1949, 12, 31), Day(2017, 3, 31), false},
        {Day(2017, 1, 1), Day(2050, 12, 31), false},
        {Day(2050, 1, 1), Day(2050, 1, 31), false},
    };
    Connect();
    for (const Case& c : cases) {
        TExportRequest request = March();
        request.filter.start_date = c.from;
        request.filter.end_date = c.to;
        // Each failure names its period, written in the short date format.
        SCOPED_TRACE(FormatShortDate(c.from) + " - " + FormatShortDate(c.to));
        try {
            run_->Preview(request.filter);
            EXPECT_TRUE(c.accepted);
        } catch (const EExportError& e) {
            EXPECT_FALSE(c.accepted);
            EXPECT_EQ(e.what(), refused);
        }
    }
    // The export checks its own request too: the preview may have been of
    // another period.
    ASSERT_EQ(run_->Preview(March().filter), 3);
    TExportRequest later = March();
    later.filter.end_date = Day(2051, 1, 1);
    EXPECT_THROW(run_->Export(later), EExportError);
    EXPECT_FALSE(fs::exists(target_));
}

TEST_F(ExportRunTest, SeparatorsThatWouldBreakTheLinesAreRefusedBeforeWriting) {
    Connect();
    ASSERT_EQ(run_->Preview(March().filter), 3);
    // The third separator is built with an explicit length so that its NUL is part of the string;
    // a plain literal would end at the NUL.
    for (const std::string separator : {std::string("a\nb"), std::string("\r"), std::string("|\0|", 3)}) {
        TExportRequest request = March();
        request.separator = separator;
        try {
            run_->Export(request);
            ADD_FAILURE() << "no error";
        } catch (const EExportError& e) {
            EXPECT_STREQ(e.what(),
                         "The separator must not contain a line break (LF or CR) or a NUL character");
        }
    }
    EXPECT_FALSE(fs::exists(target_));
}

TEST_F(ExportRunTest, TemporaryFilesOfEndedRunsGoAndThoseOfLiveRunsStay) {
    // The child exits at once and is reaped, so its pid names a run that has ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    fs::create_directories(target_);
    const std::string ended = target_ + "/" + TemporaryName(kSalesName, child);
    // The parent of the test process is still running, so its temporary file counts as belonging
    // to a live run.
    const std::string live = target_ + "/" + TemporaryName(kMasterName, ::getppid());
    testsupport::WriteFile(ended, "partial");
    testsupport::WriteFile(live, "partial");
    Connect();
    const TExportRequest request = March();
    run_->Preview(request.filter);
    run_->Export(request);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(live));
}

}  // namespace
}  // namespace velora
