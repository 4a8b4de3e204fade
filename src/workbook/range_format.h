#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "workbook/sheet_settings.h"
#include "workbook/style_xf.h"
#include "workbook/worksheet.h"

namespace xls {

// The kinds of format change a range makes.
enum class XLSFormatOp : std::uint8_t {
    FontName,
    FontSize,
    FontColorRGB,
    FontColorAutomatic,
    FontBold,
    FontItalic,
    FontStrikeout,
    FontUnderline,
    FontCharset,
    InteriorColorRGB,
    InteriorNone,
    NumberFormat,
    Horizontal,
    Vertical,
    WrapText,
    BorderLineStyle,
    BorderWeight,
    BorderColorRGB,
    BorderColorAutomatic,
};

// One format change: the operation, its edge set (borders only) and its value.
struct TXLSFormatChange {
    XLSFormatOp op = XLSFormatOp::FontBold;
    std::uint32_t edges = 0;
    std::int64_t number = 0;  // integers, Booleans, codes, colours
    double real = 0.0;        // sizes
    std::u16string text;      // names, number formats

    // The derive of the XF table for this change: the index equal to `xf`
    // but for the change; the caller then holds one reference on it, and its
    // reference on `xf` is released when `own_ref` is set.
    std::int32_t Apply(TXLSStyleXFs& xfs, std::int32_t xf, bool own_ref) const;
    // The same change for another edge set.
    TXLSFormatChange ForEdges(std::uint32_t other_edges) const;

    friend bool operator==(const TXLSFormatChange&, const TXLSFormatChange&) = default;
};

// Remembers recent (change, source format) -> result pairs in a small
// two-way set-associative table, so that a run of equally formatted cells costs one
// table look-up. Entries of the format
// table never change, so a remembered result stays right for the table's life.
class TXLSFormatCache {
public:
    // Like TXLSFormatChange::Apply, reusing a remembered result.
    std::int32_t Derive(TXLSStyleXFs& xfs, const TXLSFormatChange& change, std::int32_t xf, bool own_ref);

private:
    struct Entry {
        bool valid = false;
        TXLSFormatChange change;
        std::int32_t source = 0;
        std::int32_t result = 0;
    };
    static constexpr std::size_t kSets = 128;
    static constexpr std::size_t kWays = 2;
    static std::size_t SetOf(const TXLSFormatChange& change, std::int32_t source);
    std::array<Entry, kSets * kWays> entries_;
    std::array<std::uint8_t, kSets> recent_{};  // the way hit or filled last, per set
};

// The three ways a format change reaches a sheet.
// Every cell of the area (created as needed); merged cells other than their
// area's anchor are skipped when `skip_merged` is set.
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
void ForEachStoredCell(TXLSWorksheet& sheet, const TXLSCellArea& area, Fn&& fn) {
    TXLSCellHeap& heap = sheet.CellHeap();
    TXLSRowInfoList& rows = sheet.RowInfo();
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

}  // namespace xls
