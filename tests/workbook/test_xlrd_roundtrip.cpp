// Saved workbooks read back by xlrd and olefile (tests/tools/xls_dump.py):
// values, merged areas, fonts, fills, borders, widths and heights.

#include <gtest/gtest.h>

#include <unistd.h>
#include <limits>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/xls_readback.h"
#include "workbook/range.h"
#include "workbook/regional_formats.h"
#include "workbook/system_colors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"
#include "workbook/xl_constants.h"

namespace {

namespace fs = std::filesystem;
using readback::Facts;
using xls::TXLSVariant;

// Builds each workbook with the Fixed system-colour and regional-format providers, so every file
// in these tests is saved with the same providers.
xls::IXLSWorkBook NewWorkbook() {
    return xls::CreateWorkbook(std::make_shared<xls::FixedSystemColors>(),
                               std::make_shared<xls::FixedRegionalFormats>());
}

// Converts UTF-16 text to UTF-8 through TXLSVariant's TextUtf8, so expected strings can be
// compared with the dump's UTF-8 facts.
std::string Utf8(const std::u16string& text) { return TXLSVariant(text).TextUtf8(); }

// Each test saves into its own folder under the temporary directory, named by process id and test
// name, so parallel runs and separate tests never share files. A test is skipped when
// /usr/bin/python3 is absent, because the readback runs a Python script.
class XlrdRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
        dir_ = fs::temp_directory_path() / ("velora-roundtrip-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // remove_all first clears leftovers from an earlier run that had the same pid and test
        // name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // VELORA_KEEP_XLS=<folder> keeps the files for other readers.
        if (const char* keep = std::getenv("VELORA_KEEP_XLS"); keep != nullptr && fs::exists(dir_)) {
            for (const auto& entry : fs::directory_iterator(dir_)) {
                fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
        fs::remove_all(dir_);
    }

    // Save checks with EXPECT, not ASSERT, so a failed save records a failure but still returns
    // the path and the dump runs on whatever was written.
    fs::path Save(xls::TXLSWorkbook& book, const std::string& name) {
        const fs::path file = dir_ / name;
        EXPECT_EQ(book.SaveAs(file.string()), 1);
        return file;
    }

    // Every readback must exit with 0 and report 0 for both ole_defects and xlrd_log; the facts
    // are strings, so they are compared as text.
    static void ExpectClean(const Facts& facts) {
        EXPECT_EQ(facts.at("!exit"), "0");
        EXPECT_EQ(facts.at("ole_defects"), "0");
        EXPECT_EQ(facts.at("xlrd_log"), "0");
    }

    fs::path dir_;
};

// Saving a workbook with no sheets still yields one sheet, Sheet1, with no rows. The file reports
// code page 1200 even though the workbook's CodePage starts at 1252.
TEST_F(XlrdRoundTrip, EmptyWorkbook) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const Facts facts = readback::DumpWorkbook(Save(*book, "empty.xls"));
    ExpectClean(facts);
    EXPECT_EQ(facts.at("sheets"), "1");
    EXPECT_EQ(facts.at("sheets.0.name"), "Sheet1");
    EXPECT_EQ(facts.at("sheets.0.nrows"), "0");
    EXPECT_EQ(facts.at("sheets.0.merged"), "0");
    EXPECT_EQ(facts.at("datemode"), "0");
    EXPECT_EQ(facts.at("codepage"), "1200");
}

// The product master's shape: a title block, a formatted header, detail rows.
TEST_F(XlrdRoundTrip, ProductMasterShape) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    // Row 1's height of 56.25 points reads back as 1125, since the file stores row heights in
    // twentieths of a point: 56.25 × 20 = 1125.
    sheet->Range("A1").EntireRow().SetRowHeight(56.25);
    const xls::TXLSRange title = sheet->Range("B1", "J1");
    // The font settings apply to the whole merged range, but the value goes only into its first
    // cell, Item(1, 1), which is B1.
    title.Merge();
    title.Font().SetBold(true);
    title.Font().SetColor(0);
    // Font height is stored in twentieths of a point, so size 20 reads back as 400, size 8 as 160,
    // and B2, whose size is never set, as 200.
    title.Font().SetSize(20);
    title.Font().SetName(std::string_view("Arial"));
    title.Item(1, 1).SetValue(TXLSVariant("Velora Distribution Sistem"));
    const xls::TXLSRange subtitle = sheet->Range("B2", "L2");
    subtitle.Font().SetBold(true);
    subtitle.Item(1, 1).SetValue(TXLSVariant("KORDAN to VELORA EXPORT"));
    const xls::TXLSRange stamp = sheet->Range("B3", "L3");
    stamp.Font().SetColor(0x000080);
    stamp.Font().SetSize(8);
    stamp.Item(1, 1).SetValue(TXLSVariant("Tanggal Print 25/03/2017 14:30:05"));

