#pragma once

// Helpers shared by the object-model tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "workbook/workbook.h"

namespace xls::test {

// Fixed desktop colours that differ from the usual white / black, so that a
// test sees where a system colour was resolved.
class FakeSystemColors final : public SystemColors {
public:
    std::uint32_t Window() const override { return 0x00ABCDEF; }
    std::uint32_t WindowText() const override { return 0x00123456; }
    std::uint32_t InfoBackground() const override { return 0x00E1FFFF; }
};

inline IXLSWorkBook NewWorkbook() {
    return CreateWorkbook(std::make_shared<FakeSystemColors>(), std::make_shared<FixedRegionalFormats>());
}

// The format index stored in the cell at 0-based (row, column); -1 when no
// cell is stored there.
inline std::int32_t StoredFormat(TXLSWorksheet& sheet, std::int32_t row, std::int32_t column) {
    const TXLSCellRef cell = sheet.CellHeap().GetCell(row, column);
    return cell ? cell->FormatIndex() : -1;
}

// Counts, independently of the tables, who holds a reference on which
// counted format (cells, row entries, column entries of every sheet) and
// compares with the counts the format table keeps.
inline void ExpectExactFormatReferences(TXLSWorkbook& workbook) {
    std::map<std::int32_t, std::int32_t> holders;
    for (std::int32_t s = 1; s <= workbook.Sheets().Count(); ++s) {
        TXLSWorksheet& sheet = workbook.Sheets().At(s);
        TXLSRowInfoList& rows = sheet.RowInfo();
        for (std::int32_t row = rows.NextRow(0); row >= 0; row = rows.NextRow(row + 1)) {
            ++holders[rows.Find(row)->format];
            for (TXLSCellRef cell = sheet.CellHeap().FirstCellInRow(row); cell;
                 cell = sheet.CellHeap().NextCellInRow(cell)) {
                if (cell->FormatIndex() > 0) ++holders[cell->FormatIndex()];
            }
            if (row == kMaxRowIndex) break;
        }
        for (std::int32_t column = 0; column <= kMaxColumnIndex; ++column) {
            if (const TXLSColumnInfo* entry = sheet.ColumnInfo().Find(column)) ++holders[entry->format];
        }
    }
    const TXLSStyleXFs& xfs = workbook.XFs();
    for (std::int32_t index = kBuiltInXFCount; index < xfs.Count(); ++index) {
        EXPECT_EQ(xfs.RefCount(index), holders[index]) << "references of XF " << index;
    }
}

}  // namespace xls::test
