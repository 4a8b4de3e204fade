#include "workbook/pending_formats.h"

#include <algorithm>

#include "workbook/range_format.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace xls {

TXLSPendingFormats::TXLSPendingFormats(TXLSWorksheet& sheet) : sheet_(sheet) {}

TXLSPendingFormats::~TXLSPendingFormats() = default;

void TXLSPendingFormats::Add(const TXLSCellArea& area, const TXLSFormatChange& change, bool skip_merged) {
    TXLSCellHeap& heap = *sheet_.cells_;
    TXLSStyleXFs& xfs = sheet_.Workbook().XFs();
    TXLSFormatCache& cache = sheet_.Workbook().FormatCache();
    std::int64_t stored = 0;
    ForEachStoredCell(heap, sheet_.rows_, area, [&](TXLSCellRef cell) {
        ++stored;
        if (skip_merged && cell->IsMerged() && !heap.IsMergeAnchor(cell)) return;
        ChangeCellFormat(sheet_, change, cell);
    });

    Pending pending{area, change};
    pending.owed = area.Positions() - stored;
    // Derived now, so that new format entries are made in the order an
    // immediate application would make them.
    xfs.Release(
        cache.Derive(xfs, change, sheet_.FormatWithoutCell(area.first_row, area.first_column), false));

    if (changes_.empty()) {
        bounds_ = area;
        heap.SetCreationListener(this);
    }
    const TXLSCellArea old_bounds = bounds_;
    bounds_ = {std::min(bounds_.first_row, area.first_row), std::min(bounds_.first_column, area.first_column),
               std::max(bounds_.last_row, area.last_row), std::max(bounds_.last_column, area.last_column)};
    if (bounds_.first_column < old_bounds.first_column) {
        by_column_.insert(by_column_.begin(),
                          static_cast<std::size_t>(old_bounds.first_column - bounds_.first_column), {});
    }
    by_column_.resize(static_cast<std::size_t>(bounds_.last_column - bounds_.first_column + 1));
    changes_.push_back(std::move(pending));
    IndexColumns(static_cast<std::uint32_t>(changes_.size() - 1));
}

void TXLSPendingFormats::IndexColumns(std::uint32_t index) {
    const TXLSCellArea& area = changes_[index].area;
    for (std::int32_t column = area.first_column; column <= area.last_column; ++column) {
        by_column_[static_cast<std::size_t>(column - bounds_.first_column)].push_back(index);
    }
}

void TXLSPendingFormats::CellsCreated(std::span<const TXLSCellRef> cells) {
    // The cells share one row.
    const std::int32_t row = cells.front().Row();
    if (row < bounds_.first_row || row > bounds_.last_row) return;
    for (const TXLSCellRef cell : cells) {
        const std::int32_t column = cell.Column();
        if (column < bounds_.first_column || column > bounds_.last_column) continue;
        for (const std::uint32_t index :
             by_column_[static_cast<std::size_t>(column - bounds_.first_column)]) {
            Pending& pending = changes_[index];
            if (row >= pending.area.first_row && row <= pending.area.last_row) {
                --pending.owed;
                ChangeCellFormat(sheet_, pending.change, cell);
            }
        }
    }
}

void TXLSPendingFormats::Materialize() {
    TXLSCellHeap& heap = *sheet_.cells_;
    // Every position of every area gets its cell; creating it applies all
    // the changes kept for the position, in order.
    std::vector<TXLSCellRef> cells;
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        // An area filled meanwhile (the usual case) owes nothing.
        if (changes_[i].owed == 0) continue;
        const TXLSCellArea area = changes_[i].area;
        cells.resize(static_cast<std::size_t>(area.last_column - area.first_column + 1));
        for (std::int32_t row = area.first_row; row <= area.last_row; ++row) {
            heap.GetOrCreateRowCells(row, area.first_column, area.last_column, cells.data());
        }
    }
    heap.SetCreationListener(nullptr);
    changes_.clear();
    by_column_.clear();
}

}  // namespace xls
