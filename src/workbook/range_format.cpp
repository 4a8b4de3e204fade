#include "workbook/range_format.h"

#include <algorithm>

#include "workbook/workbook.h"

namespace xls {

namespace {

struct SheetContext {
    TXLSWorksheet& sheet;
    TXLSCellHeap& heap;
    TXLSStyleXFs& xfs;
    TXLSFormatCache& cache;

    explicit SheetContext(TXLSWorksheet& s)
        : sheet(s), heap(s.CellHeap()), xfs(s.Workbook().XFs()), cache(s.Workbook().FormatCache()) {}

    // Derives the format at a position and stores it in the cell when it
    // differs, creating the cell then. The cell keeps exactly one reference.
    void ChangePosition(std::int32_t row, std::int32_t column, const TXLSFormatChange& change) {
        TXLSCellRef cell = heap.GetCell(row, column);
        if (cell && cell->FormatIndex() > 0) {
            cell->SetFormatIndex(cache.Derive(xfs, change, cell->FormatIndex(), true));
            return;
        }
        const std::int32_t source = sheet.PositionFormat(row, column);
        const std::int32_t result = cache.Derive(xfs, change, source, false);
        if (result == source) {
            xfs.Release(result);  // nothing to store: give back the derive's reference
            return;
        }
        if (!cell) cell = heap.GetOrCreateCell(row, column);  // takes a reference on `source`
        if (!cell) {
            xfs.Release(result);
            return;
        }
        if (cell->FormatIndex() > 0) xfs.Release(cell->FormatIndex());
        cell->SetFormatIndex(result);
    }
};

// The rows (or columns) that hold cells or settings: the used span of the
// cell store widened by the span of the settings; false when there is none.
bool UsedSpan(bool has_cells, std::int32_t cells_first, std::int32_t cells_last, std::int32_t settings_count,
              std::int32_t settings_first, std::int32_t settings_last, std::int32_t& first,
              std::int32_t& last) {
    if (!has_cells && settings_count == 0) return false;
    first = has_cells ? cells_first : settings_first;
    last = has_cells ? cells_last : settings_last;
    if (settings_count > 0) {
        first = std::min(first, settings_first);
        last = std::max(last, settings_last);
    }
    return true;
}

}  // namespace

void ChangeCellFormat(TXLSWorksheet& sheet, const TXLSFormatChange& change, TXLSCellRef cell) {
    // A stored cell always holds a reference on its own format (a new cell
    // takes its position's); an index of 0 means none.
    const bool own = cell->FormatIndex() > 0;
    const std::int32_t source =
        own ? cell->FormatIndex() : sheet.FormatWithoutCell(cell.Row(), cell.Column());
    TXLSWorkbook& book = sheet.Workbook();
    cell->SetFormatIndex(book.FormatCache().Derive(book.XFs(), change, source, own));
}

void ApplyToCells(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change,
                  bool skip_merged) {
    // From this size on, the positions without a cell wait for their cells.
    constexpr std::int64_t kPendingFromPositions = 4096;
    if (area.Positions() >= kPendingFromPositions) {
        sheet.AddPendingFormat(area, change, skip_merged);
        return;
    }
    SheetContext ctx(sheet);
    for (std::int32_t row = area.first_row; row <= area.last_row; ++row) {
        for (std::int32_t column = area.first_column; column <= area.last_column; ++column) {
            const TXLSCellRef cell = ctx.heap.GetOrCreateCell(row, column);
            if (!cell) continue;
            if (skip_merged && cell->IsMerged() && !ctx.heap.IsMergeAnchor(cell)) continue;
            ChangeCellFormat(sheet, change, cell);
        }
    }
}

void ApplyToWholeColumns(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change) {
    SheetContext ctx(sheet);
    TXLSColumnInfoList& columns = sheet.ColumnInfo();
    TXLSRowInfoList& rows = sheet.RowInfo();

    for (std::int32_t column = area.first_column; column <= area.last_column; ++column) {
        TXLSColumnInfo* entry = columns.FindOrCreate(column);  // holds a reference on its format
        if (entry != nullptr) entry->format = ctx.cache.Derive(ctx.xfs, change, entry->format, true);
    }

    std::int32_t first = 0, last = -1;
    if (!UsedSpan(ctx.heap.CellCount() > 0, ctx.heap.FirstRow(), ctx.heap.LastRow(), rows.Count(),
                  rows.FirstRow(), rows.LastRow(), first, last)) {
        return;
    }
    first = std::max(first, area.first_row);
    last = std::min(last, area.last_row);
    // A row without settings has no cells and no format: its positions read
    // the new column format already. In a row without a format of its own
    // only stored cells can differ from the column.
    for (std::int32_t row = first >= 0 ? rows.NextRow(first) : -1; row >= 0 && row <= last;
         row = row < kMaxRowIndex ? rows.NextRow(row + 1) : -1) {
        if (rows.Format(row) > 0) {
            for (std::int32_t column = area.first_column; column <= area.last_column; ++column) {
                ctx.ChangePosition(row, column, change);
            }
        } else {
            ForEachStoredCell(sheet, {row, area.first_column, row, area.last_column},
                              [&](TXLSCellRef cell) { ctx.ChangePosition(row, cell.Column(), change); });
        }
    }
}

void ApplyToWholeRows(TXLSWorksheet& sheet, const TXLSCellArea& area, const TXLSFormatChange& change) {
    SheetContext ctx(sheet);
    TXLSColumnInfoList& columns = sheet.ColumnInfo();
    TXLSRowInfoList& rows = sheet.RowInfo();

    std::int32_t first = 0, last = -1;
    const bool any_columns =
        UsedSpan(ctx.heap.CellCount() > 0, ctx.heap.FirstColumn(), ctx.heap.LastColumn(), columns.Count(),
                 columns.FirstColumn(), columns.LastColumn(), first, last);
    first = std::max(first, area.first_column);
    last = std::min(last, area.last_column);

    for (std::int32_t row = area.first_row; row <= area.last_row; ++row) {
        // The new row format is derived first but stored last: the cells
        // below still read the row's old format as their position's.
        const std::int32_t row_format = ctx.cache.Derive(ctx.xfs, change, rows.Format(row), false);
        if (any_columns) {
            for (std::int32_t column = first; column <= last; ++column) {
                if (columns.Exists(column) || ctx.heap.GetCell(row, column))
                    ctx.ChangePosition(row, column, change);
            }
        }
        TXLSRowInfo* entry = rows.FindOrCreate(row);
        if (entry == nullptr) {
            ctx.xfs.Release(row_format);
            continue;
        }
        // The entry holds one reference on its format field, used or not.
        ctx.xfs.Release(entry->format);
        entry->format = row_format;
        entry->has_format = true;
    }
}

void ClearEdges(TXLSWorksheet& sheet, TXLSCellArea area, std::uint32_t edges) {
    area.first_row = std::max(area.first_row, 0);
    area.first_column = std::max(area.first_column, 0);
    area.last_row = std::min(area.last_row, kMaxRowIndex);
    area.last_column = std::min(area.last_column, kMaxColumnIndex);
    if (area.first_row > area.last_row || area.first_column > area.last_column) return;

    SheetContext ctx(sheet);
    TXLSFormatChange none;
    none.op = XLSFormatOp::BorderLineStyle;
    none.edges = edges;
    none.number = kLineStyleNone;
    ForEachStoredCell(sheet, area, [&](TXLSCellRef cell) {
        const std::int32_t format = cell->FormatIndex();
        if (format <= 0 || !ctx.xfs.HasBorder(format)) return;
        cell->SetFormatIndex(ctx.cache.Derive(ctx.xfs, none, format, true));
    });
}

}  // namespace xls
