#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "workbook/cell_heap.h"
#include "workbook/format_change.h"
#include "workbook/sheet_settings.h"

namespace xls {

class TXLSWorksheet;

// Format changes to large areas whose positions mostly hold no cell yet (a
// number format set down a column before the column is filled). Filling
// every empty position with a blank cell at once would touch the whole area
// twice, column by column and then row by row; instead a cell created later
// inside an area takes the area's changes, in order, as it is created.
//
// Invariant: the sheet shows the same cells as if every change had been
// applied at once. The sheet keeps that by materialising (creating the blank
// cells still owed) before anything reads or changes its cells, rows or
// columns other than the writing of values.
class TXLSPendingFormats final : public TXLSCellCreationListener {
public:
    explicit TXLSPendingFormats(TXLSWorksheet& sheet);
    ~TXLSPendingFormats();
    TXLSPendingFormats(const TXLSPendingFormats&) = delete;
    TXLSPendingFormats& operator=(const TXLSPendingFormats&) = delete;

    bool Empty() const { return changes_.empty(); }
    // Changes the cells stored in the area now (merged cells other than their
    // area's anchor skipped when `skip_merged` is set) and keeps the change
    // for the area's other positions.
    void Add(const TXLSCellArea& area, const TXLSFormatChange& change, bool skip_merged);
    // Creates the blank cells the kept changes owe and forgets the changes.
    void Materialize();

    void CellsCreated(std::span<const TXLSCellRef> cells) override;

private:
    struct Pending {
        TXLSCellArea area;
        TXLSFormatChange change;
        // Positions of the area still without a cell. Cells come and go only
        // through the sheet, which materialises before it removes one, so
        // while the change is kept its area's cells are only ever created.
        std::int64_t owed = 0;
        // The last derive this change made for a new cell: a column filled
        // row by row brings the same format to it again and again. A derive's
        // result never changes while the format table lives (see
        // TXLSFormatCache), so this skips the cache's compare of the change.
        std::int32_t last_source = 0;  // 0: none yet
        std::int32_t last_result = 0;
    };
    // Applies the change to a cell just created in its area.
    void ChangeNewCell(Pending& pending, TXLSCellRef cell);

    TXLSWorksheet& sheet_;
    std::vector<Pending> changes_;
    TXLSCellArea bounds_;  // covers every kept area
};

}  // namespace xls
