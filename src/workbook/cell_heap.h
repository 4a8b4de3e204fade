#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/avl_tree.h"
#include "workbook/cell.h"
#include "workbook/cell_block_arena.h"
#include "workbook/cell_block_index.h"
#include "workbook/column_info.h"
#include "workbook/row_info.h"
#include "workbook/string_table.h"
#include "workbook/xf_references.h"
#include "workbook/xls_formula.h"

namespace xls {

// A cell's place in a merged area: the area's anchor (top-left) cell and, in
// the anchor only, the area's size.
struct TXLSMergeLink {
    std::int32_t anchor_row = -1;
    std::int32_t anchor_column = -1;
    std::int32_t rows = 0;     // anchor only
    std::int32_t columns = 0;  // anchor only

    // Whether this is the link of the anchor at (row, column).
    bool AnchoredAt(std::int32_t row, std::int32_t column) const {
        return anchor_row >= 0 && anchor_row == row && anchor_column == column;
    }
};

// A cell taken out of the store without releasing anything, to be put back
// elsewhere with TXLSCellHeap::PutCell: its string and format references
// travel with it.
struct TXLSDetachedCell {
    TXLSCell cell;
    XLSFormulaPtr formula;
    std::optional<TXLSMergeLink> merge;
};

// Told of every cell the store creates (GetOrCreateCell, GetOrCreateRowCells),
// right after the new cells took their positions' formats: the new cells of
// one row, in ascending column order. A listener must not create cells.
class TXLSCellCreationListener {
public:
    virtual void CellsCreated(std::span<const TXLSCellRef> cells) = 0;

protected:
    ~TXLSCellCreationListener() = default;
};

// The cells of one worksheet, in a balanced tree of 64-column blocks kept in
// the store's own arena. Keeps the used rectangle exact as cells come and go,
// and the first and last used column of each row in the row settings. Rows
// and columns are 0-based.
class TXLSCellHeap final : public TAVLTree {
public:
    // `large_chunks` gives the blocks' arena its 2 MiB chunks.
    TXLSCellHeap(TXLSRowInfoList& rows, TXLSColumnInfoList& columns, TXLSStringTable& strings,
                 XFReferences& xfs, TXLSChunkMemory& large_chunks = HeapChunkMemory());
    // Frees every cell; gives nothing back to the string or XF tables, which
    // go with the workbook.
    ~TXLSCellHeap() override;

    static constexpr std::int32_t BlockKey(std::int32_t row, std::int32_t column) {
        return row * 256 + column / 64;
    }
    static bool InLimits(std::int32_t row, std::int32_t column) {
        return static_cast<std::uint32_t>(row) <= static_cast<std::uint32_t>(kMaxRowIndex) &&
               static_cast<std::uint32_t>(column) <= static_cast<std::uint32_t>(kMaxColumnIndex);
    }

    TXLSCellRef GetCell(std::int32_t row, std::int32_t column) const;
    // A new cell is blank and takes the format of its position (the row's own
    // format, else the column's) with one reference on it. Empty only outside
    // the limits.
    TXLSCellRef GetOrCreateCell(std::int32_t row, std::int32_t column);
    // The cells of `row` in columns first_column..last_column, created where
    // missing just as GetOrCreateCell creates them, into cells[0 ..]: for
    // writing a row at once, with the row entry found, the used rectangle and
    // row span widened, the format references taken and the listener told
    // once per row. Outside the limits a cell is empty.
    void GetOrCreateRowCells(std::int32_t row, std::int32_t first_column, std::int32_t last_column,
                             TXLSCellRef* cells);
    // The listener (null for none) must outlive the store or be unset first.
    void SetCreationListener(TXLSCellCreationListener* listener) { creation_listener_ = listener; }
    // Frees the cell, releasing its text, formula and format reference.
    void DeleteCell(std::int32_t row, std::int32_t column);
    // Takes the cell out without releasing anything (for moving cells).
    std::optional<TXLSDetachedCell> RemoveCell(std::int32_t row, std::int32_t column);
    // Puts a removed cell at a position, deleting what was there.
    TXLSCellRef PutCell(std::int32_t row, std::int32_t column, TXLSDetachedCell&& cell);

