// A workbook filled through the object model, saved, and read back by
// python3-xlrd (through tests/tools/xls_dump.py): what the model holds must
// reach the file.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "support/temp_folder.h"
#include "test_range_support.h"
#include "workbook/workbook.h"

namespace {

namespace fs = std::filesystem;

// Both ReaderAvailable and Dump run this exact path, so a python3 found only somewhere else on
// PATH makes the fixture skip.
constexpr const char* kPython = "/usr/bin/python3";

// True only when the interpreter exists and can import both xlrd and olefile; the output is thrown
// away, so only the exit status counts.
bool ReaderAvailable() {
    if (!fs::exists(kPython)) return false;
    return std::system("/usr/bin/python3 -c 'import xlrd, olefile' >/dev/null 2>&1") == 0;
}

// key=value lines of the flat dump.
std::map<std::string, std::string> Dump(const fs::path& file) {
    // The file name is wrapped in single quotes for the shell, and stderr is joined to stdout, so
    // error text comes through the pipe too, where lines without '=' are dropped.
    const std::string command = std::string(kPython) + " " + VELORA_TEST_TOOLS_DIR + "/xls_dump.py --flat '" +
                                file.string() + "' 2>&1";
    std::map<std::string, std::string> values;
    // pclose is the deleter, so the pipe is closed on every return; if popen fails the map stays
    // empty and every later lookup gives an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return values;
    std::array<char, 4096> buffer{};
    std::string line;
    // fgets can split a long line over several reads, so text builds up in line until a newline
    // arrives; a last line with no newline is never stored.
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        line += buffer.data();
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        const std::size_t equals = line.find('=');
        // Only the first '=' splits the line, so a value may hold '=' itself; a repeated key keeps
        // its last value.
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        line.clear();
    }
    return values;
}

class WorkbookModelRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here marks the test as skipped rather than failed when the reader tools are
        // missing.
        if (!ReaderAvailable()) GTEST_SKIP() << "python3-xlrd / python3-olefile not installed";
    }
    // A folder of its own: the same test of another build may run beside it.
    testsupport::TempFolder scratch_;
};