    const char* fields[] = {"PCODE", "PNAME", "HARGA", "TGLAKTIF", "QTY"};
    const xls::TXLSRange header = sheet->Range("B7", "F7");
    for (int j = 0; j < 5; ++j) header.Item(1, j + 1).SetValue(TXLSVariant(fields[j]));
    header.Font().SetColor(0xFFFFFF);
    header.Font().SetSize(8);
    header.Interior().SetColor(0x00808040);
    header.Borders().SetLineStyle(xls::kLineStyleContinuous);
    header.Borders().SetWeight(xls::kWeightThin);
    header.Borders().SetColor(0);
    header.SetHorizontalAlignment(xls::kXlHAlignCenter);
    header.SetVerticalAlignment(xls::kXlVAlignCenter);

    // details spans B8:F11. Rows().Item(i + 1) picks its i-th row and Item(1, k) the k-th cell of
    // that row, so column 3 is D (price), 4 is E (date) and 5 is F (quantity).
    const xls::TXLSRange details = sheet->Range("B8", "F11");
    details.Font().SetSize(8);
    sheet->Range("D8", "D11").SetNumberFormat(std::string_view("#,##0.00"));
    sheet->Range("E8", "E11").SetNumberFormat(std::string_view("dd/mm/yyyy"));
    sheet->Range("F8", "F11").SetNumberFormat(std::string_view("0"));
    for (int i = 0; i < 4; ++i) {
        const xls::TXLSRange row = details.Rows().Item(i + 1);
        row.Item(1, 1).SetValue(TXLSVariant("P00" + std::to_string(i)));
        row.Item(1, 2).SetValue(TXLSVariant("Produk " + std::to_string(i)));
        // Prices are 1250.5 × (i + 1), so row 9 (i = 1) holds 2501 and row 10 (i = 2) holds
        // 3751.5; both are checked below.
        row.Item(1, 3).SetValue(TXLSVariant(1250.5 * (i + 1)));
        // XLSDate marks the serial as a date, so the cell reads back with type date, and E11
        // (serial 42819 + 3) reads back as 2017-03-28.
        row.Item(1, 4).SetValue(TXLSVariant(xls::XLSDate{42819.0 + i}));  // 2017-03-25
        row.Item(1, 5).SetValue(TXLSVariant(12 + i));
    }
    // Widths given in characters read back in the file's width units: 15 gives 4022 and 30.5 gives
    // 7990. Column D is never sized and has no width fact at all.
    sheet->Range("B1").EntireColumn().SetColumnWidth(15);
    sheet->Range("C1").EntireColumn().SetColumnWidth(30.5);

    const Facts f = readback::DumpWorkbook(Save(*book, "master.xls"));
    ExpectClean(f);
    const std::string s = "sheets.0.";
    EXPECT_EQ(f.at(s + "merged"), "1");
    EXPECT_EQ(f.at(s + "merged.0"), "B1:J1");
    EXPECT_EQ(f.at(s + "rows.1.height"), "1125");
    EXPECT_EQ(f.at(s + "columns.B.width"), "4022");
    EXPECT_EQ(f.at(s + "columns.C.width"), "7990");
    EXPECT_EQ(f.count(s + "columns.D.width"), 0U);

    const std::string b1 = s + "cells.B1.";
    EXPECT_EQ(f.at(b1 + "value"), "Velora Distribution Sistem");
    EXPECT_EQ(f.at(b1 + "font.name"), "Arial");
    EXPECT_EQ(f.at(b1 + "font.height"), "400");
    EXPECT_EQ(f.at(b1 + "font.weight"), "700");
    EXPECT_EQ(f.at(b1 + "font.bold"), "true");
    EXPECT_EQ(f.at(b1 + "font.colour"), "#000000");
    EXPECT_EQ(f.at(s + "cells.B2.font.weight"), "700");
    EXPECT_EQ(f.at(s + "cells.B2.font.height"), "200");
    EXPECT_EQ(f.at(s + "cells.B3.value"), "Tanggal Print 25/03/2017 14:30:05");
    EXPECT_EQ(f.at(s + "cells.B3.font.colour"), "#7F0000");  // red 128 -> palette 7F0000
    EXPECT_EQ(f.at(s + "cells.B3.font.height"), "160");