    // Row walks in ascending column order.
    TXLSCellRef FirstCellInRow(std::int32_t row) const;
    TXLSCellRef NextCellInRow(TXLSCellRef cell) const;
    // The block of 64 columns that holds (row, column), or null when none of
    // them holds a cell; for a block-wise walk. Unlike the look-ups above it
    // leaves the look-up cache alone, so several threads may call it at once
    // while nothing changes the store.
    TXLSCellBlock* BlockAt(std::int32_t row, std::int32_t column) const {
        return IndexedBlock(BlockKey(row, column));
    }

    // Releases a text or formula and makes the cell blank; the format stays.
    void ReleaseValue(TXLSCellRef cell) {
        if (!cell) return;
        // Most cells written hold nothing to release (a new cell, a number).
        if (cell->Kind() == XLSCellKind::Text || cell->HasFormula()) {
            ReleaseHeldValue(cell);
        } else {
            cell->SetBlank();
        }
    }
    // Replaces the content by a text of the shared string table.
    void SetText(TXLSCellRef cell, std::u16string_view text) { SetText(cell, text, TextHash(text)); }
    // The same with the text's hash (TextHash) taken already.
    void SetText(TXLSCellRef cell, std::u16string_view text, std::uint32_t hash);
    // The compiled formula of a formula cell, else null.
    XLSFormula* Formula(TXLSCellRef cell) const;
    // Replaces the content by a formula (the cell becomes a formula cell).
    void SetFormula(TXLSCellRef cell, XLSFormulaPtr formula);

    // Marks the cell as part of the merged area anchored at (row, column).
    void SetMerged(TXLSCellRef cell, std::int32_t anchor_row, std::int32_t anchor_column);
    // The anchor's area size in rows and columns.
    void SetMergeArea(TXLSCellRef anchor, std::int32_t rows, std::int32_t columns);
    void ClearMerge(TXLSCellRef cell);
    // The cell's merge link; anchor -1 when it is not merged.
    TXLSMergeLink MergeLink(TXLSCellRef cell) const;
    bool IsMergeAnchor(TXLSCellRef cell) const;

    // The used rectangle; all six are 0 when the sheet has no cell.
    std::int32_t FirstRow() const { return first_row_; }
    std::int32_t LastRow() const { return last_row_; }
    std::int32_t RowCount() const { return row_count_; }
    std::int32_t FirstColumn() const { return first_column_; }
    std::int32_t LastColumn() const { return last_column_; }
    std::int32_t ColumnCount() const { return column_count_; }
    std::int64_t CellCount() const { return cell_count_; }
    // Memory the blocks' arena holds, none of it taken through operator new
    // (see TXLSCellBlockArena).
    std::size_t ReservedBlockBytes() const { return blocks_.ReservedBytes(); }

protected:
    TAVLNode* CreateNode(std::int32_t key) override;
    void DestroyNode(TAVLNode* node) noexcept override;
    void AfterInsert(TAVLNode* node) override;
    void BeforeDelete(TAVLNode* node) override;

private:
    static std::uint64_t PositionKey(std::int32_t row, std::int32_t column) {
        return (static_cast<std::uint64_t>(row) << 14) | static_cast<std::uint32_t>(column);
    }
    static std::uint64_t PositionKey(TXLSCellRef cell) { return PositionKey(cell.Row(), cell.Column()); }
    // The text or formula of the cell goes; the cell becomes blank.
    void ReleaseHeldValue(TXLSCellRef cell);
    // Cells are mostly visited along a row, so the block met last is
    // checked before the index, whose table is too large to stay in cache;
    // a sheet filled row by row asks for keys above every block's.
    TXLSCellBlock* FindBlock(std::int32_t key) const {
        if (last_block_ != nullptr && last_block_->Key() == key) return last_block_;
        TXLSCellBlock* block = IndexedBlock(key);
        if (block != nullptr) last_block_ = block;
        return block;
    }
    TXLSCellBlock* IndexedBlock(std::int32_t key) const {
        return key > highest_key_ ? nullptr : index_.Find(key);
    }

