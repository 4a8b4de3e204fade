// A saved workbook opened by LibreOffice's BIFF8 import (headless, converted
// to CSV): no warning, and the values come through. Skipped without LibreOffice.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "workbook/range.h"
#include "workbook/regional_formats.h"
#include "workbook/system_colors.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"
#include "workbook/xl_constants.h"

namespace {

namespace fs = std::filesystem;
using xls::TXLSVariant;

// Runs `command -v` for each name in turn and returns the first line of the first lookup that
// exits 0 with output. If neither name resolves, the result is an empty string, which the test
// turns into a skip.
std::string FindOffice() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const testsupport::ShellOutput found =
            testsupport::RunShellCapturing(std::string("command -v ") + name);
        // Cutting at the first newline drops the trailing line break. If there is no newline, find
        // gives npos and the whole text is kept.
        if (found.exit_code == 0 && !found.text.empty()) return found.text.substr(0, found.text.find('\n'));
    }
    return {};
}

// Output lines LibreOffice prints on every conversion.
bool IsKnownNoise(const std::string& line) {
    // rfind with a start position of 0 can only match at index 0, so "convert " counts only as a
    // prefix. Empty lines pass, so the blank lines in the captured output never fail the test.
    return line.empty() || line.rfind("convert ", 0) == 0 ||
           line.find("failed to launch javaldx") != std::string::npos;
}

// Each physical line becomes one row, and commas outside quotes split it into fields. A missing or
// unreadable file yields no rows, so every At lookup then reports "<missing>" instead of failing
// to run.
std::vector<std::vector<std::string>> ReadCsv(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one literal quote, so the quoted text
                // a""b reads as a"b. The index skips the second quote.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields.push_back(field);
                field.clear();
            } else if (c != '\r') {
                field += c;
            }
        }
        // The last field has no comma after it and is pushed here. The line "a,b" gives two
        // fields, and an empty line gives one empty field.
        fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::string At(const std::vector<std::vector<std::string>>& csv, std::size_t row, std::size_t column) {
    // A short row or file yields a readable sentinel in the failure message instead of an
    // out-of-range access.
    if (row >= csv.size() || column >= csv[row].size()) return "<missing>";
    return csv[row][column];
}

TEST(LibreOffice, OpensTheProductMasterWithoutWarnings) {
    const std::string office = FindOffice();
    if (office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    // The process id keeps concurrent runs apart. Removing the directory first clears anything
    // left by an earlier run with the same id.
    const fs::path dir = fs::temp_directory_path() / ("velora-lo-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    const xls::IXLSWorkBook book = xls::CreateWorkbook(std::make_shared<xls::FixedSystemColors>(),
                                                       std::make_shared<xls::FixedRegionalFormats>());
    const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
    sheet->Range("A1").EntireRow().SetRowHeight(56.25);
    const xls::TXLSRange title = sheet->Range("B1", "J1");
    title.Merge();
    title.Font().SetBold(true);
    title.Font().SetSize(20);
    title.Item(1, 1).SetValue(TXLSVariant("Velora Distribution Sistem"));
    sheet->Range("B3").SetValue(TXLSVariant(u"Tanggal Print – 25/03/2017"));
    const xls::TXLSRange header = sheet->Range("B7", "E7");
    const char* fields[] = {"PCODE", "PNAME", "HARGA", "QTY"};
    for (int j = 0; j < 4; ++j) header.Item(1, j + 1).SetValue(TXLSVariant(fields[j]));
    header.Interior().SetColor(0x00808040);
    header.Borders().SetLineStyle(xls::kLineStyleContinuous);
    header.SetHorizontalAlignment(xls::kXlHAlignCenter);
    sheet->Range("D8", "D2000").SetNumberFormat(std::string_view("#,##0.00"));
    // Writes 1993 rows starting at sheet row 8, so the last row is 2000. That makes the CSV 2000
    // lines long, and row index 1999 holds i = 1992: "P2992" and 1250.5 + 1992 = 3242.5.
    for (int i = 0; i < 1993; ++i) {
        const std::int32_t row = 8 + i;
        sheet->RCRange(row, 2, row, 2).SetValue(TXLSVariant("P" + std::to_string(1000 + i)));
        sheet->RCRange(row, 3, row, 3).SetValue(TXLSVariant(u"Produk Ü " + std::u16string(1, u'a' + i % 26)));
        sheet->RCRange(row, 4, row, 4).SetValue(TXLSVariant(1250.5 + i));
        // Every seventh row gets a small fraction and the rest get the integer. i = 1 writes 1 on
        // sheet row 9 (CSV row 8), and i = 7 writes 0.007 on sheet row 15 (CSV row 14).
        sheet->RCRange(row, 5, row, 5).SetValue(TXLSVariant(i % 7 == 0 ? 0.001 * i : i));
    }
    const fs::path file = dir / "master.xls";
    // ASSERT stops the test here, so the converter never runs on a workbook that was not saved.
    ASSERT_EQ(book->SaveAs(file.string()), 1);

    // The user installation points at a profile inside the temporary directory, so the conversion
    // neither reads nor changes the running user's profile. The input filter is named explicitly
    // so the BIFF8 import is the one under test. ReadCsv expects comma-separated fields with
    // double-quote quoting, so the export options must produce that.
    const std::string command =
        testsupport::ShellQuoted(office) + " -env:UserInstallation=file://" + dir.string() +
        "/profile --headless --norestore --infilter=\"MS Excel 97\"" +
        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,false,false,"
        "false,false' --outdir " +
        testsupport::ShellQuoted(dir.string()) + " " + testsupport::ShellQuoted(file.string());
    // Redirecting stderr into the captured text makes warnings printed there visible to the noise
    // check.
    const testsupport::ShellOutput out = testsupport::RunShellCapturing(command + " 2>&1");
    EXPECT_EQ(out.exit_code, 0) << out.text;
    std::istringstream lines(out.text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(IsKnownNoise(line)) << "LibreOffice said: " << line;
    }

    // The converter writes the output next to the input's base name with a csv extension, in the
    // directory passed as --outdir.
    const auto csv = ReadCsv(dir / "master.csv");
    // CSV indices are zero-based. The merged title B1:J1 keeps its text in column B, which is row
    // 0, field 1.
    EXPECT_EQ(At(csv, 0, 1), "Velora Distribution Sistem");
    EXPECT_EQ(At(csv, 2, 1), "Tanggal Print – 25/03/2017");
    EXPECT_EQ(At(csv, 6, 3), "HARGA");
    EXPECT_EQ(At(csv, 7, 1), "P1000");
    EXPECT_EQ(At(csv, 7, 2), "Produk Ü a");
    // The expected raw "1250.5", rather than "1,250.50", depends on the export options writing
    // values without their number format.
    EXPECT_EQ(At(csv, 7, 3), "1250.5");
    EXPECT_EQ(At(csv, 8, 4), "1");
    EXPECT_EQ(At(csv, 14, 4), "0.007");
    EXPECT_EQ(At(csv, 1999, 1), "P2992");
    EXPECT_EQ(At(csv, 1999, 3), "3242.5");
    EXPECT_EQ(csv.size(), 2000U);
    // This cleanup runs only if no ASSERT above stopped the test. A left-over directory is cleared
    // by the remove_all at the start of a later run with the same id.
    fs::remove_all(dir);
}

}  // namespace