    const std::string h = s + "cells.D7.";
    EXPECT_EQ(f.at(h + "value"), "HARGA");
    EXPECT_EQ(f.at(h + "font.colour"), "#FFFFFF");
    // The header sets a font colour and size but never bold, so its weight stays at 400 and bold
    // at false.
    EXPECT_EQ(f.at(h + "font.weight"), "400");
    EXPECT_EQ(f.at(h + "font.bold"), "false");
    EXPECT_EQ(f.at(h + "fill.pattern"), "1");
    EXPECT_EQ(f.at(h + "fill.fore"), "#339966");  // the palette colour nearest to 0x808040
    for (const char* side : {"left", "right", "top", "bottom"}) {
        EXPECT_EQ(f.at(h + "border." + side + ".style"), "thin") << side;
        EXPECT_EQ(f.at(h + "border." + side + ".colour"), "#000000") << side;
    }
    EXPECT_EQ(f.at(h + "alignment.horizontal"), "center");
    EXPECT_EQ(f.at(h + "alignment.vertical"), "center");

    EXPECT_EQ(f.at(s + "cells.B8.value"), "P000");
    EXPECT_EQ(f.at(s + "cells.B8.font.height"), "160");
    // The detail cells have no fill pattern and no borders, which shows that the header's interior
    // and borders stayed inside B7:F7.
    EXPECT_EQ(f.at(s + "cells.B8.fill.pattern"), "0");
    EXPECT_EQ(f.at(s + "cells.B8.border.left.style"), "none");
    EXPECT_EQ(f.at(s + "cells.D9.value"), "2501");
    EXPECT_EQ(f.at(s + "cells.D9.num_format"), "#,##0.00");
    EXPECT_EQ(f.at(s + "cells.D10.value"), "3751.5");
    EXPECT_EQ(f.at(s + "cells.E8.type"), "date");
    EXPECT_EQ(f.at(s + "cells.E8.value"), "2017-03-25");
    EXPECT_EQ(f.at(s + "cells.E11.value"), "2017-03-28");
    EXPECT_EQ(f.at(s + "cells.E8.num_format"), "dd/mm/yyyy");
    EXPECT_EQ(f.at(s + "cells.F11.value"), "15");
    EXPECT_EQ(f.at(s + "cells.F11.num_format"), "0");
}

// Writes all 65536 rows a BIFF8 sheet can hold, with column C filled only on every thousandth row.
// So C65000 must read back as text while C64999 reads back as empty.
TEST_F(XlrdRoundTrip, FullHeightSheet) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    const xls::TXLSRange cells = sheet->Cells();
    for (std::int32_t row = 1; row <= 65536; ++row) {
        cells.Item(row, 1).SetValue(TXLSVariant(row));
        cells.Item(row, 2).SetValue(TXLSVariant(row * 0.25));
        if (row % 1000 == 0) cells.Item(row, 3).SetValue(TXLSVariant("row " + std::to_string(row)));
    }
    const Facts f = readback::DumpCells(Save(*book, "tall.xls"), "0",
                                        {"A1", "B2", "A65536", "B65536", "C65000", "C64999"});
    ExpectClean(f);
    EXPECT_EQ(f.at("nrows"), "65536");
    EXPECT_EQ(f.at("ncols"), "3");
    EXPECT_EQ(f.at("A1.value"), "1");
    EXPECT_EQ(f.at("B2.value"), "0.5");
    EXPECT_EQ(f.at("A65536.value"), "65536");
    // The last row holds 65536 × 0.25 = 16384.
    EXPECT_EQ(f.at("B65536.value"), "16384");
    EXPECT_EQ(f.at("C65000.value"), "row 65000");
    EXPECT_EQ(f.at("C64999.type"), "empty");
}

TEST_F(XlrdRoundTrip, WorkbookOverTenMegabytes) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    const xls::TXLSRange cells = sheet->Cells();
    // Numbers that do not fit RK go out as 18-byte NUMBER records.
    for (std::int32_t row = 1; row <= 50000; ++row) {
        for (std::int32_t column = 1; column <= 12; ++column) {
            cells.Item(row, column).SetValue(TXLSVariant(row + column / 1024.0 + 1e-7));
        }
    }
    const fs::path file = Save(*book, "big.xls");
    EXPECT_GT(fs::file_size(file), 10U * 1024 * 1024);
    const Facts f = readback::DumpCells(file, "0", {"A1", "L50000", "F25000"});
    ExpectClean(f);
    EXPECT_EQ(f.at("nrows"), "50000");
    // The values are compared with EXPECT_EQ after stod, so the dumped text must parse back to the
    // very same double.
    EXPECT_EQ(std::stod(f.at("A1.value")), 1 + 1 / 1024.0 + 1e-7);
    EXPECT_EQ(std::stod(f.at("L50000.value")), 50000 + 12 / 1024.0 + 1e-7);
    EXPECT_EQ(std::stod(f.at("F25000.value")), 25000 + 6 / 1024.0 + 1e-7);
}