    // The format a new cell takes: the row's own, else the column's.
    std::int32_t NewCellFormat(std::int32_t column, const TXLSRowInfo& info) const {
        return info.has_format ? info.format : columns_.Format(column);
    }
    // Stores a new blank cell with its position's format (one reference) in
    // the block's slot for `column`; the caller widens and tells the listener.
    TXLSCellRef PlaceNewCell(TXLSCellBlock* block, std::int32_t column, const TXLSRowInfo& info) {
        TXLSCell cell;
        cell.format_ = NewCellFormat(column, info);
        const TXLSCellRef placed = Store(block, column, cell);
        if (cell.format_ > 0) xfs_.AddRef(cell.format_);  // once the cell is stored, which may throw
        return placed;
    }
    // The new cells of a row being created at once, and what is owed for
    // them: the widening, the format references of the current run of equal
    // formats, the listener's news.
    struct NewRowCells {
        TXLSRowInfo* info = nullptr;  // found at the first cell created
        std::int32_t run_format = 0;
        std::int32_t run_length = 0;
        std::size_t count = 0;  // cells in created_
    };
    void CreateRowCells(std::int32_t row, std::int32_t first_column, std::int32_t last_column,
                        TXLSCellRef* cells, NewRowCells& news);
    void TakeRunReferences(NewRowCells& news) noexcept;
    // Completes the cells created so far: references, widening, listener.
    void Settle(std::int32_t row, NewRowCells& news);
    // Puts `cell` in the block's slot for `column` and counts it.
    TXLSCellRef Store(TXLSCellBlock* block, std::int32_t column, const TXLSCell& cell) {
        const unsigned slot = static_cast<unsigned>(column) & 63;
        if (!block->HasQuarterOf(slot)) AddQuarter(*block, slot);
        TXLSCell* const stored = new (&block->Cell(slot)) TXLSCell(cell);
        block->occupied |= std::uint64_t{1} << slot;
        ++cell_count_;
        return {block, slot, stored};
    }
    // Gives the block the quarter of `slot`; a block just made for this cell
    // goes again when that fails.
    void AddQuarter(TXLSCellBlock& block, unsigned slot);
    // Widens the used rectangle and the row's span over columns first..last of `row`.
    void Widen(std::int32_t row, std::int32_t first_column, std::int32_t last_column, TXLSRowInfo& info);
    // Clears the slot (freeing an empty block) and narrows the bookkeeping.
    void Vacate(TXLSCellBlock* block, std::int32_t row, std::int32_t column);
    void NarrowRow(std::int32_t row, std::int32_t column, bool row_emptied);
    void NarrowRectangle(std::int32_t row, std::int32_t column, bool row_emptied);
    bool RowHasCells(std::int32_t row) const;
    // The nearest column after / before `column` in the row holding a cell, or -1.
    std::int32_t ColumnAfter(std::int32_t row, std::int32_t column) const;
    std::int32_t ColumnBefore(std::int32_t row, std::int32_t column) const;
    static std::int32_t FirstColumnOf(const TXLSCellBlock& block);
    static std::int32_t LastColumnOf(const TXLSCellBlock& block);

    TXLSRowInfoList& rows_;
    TXLSColumnInfoList& columns_;
    TXLSStringTable& strings_;
    XFReferences& xfs_;
    TXLSCellCreationListener* creation_listener_ = nullptr;
    std::vector<TXLSCellRef> created_;  // one row's new cells, for the listener

    TXLSCellBlockArena blocks_;
    TXLSCellBlockIndex index_;                     // the tree's blocks by key, for look-ups out of order
    mutable TXLSCellBlock* last_block_ = nullptr;  // a live block, or null
    std::int32_t highest_key_ = -1;                // no block has a higher key
    std::unordered_map<std::uint64_t, XLSFormulaPtr> formulas_;
    std::unordered_map<std::uint64_t, TXLSMergeLink> merges_;

    std::int32_t first_row_ = 0;
    std::int32_t last_row_ = 0;
    std::int32_t row_count_ = 0;
    std::int32_t first_column_ = 0;
    std::int32_t last_column_ = 0;
    std::int32_t column_count_ = 0;
    std::int64_t cell_count_ = 0;
};

}  // namespace xls
