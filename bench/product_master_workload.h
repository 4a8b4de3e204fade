#pragma once

// The product-master workload of bench_workbook (see bench/peers/README.md):
// a title block, a formatted header row, column number formats and
// `data_rows` x 80 data cells, built through the object model. Shared by the
// benchmark and the test that keeps the writer's output bytes fixed.

#include <cstdint>
#include <string>
#include <vector>

#include "workbook/range.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"
#include "workbook/xl_constants.h"

namespace product_master {

inline constexpr std::int32_t kFullDataRows = 65528;
inline constexpr std::int32_t kColumns = 80;
inline constexpr std::int32_t kHeaderRow = 5;  // 1-based
inline constexpr std::int32_t kFirstDataRow = kHeaderRow + 1;
inline constexpr std::int32_t kDateColumn = 75;  // 0-based
inline constexpr double kFirstDate = 42736;      // 2017-01-01
inline constexpr std::uint32_t kHeaderFill = 0x00808040;

inline bool IsTextColumn(std::int32_t j) { return j < 30 || j >= 76; }

inline std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline void WriteTitleBlock(xls::TXLSWorksheet& sheet) {
    const char* titles[] = {"MASTER PRODUK", "KORDAN", "Tanggal Print 01/01/2017 08:00:00"};
    for (std::int32_t row = 1; row <= 3; ++row) {
        const xls::TXLSRange line = sheet.RCRange(row, 1, row, kColumns);
        line.Merge();
        line.Item(1, 1).SetValue(xls::TXLSVariant(titles[row - 1]));
        if (row <= 2) line.Font().SetBold(true);
        if (row == 1) line.Font().SetSize(14);
    }
}

inline void WriteHeader(xls::TXLSWorksheet& sheet) {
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

inline void WriteColumnFormats(xls::TXLSWorksheet& sheet, std::int32_t data_rows) {
    const std::int32_t last_data_row = kFirstDataRow + data_rows - 1;
    for (std::int32_t j = 31; j < 75; j += 2) {
        sheet.RCRange(kFirstDataRow, j + 1, last_data_row, j + 1)
            .SetNumberFormat(std::string_view("#,##0.00"));
    }
    sheet.RCRange(kFirstDataRow, kDateColumn + 1, last_data_row, kDateColumn + 1)
        .SetNumberFormat(std::string_view("dd/mm/yyyy"));
}

// Appends the decimal digits of a non-negative number.
inline void AppendNumber(std::u16string& text, std::int32_t value) {
    char16_t digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) text += digits[--n];
}

// One data row as the values of its 80 cells.
inline xls::TXLSVariant DataRow(std::int32_t i) {
    std::vector<xls::TXLSVariant> values;
    values.reserve(kColumns);
    std::u16string text;
    for (std::int32_t j = 0; j < kColumns; ++j) {
        if (j < 30) {
            // Cleared and appended: g++ 12 wrongly warns (-Wrestrict) on assigning u"T".
            text.clear();
            text += u'T';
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

// Data row i (0-based) written through one range as an array of values.
inline void WriteDataRow(xls::TXLSWorksheet& sheet, std::int32_t i, const xls::TXLSVariant& values) {
    const std::int32_t row = kFirstDataRow + i;
    sheet.RCRange(row, 1, row, kColumns).SetValue(values);
}

// Row by row.
inline void WriteData(xls::TXLSWorksheet& sheet, std::int32_t data_rows) {
    for (std::int32_t i = 0; i < data_rows; ++i) WriteDataRow(sheet, i, DataRow(i));
}

}  // namespace product_master
