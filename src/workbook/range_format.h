#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "workbook/format_change.h"
#include "workbook/sheet_settings.h"
#include "workbook/style_xf.h"
#include "workbook/worksheet.h"

namespace xls {

// Gives a stored cell of the sheet the format `change` makes of the one it
// shows: its own, else its row's or column's. The cell keeps exactly one
// reference. Pending formats are not materialised.
void ChangeCellFormat(TXLSWorksheet& sheet, const TXLSFormatChange& change, TXLSCellRef cell);

// The three ways a format change reaches a sheet.
// Every cell of the area (created as needed); merged cells other than their
// area's anchor are skipped when `skip_merged` is set. A large area hands
// its empty positions to the sheet's pending formats (see TXLSPendingFormats)
// instead of filling them with blank cells now.
void ApplyToCells(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change,
                  bool skip_merged);
// Whole columns: the column formats, then the cells of the used rows.
void ApplyToWholeColumns(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change);
// Whole rows: the cells of the used columns, then the row formats.
void ApplyToWholeRows(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change);
// Sets the line style of `edges` to none in the existing cells of the area
// whose format has any border (the area is clipped to the sheet).
void ClearEdges(TXLSWorksheet& sheet, TXLSCellArea area, std::uint32_t edges);

// Calls fn(cell) for every stored cell of the area, row by row in column
// order. Small areas look each position up; wide ones walk their rows.
template <class Fn>
void ForEachStoredCell(TXLSCellHeap& heap, TXLSRowInfoList& rows, const TXLSCellArea& area, Fn&& fn) {
    constexpr std::int32_t kLookUpLimit = 8;
    const bool look_up = area.last_column - area.first_column < kLookUpLimit;
    const bool few_rows = area.last_row - area.first_row < kLookUpLimit;
    // Every row holding a cell has row settings, so rows without them are skipped.
    for (std::int32_t row = few_rows ? area.first_row : rows.NextRow(area.first_row);
         row >= 0 && row <= area.last_row;
         row = few_rows ? row + 1 : (row < kMaxRowIndex ? rows.NextRow(row + 1) : -1)) {
        if (few_rows && rows.Find(row) == nullptr) continue;
        if (look_up) {
            for (std::int32_t column = area.first_column; column <= area.last_column; ++column) {
                if (TXLSCellRef cell = heap.GetCell(row, column)) fn(cell);
            }
            continue;
        }
        for (TXLSCellRef cell = heap.FirstCellInRow(row); cell && cell.Column() <= area.last_column;) {
            // Taken before fn, which may change the cell but never removes it.
            const TXLSCellRef next = heap.NextCellInRow(cell);
            if (cell.Column() >= area.first_column) fn(cell);
            cell = next;
        }
    }
}

template <class Fn>
void ForEachStoredCell(TXLSWorksheet& sheet, const TXLSCellArea& area, Fn&& fn) {
    ForEachStoredCell(sheet.CellHeap(), sheet.RowInfo(), area, std::forward<Fn>(fn));
}

}  // namespace xls
