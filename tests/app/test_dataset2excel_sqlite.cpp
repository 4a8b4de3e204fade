// The export over a real query on the embedded database, set up the way the
// product master run sets it up: title block through OnWorksheetCreate,
// header from row 7 at column B on the 0x808040 fill, hidden fields left
// out, new sheets after RowsPerSheet. Read back with xlrd.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dataset2excel.h"
#include "db/connection.h"
#include "db/query.h"
#include "support/temp_folder.h"
#include "support/xls_readback.h"

namespace velora {
namespace {

using readback::ReadBack;
using testsupport::TempFolder;

// Makes the database file with plain SQLite, as anyone loading a KORDAN
// snapshot would.
void MakeDatabase(const std::string& path, const std::string& sql) {
    // sqlite3_open is asserted on its own so a bad path fails here, before any SQL is run.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs every semicolon-separated statement of the script in turn and stops at the
    // first failure, setting error to its message.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases the buffer, so the later assertion can
    // still print it.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // The result is asserted only after the handle is closed, so a failed script still releases
    // the database file.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The title block the main window writes into every new sheet.
void WriteTitleBlock(TDataset2Excel&, const xls::IXLSWorksheet& sheet) {
    // A height of 56.25 points is stored as 56.25 * 20 = 1125 twentieths of a point, which the
    // read-back checks as rows.1.height.
    sheet->Range("A1").EntireRow().SetRowHeight(56.25);
    const xls::IXLSRange title = sheet->Range("B1", "J1");
    // The test expects this merge to read back as merged.0 "B1:J1" on every sheet.
    title.Merge(false);
    title.Font().SetBold(true);
    title.Font().SetColor(0);
    // Size 20 is stored as 20 * 20 = 400 twentieths of a point, the B1 font.height checked on
    // every sheet.
    title.Font().SetSize(20);
    title.Font().SetName(std::string_view("Arial"));
    // Item(1, 1) is the range's top-left cell, so the title text lands in B1.
    title.Item(1, 1).SetValue("Velora Distribution Sistem");
    // This second line is given a font but is not merged.
    const xls::IXLSRange line2 = sheet->Range("B2", "L2");
    line2.Font().SetBold(true);
    line2.Font().SetName(std::string_view("Arial"));
    line2.Font().SetSize(10);
    line2.Item(1, 1).SetValue("KORDAN to VELORA EXPORT");
}

// Each test gets a fresh temporary folder, database file, open query and configured export.
class ProductMasterExport : public ::testing::Test {
protected:
    // query_ is bound to connection_, which is declared before it and so is built first.
    ProductMasterExport() : query_(&connection_) {
        const std::string db = folder_.File("kordan.db");
        // The rows include a NULL price, a NULL date, a doubled SQL quote that reads back as one,
        // a backslash and non-ASCII bytes. They also include timestamps at midnight and at other
        // times, which come out as date-only and date-with-time cells.
        MakeDatabase(db,
                     "CREATE TABLE FMASTER (PCODE VARCHAR2(10), PNAME VARCHAR2(40), PRICE NUMBER(12,2),"
                     " STOCK NUMBER(9), TGLUPD DATE);"
                     "INSERT INTO FMASTER VALUES"
                     " ('A001', 'KOPI BUBUK 200G', 15250.5, 12, '2017-03-01 00:00:00'),"
                     " ('A002', 'TEH \"MELATI\" 25''S', NULL, 0, '2017-03-02 14:30:00'),"
                     " ('A003', 'GULA PASIR \\ 1KG', 13000, 7, NULL),"
                     " ('B001', 'SABUN MANDI \xC3\x89LITE', 4500.25, 100, '2017-01-31 00:00:00'),"
                     " ('B002', 'MI GORENG', 3100, 250, '2017-02-28 08:00:00');");
        connection_.SetServer(db);
        connection_.Open();
        // ORDER BY pcode fixes the row order that the per-sheet assertions rely on.
        query_.Sql().SetText("SELECT pcode, pname, price, stock, tglupd FROM fmaster ORDER BY pcode");
        query_.Open();
        // Combined with SetVisibleFieldsOnly(true), hiding STOCK keeps it off the sheet, so the
        // header stops at E7.
        query_.FieldByName("STOCK").SetVisible(false);
        // This display format reaches the sheet as the num_format "#,##0.00" on the PRICE cells.
        query_.FieldByName("PRICE").SetDisplayFormat("#,##0.00");

        // The product master run's settings.
        TFontDescription header;
        header.size = 8;
        // Size 8 reads back as font.height 160, and this colour reads back as font.colour #FFFFFF.
        header.color = 0x00FFFFFF;
        TFontDescription detail;
        detail.size = 8;
        detail.color = 0x00000000;
        export_.SetDataset(&query_);
        export_.SetWorksheetName("Sheet1");
        export_.SetHeaderFont(header);
        export_.SetDetailFont(detail);
        // The test expects this header fill to read back as fill.fore #339966.
        export_.SetHeaderColor(0x00808040);
        export_.SetDetailColor(0x00C0C0C0);
        export_.SetHeaderBorderStyle(TBorderStyle::BorderStyleSingleThin);
        export_.SetHeaderBorderColor(0x00000000);
        // StartRow 6 and StartCol 1 put the header on row 7 at column B, with the detail rows from
        // row 8; column A is left untouched.
        export_.SetStartRow(6);
        export_.SetStartCol(1);
        export_.SetVisibleFieldsOnly(true);
        // The export calls this for each worksheet it creates, so both sheets of the first test
        // carry the title block.
        export_.OnWorksheetCreate = WriteTitleBlock;
    }

    // The members are destroyed in reverse order: the export first, the temporary folder last,
    // after the connection is gone.
    TempFolder folder_;
    vdb::Connection connection_;
    vdb::Query query_;
    TDataset2Excel export_;
};

// Five products with three rows a sheet split into 3 on Sheet1 and 2 on Sheet2.
TEST_F(ProductMasterExport, TitleBlockHeaderAndProductsOnSheetsOfRowsPerSheet) {
    export_.SetRowsPerSheet(10);  // products on rows 8 to 10: three a sheet
    // The cursor is moved off the first record so the test can show that SaveToFile puts it back
    // at index 2 and enables controls again.
    query_.First();
    query_.Next();
    query_.Next();  // the grid stands on the third product

    const std::string file = folder_.File("KORDAN-MASTER-2017-03-25-143005.xls");
    // SaveToFile returns 1 when the file is written.
    ASSERT_EQ(export_.SaveToFile(file), 1);
    EXPECT_EQ(query_.RecordIndex(), 2);
    EXPECT_FALSE(query_.ControlsDisabled());
    // The export's workbook is cleared once saving is done and before the file is read back.
    export_.SetWorkbook(nullptr);

    // ReadBack reads the file and exposes the results as string values under dotted keys.
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    // Zero container defects and an empty reader log show the file parsed cleanly.
    EXPECT_EQ(xls["ole_defects"], "0");
    EXPECT_EQ(xls["xlrd_log"], "0");
    ASSERT_EQ(xls["sheets"], "2");
    EXPECT_EQ(xls.Sheet(0, "name"), "Sheet1");
    EXPECT_EQ(xls.Sheet(1, "name"), "Sheet2");

    for (int s = 0; s < 2; ++s) {
        // Title block.
        EXPECT_EQ(xls.Cell(s, "B1", "value"), "Velora Distribution Sistem");
        EXPECT_EQ(xls.Cell(s, "B1", "font.height"), "400");
        EXPECT_EQ(xls.Sheet(s, "merged.0"), "B1:J1");
        EXPECT_EQ(xls.Sheet(s, "rows.1.height"), "1125");
        EXPECT_EQ(xls.Cell(s, "B2", "value"), "KORDAN to VELORA EXPORT");
        // Header on row 7 from column B: labels as the database reports the
        // unquoted aliases, STOCK left out.
        EXPECT_EQ(xls.Cell(s, "B7", "value"), "PCODE");
        EXPECT_EQ(xls.Cell(s, "C7", "value"), "PNAME");
        EXPECT_EQ(xls.Cell(s, "D7", "value"), "PRICE");
        EXPECT_EQ(xls.Cell(s, "E7", "value"), "TGLUPD");
        EXPECT_FALSE(xls.Has("sheets." + std::to_string(s) + ".cells.F7.type"));
        EXPECT_EQ(xls.Cell(s, "C7", "fill.fore"), "#339966");
        EXPECT_EQ(xls.Cell(s, "C7", "font.colour"), "#FFFFFF");
        EXPECT_EQ(xls.Cell(s, "C7", "font.height"), "160");
        EXPECT_EQ(xls.Cell(s, "C7", "border.bottom.style"), "thin");
        EXPECT_EQ(xls.Cell(s, "C7", "alignment.horizontal"), "center");
        // Widths from the display widths: VARCHAR2(10) 10, VARCHAR2(40) 40,
        // other numbers 10, dates 19 characters; w * 256 + 182 units.
        EXPECT_EQ(xls.Sheet(s, "columns.B.width"), "2742");
        // Worked through the formula: 10 * 256 + 182 = 2742, 40 * 256 + 182 = 10422 and 19 * 256 +
        // 182 = 5046.
        EXPECT_EQ(xls.Sheet(s, "columns.C.width"), "10422");
        EXPECT_EQ(xls.Sheet(s, "columns.D.width"), "2742");
        EXPECT_EQ(xls.Sheet(s, "columns.E.width"), "5046");
        EXPECT_FALSE(xls.Has("sheets." + std::to_string(s) + ".columns.A.width"));
    }

    // Sheet1: A001 to A003 on rows 8 to 10.
    EXPECT_EQ(xls.Cell(0, "B8", "value"), "A001");
    EXPECT_EQ(xls.Cell(0, "C8", "value"), "KOPI BUBUK 200G");
    EXPECT_EQ(xls.Cell(0, "C8", "font.height"), "160");
    EXPECT_EQ(xls.Cell(0, "C8", "fill.pattern"), "0");  // DetailColor is not applied
    EXPECT_EQ(xls.Cell(0, "D8", "type"), "number");
    // PRICE is written as a number, not as text, and is right-aligned.
    EXPECT_EQ(xls.Cell(0, "D8", "value"), "15250.5");
    EXPECT_EQ(xls.Cell(0, "D8", "num_format"), "#,##0.00");
    EXPECT_EQ(xls.Cell(0, "D8", "alignment.horizontal"), "right");
    EXPECT_EQ(xls.Cell(0, "E8", "type"), "date");
    // A midnight timestamp comes back as a plain date with the dd/mm/yyyy format.
    EXPECT_EQ(xls.Cell(0, "E8", "value"), "2017-03-01");
    EXPECT_EQ(xls.Cell(0, "E8", "num_format"), "dd/mm/yyyy");
    EXPECT_EQ(xls.Cell(0, "C9", "value"), "TEH \"MELATI\" 25'S");
    // The NULL price becomes a blank cell rather than zero or empty text.
    EXPECT_EQ(xls.Cell(0, "D9", "type"), "blank");
    EXPECT_EQ(xls.Cell(0, "E9", "value"), "2017-03-02T14:30:00");
    EXPECT_EQ(xls.Cell(0, "E9", "num_format"), "dd/mm/yyyy hh:mm");
    EXPECT_EQ(xls.Cell(0, "C10", "value"), "GULA PASIR \\\\ 1KG");
    EXPECT_EQ(xls.Cell(0, "E10", "type"), "blank");
    // nrows 10 means nothing is written below the third product.
    EXPECT_EQ(xls.Sheet(0, "nrows"), "10");

    // Sheet2: B001 and B002 on rows 8 and 9 below their own title block.
    EXPECT_EQ(xls.Cell(1, "B8", "value"), "B001");
    EXPECT_EQ(xls.Cell(1, "C8", "value"), "SABUN MANDI \xC3\x89LITE");
    EXPECT_EQ(xls.Cell(1, "D8", "value"), "4500.25");
    EXPECT_EQ(xls.Cell(1, "E8", "value"), "2017-01-31");
    EXPECT_EQ(xls.Cell(1, "B9", "value"), "B002");
    EXPECT_EQ(xls.Cell(1, "E9", "value"), "2017-02-28T08:00:00");
    // The two remaining products end at row 9.
    EXPECT_EQ(xls.Sheet(1, "nrows"), "9");
}

// A query that returns no rows still produces one sheet with the title block and a header, and
// stops at row 7.
TEST_F(ProductMasterExport, AnEmptyMasterGivesTheTitleBlockAndTheHeaderOnly) {
    query_.Close();
    // This query selects only two fields, so the header covers just B7 and C7.
    query_.Sql().SetText("SELECT pcode, pname FROM fmaster WHERE pcode = 'NONE'");
    query_.Open();
    const std::string file = folder_.File("empty.xls");
    ASSERT_EQ(export_.SaveToFile(file), 1);
    const ReadBack xls(file);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    ASSERT_EQ(xls["sheets"], "1");
    EXPECT_EQ(xls.Cell(0, "B1", "value"), "Velora Distribution Sistem");
    EXPECT_EQ(xls.Cell(0, "B7", "value"), "PCODE");
    EXPECT_EQ(xls.Cell(0, "C7", "value"), "PNAME");
    EXPECT_EQ(xls.Sheet(0, "nrows"), "7");
}

TEST_F(ProductMasterExport, AClosedQueryIsAClearErrorAndNoFileIsWritten) {
    query_.Close();
    const std::string file = folder_.File("closed.xls");
    // A closed query makes SaveToFile throw EDataset2Excel; no workbook is left behind and no file
    // is created.
    EXPECT_THROW(export_.SaveToFile(file), EDataset2Excel);
    EXPECT_EQ(export_.Workbook(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace velora
