// End-to-end workbook benchmark: builds the product-master workload (a title
// block, a formatted header row and 65,528 x 80 data cells) through the
// object model and saves it as .xls. Prints one line:
//   cells_per_s=... seconds=... peak_rss_mb=... file_bytes=...
//
// Usage: bench_workbook [--out FILE] [--phases]
// Without --out the file is removed; --phases adds, on stderr, the wall
// seconds of building and saving and the CPU seconds of each phase.
// The workload is the one of bench/peers/README.md.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "workbook/range.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"
#include "workbook/xl_constants.h"

namespace {

constexpr std::int32_t kDataRows = 65528;
constexpr std::int32_t kColumns = 80;
constexpr std::int32_t kHeaderRow = 5;  // 1-based
constexpr std::int32_t kFirstDataRow = kHeaderRow + 1;
constexpr std::int32_t kLastDataRow = kFirstDataRow + kDataRows - 1;
constexpr std::int32_t kDateColumn = 75;  // 0-based
constexpr double kFirstDate = 42736;      // 2017-01-01
constexpr std::uint32_t kHeaderFill = 0x00808040;
constexpr std::int64_t kCells = std::int64_t{kDataRows + 1} * kColumns;  // header and data

bool IsTextColumn(std::int32_t j) { return j < 30 || j >= 76; }

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void WriteTitleBlock(xls::TXLSWorksheet& sheet) {
    const char* titles[] = {"MASTER PRODUK", "KORDAN", "Tanggal Print 01/01/2017 08:00:00"};
    for (std::int32_t row = 1; row <= 3; ++row) {
        const xls::TXLSRange line = sheet.RCRange(row, 1, row, kColumns);
        line.Merge();
        line.Item(1, 1).SetValue(xls::TXLSVariant(titles[row - 1]));
        if (row <= 2) line.Font().SetBold(true);
        if (row == 1) line.Font().SetSize(14);
    }
}

void WriteHeader(xls::TXLSWorksheet& sheet) {
    const xls::TXLSRange header = sheet.RCRange(kHeaderRow, 1, kHeaderRow, kColumns);
    for (std::int32_t j = 0; j < kColumns; ++j) {
        header.Item(1, j + 1).SetValue(xls::TXLSVariant(Utf16("COL" + std::to_string(j))));
    }
    header.Font().SetBold(true);
    header.Interior().SetColor(kHeaderFill);
    header.Borders().SetLineStyle(xls::kLineStyleContinuous);
    header.Borders().SetWeight(xls::kWeightThin);
    header.SetHorizontalAlignment(xls::kXlHAlignCenter);
    header.SetVerticalAlignment(xls::kXlVAlignCenter);
    for (std::int32_t j = 0; j < kColumns; ++j) {
        sheet.RCRange(1, j + 1, 1, j + 1).EntireColumn().SetColumnWidth(IsTextColumn(j) ? 12 : 10);
    }
}

void WriteColumnFormats(xls::TXLSWorksheet& sheet) {
    for (std::int32_t j = 31; j < 75; j += 2) {
        sheet.RCRange(kFirstDataRow, j + 1, kLastDataRow, j + 1)
            .SetNumberFormat(std::string_view("#,##0.00"));
    }
    sheet.RCRange(kFirstDataRow, kDateColumn + 1, kLastDataRow, kDateColumn + 1)
        .SetNumberFormat(std::string_view("dd/mm/yyyy"));
}

// Appends the decimal digits of a non-negative number.
void AppendNumber(std::u16string& text, std::int32_t value) {
    char16_t digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) text += digits[--n];
}

// One data row as the values of its 80 cells.
xls::TXLSVariant DataRow(std::int32_t i) {
    std::vector<xls::TXLSVariant> values;
    values.reserve(kColumns);
    std::u16string text;
    for (std::int32_t j = 0; j < kColumns; ++j) {
        if (j < 30) {
            text = u"T";
            AppendNumber(text, j);
            text += u'-';
            AppendNumber(text, (i * 7 + j) % 500);
            values.emplace_back(text);
        } else if (j < 75 && j % 2 == 0) {
            values.emplace_back((i * 31 + j) % 100000);
        } else if (j < 75) {
            values.emplace_back(static_cast<double>((std::int64_t{i} * 17 + j) % 1000000) / 100.0);
        } else if (j == kDateColumn) {
            values.emplace_back(xls::XLSDate{kFirstDate + i % 365});
        } else {
            text = u"PRODUCT NAME ";
            AppendNumber(text, i % 5000);
            text += u' ';
            AppendNumber(text, j);
            values.emplace_back(text);
        }
    }
    return xls::TXLSVariant(xls::TXLSVariantArray(1, std::move(values)));
}

// Row by row, each row written through one range as an array of values.
void WriteData(xls::TXLSWorksheet& sheet) {
    for (std::int32_t i = 0; i < kDataRows; ++i) {
        const std::int32_t row = kFirstDataRow + i;
        sheet.RCRange(row, 1, row, kColumns).SetValue(DataRow(i));
    }
}

// User and system time of the process so far.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    bool phases = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--phases") == 0) {
            phases = true;
        } else {
            std::fprintf(stderr, "usage: %s [--out FILE] [--phases]\n", argv[0]);
            return 2;
        }
    }
    const bool keep = !out.empty();
    if (!keep) {
        out =
            (std::filesystem::temp_directory_path() / ("bench_workbook-" + std::to_string(getpid()) + ".xls"))
                .string();
    }

    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    {
        const xls::IXLSWorkBook book = xls::CreateWorkbook();
        const xls::IXLSWorksheet sheet = book->Worksheets()->Add();
        const double cpu_start = CpuSeconds();
        WriteTitleBlock(*sheet);
        WriteHeader(*sheet);
        WriteColumnFormats(*sheet);
        const double cpu_formats = CpuSeconds();
        WriteData(*sheet);
        const double cpu_data = CpuSeconds();
        const auto built = std::chrono::steady_clock::now();
        result = book->SaveAs(out);
        const auto saved = std::chrono::steady_clock::now();
        const double cpu_saved = CpuSeconds();
        if (phases) {
            std::fprintf(
                stderr, "build_s=%.3f save_s=%.3f cpu: title_header_formats_s=%.3f data_s=%.3f save_s=%.3f\n",
                std::chrono::duration<double>(built - start).count(),
                std::chrono::duration<double>(saved - built).count(), cpu_formats - cpu_start,
                cpu_data - cpu_formats, cpu_saved - cpu_data);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 1) {
        std::fprintf(stderr, "bench_workbook: save failed with %d\n", result);
        return 1;
    }
    const auto file_bytes = std::filesystem::file_size(out);
    if (!keep) std::filesystem::remove(out);
    std::printf("cells_per_s=%.0f seconds=%.3f peak_rss_mb=%.1f file_bytes=%llu\n",
                static_cast<double>(kCells) / seconds, seconds, PeakRssMegabytes(),
                static_cast<unsigned long long>(file_bytes));
    return 0;
}