// The texts include a character outside the 16-bit range (a surrogate pair in UTF-16), Latin, CJK
// and typographic characters, and a tab and a newline.
TEST_F(XlrdRoundTrip, NonAsciiTextsAndNames) {
    const std::u16string texts[] = {u"Harga – Rp 1.000", u"Ünïcödé ß", u"中文字", u"emoji 😀 end",
                                    u"tab\tand\nline"};
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    ASSERT_TRUE(sheet->SetName(std::u16string_view(u"Penjualan – Ü")));
    // RCRange(i + 1, 1, i + 1, 1) is the single cell in column A of row i + 1.
    for (int i = 0; i < 5; ++i) sheet->RCRange(i + 1, 1, i + 1, 1).SetValue(TXLSVariant(texts[i]));
    const Facts f = readback::DumpWorkbook(Save(*book, "unicode.xls"));
    ExpectClean(f);
    EXPECT_EQ(f.at("sheets.0.name"), Utf8(u"Penjualan – Ü"));
    // Only the first four texts are compared through Utf8, because the dump shows the fifth text's
    // newline as a backslash and an n while its tab stays as it is.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.at("sheets.0.cells.A" + std::to_string(i + 1) + ".value"), Utf8(texts[i])) << i;
    }
    EXPECT_EQ(f.at("sheets.0.cells.A5.value"), "tab\tand\\nline");
}

// Puts a 5000-digit string in A1 and short strings in A2 to A400. Reading back A2 and A400 as well
// shows that the strings after the long one are still found in the right places.
TEST_F(XlrdRoundTrip, LongTextCrossesIntoContinue) {
    std::string long_text;
    // Appends the digits 0 to 9 over and over until the string holds 5000 characters.
    for (int i = 0; long_text.size() < 5000; ++i) long_text += std::to_string(i % 10);
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    sheet->Range("A1").SetValue(TXLSVariant(long_text));
    for (int i = 2; i <= 400; ++i) {
        sheet->RCRange(i, 1, i, 1).SetValue(TXLSVariant("after " + std::to_string(i)));
    }
    const Facts f = readback::DumpCells(Save(*book, "long.xls"), "0", {"A1", "A2", "A400"});
    ExpectClean(f);
    EXPECT_EQ(f.at("A1.value"), long_text);
    EXPECT_EQ(f.at("A2.value"), "after 2");
    EXPECT_EQ(f.at("A400.value"), "after 400");
}

TEST_F(XlrdRoundTrip, TwoSheetsWithNamesOfDifferentLengths) {
    const xls::IXLSWorkBook book = NewWorkbook();
    xls::TXLSWorksheets& sheets = book->Sheets();
    const xls::IXLSWorksheet first = sheets.Add();
    const xls::IXLSWorksheet second = sheets.Add();
    // The names have 1 and 24 characters and each must read back exactly. The second sheet's value
    // and merge must land on sheet 1 of the dump, not sheet 0.
    ASSERT_TRUE(first->SetName(std::string_view("S")));
    ASSERT_TRUE(second->SetName(std::string_view("A much longer sheet name")));
    first->Range("A1").SetValue(TXLSVariant("first"));
    second->Range("C3").SetValue(TXLSVariant(3.25));
    second->Range("A1", "B1").Merge();
    const Facts f = readback::DumpWorkbook(Save(*book, "two.xls"));
    ExpectClean(f);
    EXPECT_EQ(f.at("sheets"), "2");
    EXPECT_EQ(f.at("sheets.0.name"), "S");
    EXPECT_EQ(f.at("sheets.1.name"), "A much longer sheet name");
    EXPECT_EQ(f.at("sheets.0.cells.A1.value"), "first");
    EXPECT_EQ(f.at("sheets.1.cells.C3.value"), "3.25");
    EXPECT_EQ(f.at("sheets.1.merged.0"), "A1:B1");
}

