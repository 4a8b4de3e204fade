// A product master with more products than one sheet holds (65,528 from
// row 8 to row 65,535): the rest goes to "Sheet2" under its own title block
// and header. Only two fields are left visible so that the workbook stays
// small enough to read back quickly with xlrd.
#include <gtest/gtest.h>

#include <string>

#include "app/export_sql.h"
#include "app/master_run.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqlite/kordan_schema.h"
#include "support/fixed_export_clock.h"
#include "support/kordan_fixture.h"
#include "support/temp_folder.h"
#include "support/xls_readback.h"

namespace velora {
namespace {

constexpr int kProducts = 65'530;

// Facts xlrd reads from the workbook as key=value lines.
readback::ReadBack ReadWithXlrd(const std::string& file) {
    const std::string script =
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "print('sheets=%d' % b.nsheets)\n"
        "for s in b.sheets():\n"
        "    print('%s.nrows=%d' % (s.name, s.nrows))\n"
        "    print('%s.merged=%s' % (s.name, ','.join('%d:%d:%d:%d' % m for m in s.merged_cells)))\n"
        "    for r, c in ((0, 1), (6, 1), (6, 2), (6, 3), (7, 1), (7, 2), (8, 1), (8, 2), (65533, 1), "
        "(65534, 1), (65534, 2)):\n"
        "        if r < s.nrows and c < s.ncols and s.cell_type(r, c) != xlrd.XL_CELL_EMPTY:\n"
        "            print('%s.%d.%d=%s' % (s.name, r + 1, c + 1, s.cell_value(r, c)))\n";
    setenv("VELORA_XLRD_SCRIPT", script.c_str(), 1);
    return readback::ReadBack(
        readback::ReadBack::Command{"/usr/bin/python3 -c \"$VELORA_XLRD_SCRIPT\" '" + file + "' 2>&1"});
}

TEST(MasterRollover, ProductsBeyondOneSheetGoToSheet2WithItsOwnTitleAndHeader) {
    testsupport::TempFolder folder;
    const std::string database = folder.File("many.db");
    testsupport::RunSql(database,
                        std::string(vdb::KordanSchemaSql()) +
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(kProducts) +
                            ")"
                            " INSERT INTO FMASTER (PCODE, PCODENAME, SORTNO, DATA01)"
                            " SELECT printf('P%05d', i), 'Produk ' || i, i, 10 FROM n;");
    vdb::Connection connection;
    connection.SetServer("sqlite:" + database);
    connection.Open();
    vdb::Query master(&connection);
    BuildMasterSql(TExportFilter{}, false, master.Sql());
    master.Open();
    ASSERT_EQ(master.RecordCount(), kProducts);
    for (int i = 2; i < master.FieldCount(); ++i) master.FieldByIndex(i).SetVisible(false);

    TDataset2Excel exporter;
    ApplyMasterExportSettings(exporter);
    std::vector<std::int64_t> steps;
    const std::string path =
        SaveMasterWorkbook(exporter, master, folder.File(""), testsupport::FixedExportClock(),
                           [&](std::int64_t p, std::int64_t) { steps.push_back(p); });
    EXPECT_EQ(path, folder.File("KORDAN-MASTER-2017-03-25-143005.xls"));
    EXPECT_EQ(steps, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    const auto xls = ReadWithXlrd(path);
    ASSERT_EQ(xls.ExitCode(), 0) << xls.Output();
    EXPECT_EQ(xls["sheets"], "2");
    // Sheet1: header on row 7, products 1 to 65,528 on rows 8 to 65,535.
    EXPECT_EQ(xls["Sheet1.nrows"], "65535");
    EXPECT_EQ(xls["Sheet1.merged"], "0:1:1:10");  // B1:J1
    EXPECT_EQ(xls["Sheet1.1.2"], "Velora Distribution Sistem");
    EXPECT_EQ(xls["Sheet1.7.2"], "KD_PRODUK");
    EXPECT_EQ(xls["Sheet1.7.3"], "NM_PRODUK");
    EXPECT_FALSE(xls.Has("Sheet1.7.4"));
    EXPECT_EQ(xls["Sheet1.8.2"], "P00001");
    EXPECT_EQ(xls["Sheet1.65535.2"], "P65528");
    EXPECT_EQ(xls["Sheet1.65535.3"], "Produk 65528");
    // Sheet2: its own title block and header, then products 65,529 and 65,530.
    EXPECT_EQ(xls["Sheet2.nrows"], "9");
    EXPECT_EQ(xls["Sheet2.merged"], "0:1:1:10");
    EXPECT_EQ(xls["Sheet2.1.2"], "Velora Distribution Sistem");
    EXPECT_EQ(xls["Sheet2.7.2"], "KD_PRODUK");
    EXPECT_EQ(xls["Sheet2.8.2"], "P65529");
    EXPECT_EQ(xls["Sheet2.9.2"], "P65530");
    EXPECT_EQ(xls["Sheet2.9.3"], "Produk 65530");
}

}  // namespace
}  // namespace velora
