#include "workbook/pending_formats.h"

#include <algorithm>
#include <span>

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
    bounds_ = {std::min(bounds_.first_row, area.first_row), std::min(bounds_.first_column, area.first_column),
               std::max(bounds_.last_row, area.last_row), std::max(bounds_.last_column, area.last_column)};
    changes_.push_back(std::move(pending));
}

namespace {

// The cells among `cells` (one row's, ascending by column) in columns from..to.
std::span<const TXLSCellRef> CellsInColumns(std::span<const TXLSCellRef> cells, std::int32_t from,
                                            std::int32_t to) {
    const std::int32_t first = cells.front().Column();
    const std::int32_t last = cells.back().Column();
    from = std::max(from, first);
    to = std::min(to, last);
    if (from > to) return {};
    // A row written at once brings its new cells side by side.
    if (static_cast<std::size_t>(last - first) + 1 == cells.size()) {
        return cells.subspan(static_cast<std::size_t>(from - first), static_cast<std::size_t>(to - from) + 1);
    }
    const auto column_below = [](const TXLSCellRef& cell, std::int32_t column) {
        return cell.Column() < column;
    };
    const auto begin = std::lower_bound(cells.begin(), cells.end(), from, column_below);
    const auto end = std::lower_bound(begin, cells.end(), to + 1, column_below);
    return {begin, end};
}

}  // namespace

void TXLSPendingFormats::CellsCreated(std::span<const TXLSCellRef> cells) {
    // The cells share one row.
    const std::int32_t row = cells.front().Row();
    if (row < bounds_.first_row || row > bounds_.last_row || cells.back().Column() < bounds_.first_column ||
        cells.front().Column() > bounds_.last_column) {
        return;
    }
    // Change by change, so that a cell takes the changes of its position in
    // the order they came.
    for (Pending& pending : changes_) {
        const TXLSCellArea& area = pending.area;
        if (row < area.first_row || row > area.last_row) continue;
        for (const TXLSCellRef cell : CellsInColumns(cells, area.first_column, area.last_column)) {
            --pending.owed;
            ChangeNewCell(pending, cell);
        }
    }
}

void TXLSPendingFormats::ChangeNewCell(Pending& pending, TXLSCellRef cell) {
    // A new cell holds one reference on its own format when it has one.
    const std::int32_t source = cell->FormatIndex();
    if (source > 0 && source == pending.last_source) {
        // As a derive does: the result's reference before the source's goes.
        TXLSStyleXFs& xfs = sheet_.Workbook().XFs();
        xfs.AddRef(pending.last_result);
        xfs.Release(source);
        cell->SetFormatIndex(pending.last_result);
        return;
    }
    ChangeCellFormat(sheet_, pending.change, cell);
    if (source > 0) {
        pending.last_source = source;
        pending.last_result = cell->FormatIndex();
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
}

}  // namespace xls