// NaN and the infinities exist in no spreadsheet program: they are read
// back as the error #NUM!, whatever kind of value carried them; the finite
// neighbours stay numbers.
TEST_F(XlrdRoundTrip, NonFiniteNumbersAreNumErrors) {
    // Each case gives the cell, the value written, and the type and text expected back. The
    // integer 7 stays a number, while a date carrying infinity becomes #NUM! too.
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* address;
        TXLSVariant value;
        const char* type;
        const char* shown;
    };
    const Case cases[] = {
        {"A1", TXLSVariant(nan), "error", "#NUM!"},  {"B1", TXLSVariant(inf), "error", "#NUM!"},
        {"C1", TXLSVariant(-inf), "error", "#NUM!"}, {"D1", TXLSVariant(2.5), "number", "2.5"},
        {"E1", TXLSVariant(7), "number", "7"},       {"A2", TXLSVariant(xls::XLSDate{inf}), "error", "#NUM!"},
    };
    // All cells are written first and the file is saved once, then every case is checked against
    // the same dump.
    for (const Case& c : cases) sheet->Range(c.address).SetValue(c.value);
    const Facts f = readback::DumpWorkbook(Save(*book, "nonfinite.xls"));
    ExpectClean(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string key = std::string("sheets.0.cells.") + c.address;
        EXPECT_EQ(f.at(key + ".type"), c.type);
        EXPECT_EQ(f.at(key + ".value"), c.shown);
    }
}

// Frozen panes reach the file (PANE and WINDOW2's flag) for rows, columns
// or both; without them the sheet has no split.
TEST_F(XlrdRoundTrip, FrozenPanes) {
    // Each case saves a fresh workbook under its own file name. With frozen_panes off, the counts
    // 3 and 2 produce no split. A 300-column freeze lies outside the 256 columns of the grid, so
    // nothing is frozen.
    struct Case {
        const char* name;
        bool frozen;
        std::int32_t rows;
        std::int32_t columns;
        const char* want_frozen;
        const char* want_rows;
        const char* want_columns;
    };
    const Case cases[] = {
        {"none", false, 3, 2, "false", "0", "0"},
        {"rows", true, 5, 0, "true", "5", "0"},
        {"columns", true, 0, 2, "true", "0", "2"},
        {"both", true, 1, 3, "true", "1", "3"},
        {"outside the grid", true, 0, 300, "false", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xls::IXLSWorkBook book = NewWorkbook();
        const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
        sheet->Range("A1").SetValue(TXLSVariant(1));
        xls::TXLSSheetView& view = sheet->Settings().view;
        view.frozen_panes = c.frozen;
        view.freeze_row = c.rows;
        view.freeze_column = c.columns;
        const Facts f = readback::DumpWorkbook(Save(*book, std::string("frozen-") + c.name + ".xls"));
        ExpectClean(f);
        EXPECT_EQ(f.at("sheets.0.panes_frozen"), c.want_frozen);
        EXPECT_EQ(f.at("sheets.0.split_rows"), c.want_rows);
        EXPECT_EQ(f.at("sheets.0.split_columns"), c.want_columns);
    }
}

// ROW's collapsed flag marks the summary row of a group whose details are
// hidden, and no other row: an expanded group shows no collapse button.
TEST_F(XlrdRoundTrip, CollapsedFlagOnlyBesideAHiddenGroup) {
    const xls::IXLSWorkBook book = NewWorkbook();
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    for (int row = 1; row <= 12; ++row) sheet->Range("A" + std::to_string(row)).SetValue(TXLSVariant(row));
    // RowInfo is indexed from 0 here, so r = 1 to 3 hides sheet rows 2 to 4, the rows of the first
    // group; the facts use sheet row numbers, as rows.1 did for A1 above.
    sheet->Range("A2", "A4").EntireRow().SetOutlineLevel(2);  // collapsed: details hidden
    for (std::int32_t r = 1; r <= 3; ++r) sheet->RowInfo().SetHidden(r, true);
    sheet->Range("A7", "A9").EntireRow().SetOutlineLevel(2);  // expanded
    const Facts f = readback::DumpWorkbook(Save(*book, "collapsed.xls"));
    ExpectClean(f);
    for (int row = 1; row <= 12; ++row) {
        SCOPED_TRACE(row);
        const bool summary_of_hidden = row == 5;  // summaries sit below their details
        EXPECT_EQ(f.at("sheets.0.rows." + std::to_string(row) + ".collapsed"),
                  summary_of_hidden ? "true" : "false");
    }
    // Rows given outline level 2 read back with outline_level 1.
    EXPECT_EQ(f.at("sheets.0.rows.3.outline_level"), "1");
    EXPECT_EQ(f.at("sheets.0.rows.3.hidden"), "true");
}

}  // namespace