// The dump gives sizes in the reader's units, twenty per point: font size 14 reads back as height
// 280 and row height 56.25 as 1125; weight 700 means bold.
TEST_F(WorkbookModelRoundTrip, TitleBlockAndTable) {
    auto book = xls::CreateWorkbook();
    auto sheet = book->Worksheets()->Add();
    ASSERT_TRUE(sheet->SetName(u"Master"));
    sheet->Outline().SetSummaryRow(0);

    sheet->Range("A1", "D1").Merge();
    sheet->Range("A1").SetValue("KORDAN product master");
    sheet->Range("A1").Font().SetName("Tahoma");
    sheet->Range("A1").Font().SetSize(14);
    sheet->Range("A1").Font().SetBold(true);
    // The low byte is red and the next one green, so 0x000000FF reads back as #FF0000 and
    // 0x0000FFFF below as #FFFF00.
    sheet->Range("A1").Font().SetColor(0x000000FF);  // red
    sheet->Range("A3").SetRowHeight(56.25);
    sheet->Range("B1").EntireColumn().SetColumnWidth(10);

    const xls::TXLSRange header = sheet->Range("A7", "D7");
    // A one-dimensional array with lower bound 0 fills A7:D7 from left to right, which C7 reading
    // back Harga confirms.
    header.SetValue(xls::TXLSVariantArray(0, {xls::TXLSVariant("Kode"), xls::TXLSVariant("Nama"),
                                              xls::TXLSVariant("Harga"), xls::TXLSVariant("Tgl")}));
    header.Font().SetBold(true);
    header.Interior().SetColor(0x0000FFFF);  // yellow, a palette colour
    header.Borders().SetLineStyle(xls::kLineStyleContinuous);
    header.Borders().SetWeight(xls::kWeightMedium);
    header.SetHorizontalAlignment(xls::kXlHAlignCenter);

    // The leading apostrophe keeps the value as text, so A8 reads back 0012 with no apostrophe and
    // no number conversion.
    sheet->Range("A8").SetValue("'0012");
    // The embedded newline is expected to turn on wrapping for B8; the flat dump shows it escaped
    // as \n.
    sheet->Range("B8").SetValue(
        "Gr\xC3\xBC\xC3\x9F"
        "e\nzwei");
    sheet->Range("C8").SetValue(1234.5);
    sheet->Range("D8").SetNumberFormat("dd/mm/yyyy");
    // The number format is set before the value, and the reader must then classify D8 as a date
    // cell with that format string.
    sheet->Range("D8").SetValue(xls::XLSDate{45000});
    // Only the bottom edge of A8:D8 gets the double line; B8 is the cell checked for it.
    sheet->Range("A8", "D8").Borders().Item(xls::kXlEdgeBottom).SetLineStyle(xls::kLineStyleDouble);
    book->Worksheets()->Add()->SetName(u"Kedua lembar");

    const fs::path file = scratch_ / "model.xls";
    // SaveAs returns 1 on success and keeps the name it saved under.
    ASSERT_EQ(book->SaveAs(file.string()), 1);
    EXPECT_EQ(book->LastFileName(), file.string());
    auto v = Dump(file);

    EXPECT_EQ(v["ole_defects"], "0");
    EXPECT_EQ(v["xlrd_log"], "0");
    EXPECT_EQ(v["sheets"], "2");
    EXPECT_EQ(v["sheets.0.name"], "Master");
    EXPECT_EQ(v["sheets.1.name"], "Kedua lembar");
    EXPECT_EQ(v["sheets.0.merged.0"], "A1:D1");
    EXPECT_EQ(v["sheets.0.cells.A1.value"], "KORDAN product master");
    EXPECT_EQ(v["sheets.0.cells.A1.font.name"], "Tahoma");
    EXPECT_EQ(v["sheets.0.cells.A1.font.height"], "280");
    EXPECT_EQ(v["sheets.0.cells.A1.font.weight"], "700");
    EXPECT_EQ(v["sheets.0.cells.A1.font.colour"], "#FF0000");
    EXPECT_EQ(v["sheets.0.rows.3.height"], "1125");
    EXPECT_EQ(v["sheets.0.columns.B.width"], "2742");

    // Every header cell must carry the range's font, fill, borders and alignment, not only the
    // first cell of the range.
    for (const char* cell : {"A7", "B7", "C7", "D7"}) {
        const std::string key = std::string("sheets.0.cells.") + cell + ".";
        EXPECT_EQ(v[key + "font.weight"], "700") << cell;
        EXPECT_EQ(v[key + "fill.pattern"], "1") << cell;
        EXPECT_EQ(v[key + "fill.fore"], "#FFFF00") << cell;
        EXPECT_EQ(v[key + "border.left.style"], "medium") << cell;
        EXPECT_EQ(v[key + "border.top.style"], "medium") << cell;
        EXPECT_EQ(v[key + "alignment.horizontal"], "center") << cell;
    }
    EXPECT_EQ(v["sheets.0.cells.C7.value"], "Harga");
    EXPECT_EQ(v["sheets.0.cells.A8.value"], "0012");
    EXPECT_EQ(v["sheets.0.cells.B8.value"],
              "Gr\xC3\xBC\xC3\x9F"
              "e\\nzwei");
    EXPECT_EQ(v["sheets.0.cells.B8.alignment.wrap"], "true");
    EXPECT_EQ(v["sheets.0.cells.C8.value"], "1234.5");
    EXPECT_EQ(v["sheets.0.cells.D8.type"], "date");
    EXPECT_EQ(v["sheets.0.cells.D8.value"], "2023-03-15");
    EXPECT_EQ(v["sheets.0.cells.D8.num_format"], "dd/mm/yyyy");
    EXPECT_EQ(v["sheets.0.cells.B8.border.bottom.style"], "double");
}

}  // namespace
