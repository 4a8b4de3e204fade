// A format change to a large area waits for the area's cells instead of
// filling it with blank cells at once. Whatever happens to the sheet
// afterwards, it must show exactly what an immediate application shows: each
// scenario is built twice, once with its formats applied in bands small
// enough to apply at once, once with each format over its whole area, and
// every position of the two sheets is compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "test_range_support.h"
#include "workbook/range.h"
#include "workbook/range_views.h"
#include "workbook/worksheet.h"
#include "workbook/worksheets.h"
#include "workbook/xl_constants.h"

namespace xls {
namespace {

using test::ExpectExactFormatReferences;
using test::NewWorkbook;

// Applies a format change to a 1-based area, either whole or in bands of
// rows that each stay below the size from which a change waits.
class Formatter {
public:
    explicit Formatter(bool in_bands) : in_bands_(in_bands) {}

    void Format(TXLSWorksheet& sheet, std::int32_t first_row, std::int32_t first_column,
                std::int32_t last_row, std::int32_t last_column,
                const std::function<void(const TXLSRange&)>& change) const {
        if (!in_bands_) {
            change(sheet.RCRange(first_row, first_column, last_row, last_column));
            return;
        }
        const std::int32_t band = std::max(1, 1000 / (last_column - first_column + 1));
        for (std::int32_t row = first_row; row <= last_row; row += band) {
            change(sheet.RCRange(row, first_column, std::min(last_row, row + band - 1), last_column));
        }
    }

private:
    bool in_bands_;
};

void NumberFormat(const TXLSRange& range, const char* format) {
    range.SetNumberFormat(std::string_view(format));
}

// Values in rows first..last (1-based) of columns 1..columns, one row at a time.
void FillRows(TXLSWorksheet& sheet, std::int32_t first, std::int32_t last, std::int32_t columns) {
    for (std::int32_t row = first; row <= last; ++row) {
        std::vector<TXLSVariant> values;
        for (std::int32_t column = 1; column <= columns; ++column) {
            if (column % 3 == 0) {
                // Two letters listed: g++ 12 wrongly warns (-Wrestrict) on u"t" + a temporary string.
                values.emplace_back(std::u16string{u't', static_cast<char16_t>(u'a' + row % 26)});
            } else {
                values.emplace_back(row * 10 + column);
            }
        }
        sheet.RCRange(row, 1, row, columns).SetValue(TXLSVariant(TXLSVariantArray(1, std::move(values))));
    }
}

struct Scenario {
    const char* name;
    std::int32_t rows;  // the positions compared: rows x columns from A1
    std::int32_t columns;
    std::function<void(TXLSWorksheet&, const Formatter&)> build;
};

const Scenario kScenarios[] = {
    {"a_column_filled_in_part", 9000, 6,
     [](TXLSWorksheet& sheet, const Formatter& f) {
         f.Format(sheet, 1, 4, 8000, 4, [](const TXLSRange& r) { NumberFormat(r, "#,##0.00"); });
         FillRows(sheet, 1, 5000, 6);
         // A text with a line break also changes its cell's format (wrapping).
         sheet.RCRange(6000, 4, 6000, 4).SetValue(TXLSVariant(u"two\nlines"));
     }},
    {"overlapping_changes_keep_their_order", 7000, 8,
     [](TXLSWorksheet& sheet, const Formatter& f) {
         f.Format(sheet, 1, 1, 5000, 4, [](const TXLSRange& r) { NumberFormat(r, "0.00"); });
         f.Format(sheet, 100, 3, 6000, 6, [](const TXLSRange& r) { NumberFormat(r, "0.0%"); });
         f.Format(sheet, 1, 2, 6500, 2, [](const TXLSRange& r) { r.Font().SetBold(true); });
         f.Format(sheet, 50, 1, 5200, 8, [](const TXLSRange& r) { r.Interior().SetColor(0x0000FF); });
         FillRows(sheet, 1, 3000, 8);
     }},
    {"cells_stored_before_and_merged", 6000, 6,
     [](TXLSWorksheet& sheet, const Formatter& f) {
         FillRows(sheet, 1, 100, 6);
         sheet.RCRange(2, 2, 3, 3).Merge();
         f.Format(sheet, 1, 1, 5000, 4, [](const TXLSRange& r) { NumberFormat(r, "0.000"); });
         FillRows(sheet, 90, 200, 6);
     }},
    {"whole_column_and_row_changes_come_after", 6000, 4,
     [](TXLSWorksheet& sheet, const Formatter& f) {
         f.Format(sheet, 1, 1, 5000, 3, [](const TXLSRange& r) { NumberFormat(r, "0.00"); });
         sheet.RCRange(1, 3, 1, 3).EntireColumn().SetNumberFormat(std::string_view("0"));
         sheet.RCRange(10, 1, 10, 1).EntireRow().Font().SetBold(true);
         FillRows(sheet, 1, 5500, 4);
     }},
    {"read_and_cleared_between", 6000, 3,
     [](TXLSWorksheet& sheet, const Formatter& f) {
         f.Format(sheet, 1, 1, 5000, 2,
                  [](const TXLSRange& r) { r.SetHorizontalAlignment(kXlHAlignCenter); });
         EXPECT_EQ(sheet.RCRange(4000, 2, 4000, 2).HorizontalAlignment(), kXlHAlignCenter);
         f.Format(sheet, 1, 2, 5000, 3, [](const TXLSRange& r) { NumberFormat(r, "0.0"); });
         FillRows(sheet, 1, 2000, 3);
         sheet.RCRange(1, 1, 1000, 3).ClearContents();
         FillRows(sheet, 1500, 2500, 3);
     }},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class PendingFormatsTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(PendingFormatsTest, SheetShowsWhatAnImmediateApplicationShows) {
    const Scenario& scenario = GetParam();
    const IXLSWorkBook expected_book = NewWorkbook();
    const IXLSWorkBook book = NewWorkbook();
    TXLSWorksheet& expected = *expected_book->Worksheets()->Add();
    TXLSWorksheet& sheet = *book->Worksheets()->Add();
    scenario.build(expected, Formatter(true));
    scenario.build(sheet, Formatter(false));

    EXPECT_EQ(sheet.CellHeap().CellCount(), expected.CellHeap().CellCount());
    for (std::int32_t row = 1; row <= scenario.rows; ++row) {
        for (std::int32_t column = 1; column <= scenario.columns; ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
            const TXLSRange want = expected.RCRange(row, column, row, column);
            const TXLSRange got = sheet.RCRange(row, column, row, column);
            ASSERT_EQ(bool(sheet.CellHeap().GetCell(row - 1, column - 1)),
                      bool(expected.CellHeap().GetCell(row - 1, column - 1)));
            ASSERT_EQ(got.Value(), want.Value());
            ASSERT_EQ(got.NumberFormat(), want.NumberFormat());
            ASSERT_EQ(got.Font().Bold(), want.Font().Bold());
            ASSERT_EQ(got.Interior().Color(), want.Interior().Color());
            ASSERT_EQ(got.HorizontalAlignment(), want.HorizontalAlignment());
            ASSERT_EQ(got.WrapText(), want.WrapText());
        }
    }
    ExpectExactFormatReferences(*book);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PendingFormatsTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace xls
