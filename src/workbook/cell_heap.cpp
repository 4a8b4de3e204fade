/*
 * Stores one sheet's cells in blocks of 64 columns of a row, taken from an arena and kept in an
 * ordered tree whose node hooks also keep a hash index in step, so a block is found directly or by
 * ordered walks. Every creation path finds or creates the row entry first, then the block, then
 * the cell, and afterwards widens the sheet rectangle and the row's used span. GetOrCreateCell and
 * GetOrCreateRowCells also tell the creation listener. Every removal path goes through Vacate,
 * which drops a block once it is empty and narrows the spans. Formulas and merge links live in
 * maps keyed by cell position and are announced by the cell's flag bits.
 */
#include "workbook/cell_heap.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace xls {

namespace {

std::uint64_t SlotBit(unsigned slot) { return std::uint64_t{1} << slot; }

}  // namespace

// The chunk memory goes to the block arena for its 2 MiB chunks and must outlive this heap.
TXLSCellHeap::TXLSCellHeap(TXLSRowInfoList& rows, TXLSColumnInfoList& columns, TXLSStringTable& strings,
                           XFReferences& xfs, TXLSChunkMemory& large_chunks)
    : rows_(rows), columns_(columns), strings_(strings), xfs_(xfs), blocks_(large_chunks) {}

// The arena returns all blocks to the system at once; a block's destructor
// does nothing, so the tree need not visit them.
TXLSCellHeap::~TXLSCellHeap() { ForgetNodes(); }

TAVLNode* TXLSCellHeap::CreateNode(std::int32_t key) { return blocks_.Create(key); }

void TXLSCellHeap::DestroyNode(TAVLNode* node) noexcept {
    // The cached last block is cleared first, so it never points at room the arena hands out
    // again.
    if (node == last_block_) last_block_ = nullptr;
    blocks_.Destroy(static_cast<TXLSCellBlock*>(node));
}

void TXLSCellHeap::AfterInsert(TAVLNode* node) {
    index_.Insert(static_cast<TXLSCellBlock*>(node));
    // highest_key_ only grows and is not lowered when blocks go, so it is an upper bound on the
    // keys in the tree.
    highest_key_ = std::max(highest_key_, node->Key());
}

void TXLSCellHeap::BeforeDelete(TAVLNode* node) { index_.Erase(node->Key()); }

TXLSCellRef TXLSCellHeap::GetCell(std::int32_t row, std::int32_t column) const {
    // A position outside the sheet limits yields an empty handle, never a block look-up.
    if (!InLimits(row, column)) return {};
    TXLSCellBlock* block = FindBlock(BlockKey(row, column));
    // A block's first column is (key mod 256) * 64, so the slot is the column's low six bits:
    // column 130 lands in slot 2.
    const unsigned slot = static_cast<unsigned>(column) & 63;
    return block != nullptr && block->Occupied(slot) ? TXLSCellRef(block, slot) : TXLSCellRef();
}

TXLSCellRef TXLSCellHeap::GetOrCreateCell(std::int32_t row, std::int32_t column) {
    if (!InLimits(row, column)) return {};
    const std::int32_t key = BlockKey(row, column);
    const unsigned slot = static_cast<unsigned>(column) & 63;
    TXLSCellBlock* block = FindBlock(key);
    // An existing cell comes back untouched: no row entry, no widening and no listener call.
    if (block != nullptr && block->Occupied(slot)) return {block, slot};

    // The row entry is needed for the format and for the row's span; creating
    // it first does not change the format, as a new entry has none of its own.
    TXLSRowInfo& info = *rows_.FindOrCreate(row);
    // InsertAbsent runs only after FindBlock failed; the new block is also cached as the last
    // block.
    if (block == nullptr) last_block_ = block = static_cast<TXLSCellBlock*>(InsertAbsent(key));
    const TXLSCellRef created = PlaceNewCell(block, column, info);
    Widen(row, column, column, info);
    if (creation_listener_ != nullptr) creation_listener_->CellsCreated({&created, 1});
    return created;
}

void TXLSCellHeap::Widen(std::int32_t row, std::int32_t first_column, std::int32_t last_column,
                         TXLSRowInfo& info) {
    // A zero row count marks an empty rectangle, so the first cell sets all four bounds to its own
    // position.
    if (row_count_ == 0) {
        first_row_ = last_row_ = row;
        first_column_ = first_column;
        last_column_ = last_column;
    } else {
        first_row_ = std::min(first_row_, row);
        last_row_ = std::max(last_row_, row);
        first_column_ = std::min(first_column_, first_column);
        last_column_ = std::max(last_column_, last_column);
    }
    row_count_ = last_row_ - first_row_ + 1;
    column_count_ = last_column_ - first_column_ + 1;

    // -1 in first_used_column means the row has no span yet, so any column replaces it.
    if (info.first_used_column < 0 || info.first_used_column > first_column) {
        info.first_used_column = first_column;
    }
    if (info.last_used_column < last_column) info.last_used_column = last_column;
}

void TXLSCellHeap::GetOrCreateRowCells(std::int32_t row, std::int32_t first_column, std::int32_t last_column,
                                       TXLSCellRef* cells) {
    // When either end lies outside the limits, each column goes through GetOrCreateCell, which
    // leaves empty handles for the columns outside.
    if (!InLimits(row, first_column) || !InLimits(row, last_column)) {
        for (std::int32_t column = first_column; column <= last_column; ++column) {
            cells[column - first_column] = GetOrCreateCell(row, column);
        }
        return;
    }
    const auto span = static_cast<std::size_t>(last_column - first_column + 1);
    // The scratch list of created cells only grows and is reused by later calls.
    if (created_.size() < span) created_.resize(span);
    NewRowCells news;
    try {
        CreateRowCells(row, first_column, last_column, cells, news);
    } catch (...) {
        // The cells created before the failure stay, complete.
        Settle(row, news);
        // Settle runs on the failure path too, so the cells stored before the throw get their
        // format references, the widening and the listener call.
        throw;
    }
    Settle(row, news);
}

void TXLSCellHeap::CreateRowCells(std::int32_t row, std::int32_t first_column, std::int32_t last_column,
                                  TXLSCellRef* cells, NewRowCells& news) {
    // A row beyond every block (a sheet filled row by row) will insert its
    // blocks into the index: their places there are fetched now, so that
    // those misses overlap the row's work instead of stalling it.
    if (BlockKey(row, first_column) > highest_key_) {
        // Keys run row * 256 + column / 64, so this covers exactly the blocks the row will need.
        for (std::int32_t key = BlockKey(row, first_column); key <= BlockKey(row, last_column); ++key) {
            index_.Prefetch(key);
        }
    }
    for (std::int32_t column = first_column; column <= last_column;) {
        const std::int32_t key = BlockKey(row, column);
        TXLSCellBlock* block = FindBlock(key);
        // column | 63 is the last column of the current block: column 70 gives 127, clamped to
        // last_column.
        const std::int32_t block_last = std::min(last_column, (column | 63));
        for (; column <= block_last; ++column) {
            const unsigned slot = static_cast<unsigned>(column) & 63;
            TXLSCellRef& out = cells[column - first_column];
            if (block != nullptr && block->Occupied(slot)) {
                out = {block, slot};
                continue;
            }
            // As GetOrCreateCell: the row entry first, then the block.
            if (news.info == nullptr) news.info = rows_.FindOrCreate(row);
            if (block == nullptr) last_block_ = block = static_cast<TXLSCellBlock*>(InsertAbsent(key));
            TXLSCell cell;
            cell.format_ = NewCellFormat(column, *news.info);
            // Format references are counted per run of equal formats: formats 5, 5, 5, 7 take
            // AddRefs(5, 3) when the 7 appears, and Settle takes (7, 1).
            if (cell.format_ != news.run_format) {
                TakeRunReferences(news);
                news.run_format = cell.format_;
            }
            // Kept in registers for both stores: reading `out` back would
            // stall on the two halves just written.
            const TXLSCellRef placed = Store(block, column, cell);
            out = placed;
            ++news.run_length;  // once stored: Store may throw
            // Cells are recorded in column order, so Settle can read the row span from the first
            // and last entries.
            created_[news.count++] = placed;
        }
    }
}

void TXLSCellHeap::TakeRunReferences(NewRowCells& news) noexcept {
    // Format 0 is no format of its own and takes no reference.
    if (news.run_format > 0 && news.run_length > 0) xfs_.AddRefs(news.run_format, news.run_length);
    news.run_length = 0;
}

void TXLSCellHeap::Settle(std::int32_t row, NewRowCells& news) {
    if (news.count == 0) return;
    // References first: the listener may move a new cell to another format.
    TakeRunReferences(news);
    // Widens to the first and last cells actually created, not to the whole requested range.
    Widen(row, created_[0].Column(), created_[news.count - 1].Column(), *news.info);
    if (creation_listener_ != nullptr) creation_listener_->CellsCreated({created_.data(), news.count});
}

void TXLSCellHeap::DeleteCell(std::int32_t row, std::int32_t column) {
    TXLSCellRef ref = GetCell(row, column);
    if (!ref) return;
    // The value, the merge link and the format reference are released before Vacate overwrites the
    // slot and may destroy the block.
    ReleaseValue(ref);
    ClearMerge(ref);
    // The cell held one reference on its format since it was created.
    if (ref->format_ > 0) xfs_.Release(ref->format_);
    Vacate(ref.Block(), row, column);
}

std::optional<TXLSDetachedCell> TXLSCellHeap::RemoveCell(std::int32_t row, std::int32_t column) {
    TXLSCellRef ref = GetCell(row, column);
    if (!ref) return std::nullopt;
    TXLSDetachedCell out;
    // Unlike DeleteCell, nothing is released, so the text number and the format reference travel
    // with the detached cell.
    out.cell = ref.Cell();
    const std::uint64_t position = PositionKey(row, column);
    if (ref->HasFormula()) {
        if (auto found = formulas_.find(position); found != formulas_.end()) {
            out.formula = std::move(found->second);
            formulas_.erase(found);
        }
    }
    if (ref->IsMerged()) {
        if (auto found = merges_.find(position); found != merges_.end()) {
            out.merge = found->second;
            merges_.erase(found);
        }
    }
    Vacate(ref.Block(), row, column);
    return out;
}

TXLSCellRef TXLSCellHeap::PutCell(std::int32_t row, std::int32_t column, TXLSDetachedCell&& moved) {
    if (!InLimits(row, column)) return {};
    // Whatever held the target position releases its references first.
    DeleteCell(row, column);
    TXLSRowInfo& info = *rows_.FindOrCreate(row);
    auto* block = static_cast<TXLSCellBlock*>(FindOrInsert(BlockKey(row, column)));
    TXLSCell cell = moved.cell;
    // Flags are rebuilt so that each one set matches a side-table entry actually carried over.
    cell.flags_ = 0;
    const std::uint64_t position = PositionKey(row, column);
    if (moved.formula) {
        formulas_[position] = std::move(moved.formula);
        cell.flags_ |= TXLSCell::kHasFormula;
    }
    if (moved.merge) {
        merges_[position] = *moved.merge;
        cell.flags_ |= TXLSCell::kMerged;
    }
    const TXLSCellRef put = Store(block, column, cell);
    // Unlike the creation paths, the listener is not told about a put cell.
    Widen(row, column, column, info);
    return put;
}

void TXLSCellHeap::AddQuarter(TXLSCellBlock& block, unsigned slot) {
    try {
        blocks_.AddQuarter(block, slot);
    } catch (...) {
        // An empty block in the tree would pass for one holding a cell.
        if (block.occupied == 0) Delete(block.Key());
        throw;
    }
}

void TXLSCellHeap::Vacate(TXLSCellBlock* block, std::int32_t row, std::int32_t column) {
    const unsigned slot = static_cast<unsigned>(column) & 63;
    // The slot is reset and its bit cleared before Delete may destroy the block, and the block is
    // not touched afterwards.
    block->Cell(slot) = TXLSCell{};
    block->occupied &= ~SlotBit(slot);
    --cell_count_;
    if (block->occupied == 0) Delete(block->Key());

    // Asked after an emptied block has left the tree, so the answer reflects the removal.
    const bool row_emptied = !RowHasCells(row);
    NarrowRow(row, column, row_emptied);
    NarrowRectangle(row, column, row_emptied);
}

bool TXLSCellHeap::RowHasCells(std::int32_t row) const { return bool(FirstCellInRow(row)); }

void TXLSCellHeap::NarrowRow(std::int32_t row, std::int32_t column, bool row_emptied) {
    TXLSRowInfo* info = rows_.Find(row);
    if (info == nullptr) return;
    if (row_emptied) {
        // A row entry that only existed for its cells goes with them.
        if (rows_.IsDefault(*info)) {
            rows_.Remove(row);
        } else {
            // -1 marks a row without used columns, as Widen expects.
            info->first_used_column = -1;
            info->last_used_column = -1;
        }
        return;
    }
    // Only a deleted end column needs a search for the row's new end.
    if (info->first_used_column == column) info->first_used_column = ColumnAfter(row, column);
    if (info->last_used_column == column) info->last_used_column = ColumnBefore(row, column);
}

void TXLSCellHeap::NarrowRectangle(std::int32_t row, std::int32_t column, bool row_emptied) {
    // With no blocks left, every bound and count goes back to zero.
    if (NodeCount() == 0) {
        first_row_ = last_row_ = row_count_ = 0;
        first_column_ = last_column_ = column_count_ = 0;
        return;
    }
    if (row_emptied) {
        // The tree is ordered by row first, so its smallest and largest keys
        // give the rows that still hold cells at either end.
        if (row == first_row_) first_row_ = static_cast<TXLSCellBlock*>(FindAtOrAbove(0))->Row();
        if (row == last_row_) {
            last_row_ =
                static_cast<TXLSCellBlock*>(FindBelow(std::numeric_limits<std::int32_t>::max()))->Row();
        }
        row_count_ = last_row_ - first_row_ + 1;
    }
    if (column == first_column_) {
        // The smallest first column over the rows; stops early when some row
        // still starts at the old first column.
        std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
        // Visits only the first block of each row, jumping to key (row + 1) * 256, since a row's
        // first block holds its first column.
        for (auto* block = static_cast<TXLSCellBlock*>(FindAtOrAbove(0)); block != nullptr;
             block = static_cast<TXLSCellBlock*>(FindAtOrAbove((block->Row() + 1) * 256))) {
            lowest = std::min(lowest, FirstColumnOf(*block));
            // Another row that still reaches the old first column settles it without visiting the
            // rest.
            if (lowest <= column) break;
        }
        first_column_ = lowest;
    } else if (column == last_column_) {
        std::int32_t highest = -1;
        for (auto* block = static_cast<TXLSCellBlock*>(FindBelow(std::numeric_limits<std::int32_t>::max()));
             block != nullptr; block = static_cast<TXLSCellBlock*>(FindBelow(block->Row() * 256))) {
            highest = std::max(highest, LastColumnOf(*block));
            if (highest >= column) break;
        }
        last_column_ = highest;
    }
    column_count_ = last_column_ - first_column_ + 1;
}

std::int32_t TXLSCellHeap::FirstColumnOf(const TXLSCellBlock& block) {
    // occupied is never zero for a block in the tree. occupied 0b1000 gives slot 3.
    return block.FirstColumn() + std::countr_zero(block.occupied);
}

std::int32_t TXLSCellHeap::LastColumnOf(const TXLSCellBlock& block) {
    // The highest set bit gives the last slot: occupied 0b1000 gives 63 - 60 = slot 3.
    return block.FirstColumn() + 63 - std::countl_zero(block.occupied);
}

std::int32_t TXLSCellHeap::ColumnAfter(std::int32_t row, std::int32_t column) const {
    const std::int32_t key = BlockKey(row, column);
    const unsigned slot = static_cast<unsigned>(column) & 63;
    auto* block = static_cast<TXLSCellBlock*>(FindAtOrAbove(key));
    // Slot 63 is skipped, since shifting a 64-bit value by 64 is undefined.
    if (block != nullptr && block->Key() == key && slot < 63) {
        const std::uint64_t later = block->occupied >> (slot + 1);
        if (later != 0) return column + 1 + std::countr_zero(later);
    }
    block = static_cast<TXLSCellBlock*>(FindAbove(key));
    // -1 when no later cell exists in the row.
    return block != nullptr && block->Row() == row ? FirstColumnOf(*block) : -1;
}

std::int32_t TXLSCellHeap::ColumnBefore(std::int32_t row, std::int32_t column) const {
    const std::int32_t key = BlockKey(row, column);
    const unsigned slot = static_cast<unsigned>(column) & 63;
    auto* block = static_cast<TXLSCellBlock*>(FindAtOrAbove(key));
    if (block != nullptr && block->Key() == key && slot > 0) {
        // SlotBit(slot) - 1 keeps only the slots below the given one.
        const std::uint64_t earlier = block->occupied & (SlotBit(slot) - 1);
        if (earlier != 0) return block->FirstColumn() + 63 - std::countl_zero(earlier);
    }
    block = static_cast<TXLSCellBlock*>(FindBelow(key));
    return block != nullptr && block->Row() == row ? LastColumnOf(*block) : -1;
}

TXLSCellRef TXLSCellHeap::FirstCellInRow(std::int32_t row) const {
    // The unsigned comparison rejects negative rows and rows past the limit at once.
    if (static_cast<std::uint32_t>(row) > static_cast<std::uint32_t>(kMaxRowIndex)) return {};
    // Most rows start in their first block, found without the tree.
    TXLSCellBlock* block = FindBlock(row * 256);
    if (block == nullptr) block = static_cast<TXLSCellBlock*>(FindAtOrAbove(row * 256));
    if (block == nullptr || block->Row() != row) return {};
    return {block, static_cast<unsigned>(std::countr_zero(block->occupied))};
}

TXLSCellRef TXLSCellHeap::NextCellInRow(TXLSCellRef cell) const {
    if (!cell) return {};
    TXLSCellBlock* block = cell.Block();
    const unsigned slot = cell.Slot();
    if (slot < 63) {
        const std::uint64_t later = block->occupied >> (slot + 1);
        if (later != 0) return {block, slot + 1 + static_cast<unsigned>(std::countr_zero(later))};
    }
    // The neighbouring block is the usual next one; only a gap needs the tree.
    TXLSCellBlock* next = FindBlock(block->Key() + 1);
    if (next == nullptr) next = static_cast<TXLSCellBlock*>(FindAbove(block->Key()));
    if (next == nullptr || next->Row() != block->Row()) return {};
    return {next, static_cast<unsigned>(std::countr_zero(next->occupied))};
}

void TXLSCellHeap::ReleaseHeldValue(TXLSCellRef cell) {
    TXLSCell& stored = cell.Cell();
    if (stored.kind_ == XLSCellKind::Text) strings_.ReleaseString(stored.data_.string);
    if (stored.HasFormula()) {
        formulas_.erase(PositionKey(cell));
        stored.flags_ &= static_cast<std::uint8_t>(~TXLSCell::kHasFormula);
    }
    // Only the value becomes blank; the format index and the merge flag stay.
    stored.SetBlank();
}

void TXLSCellHeap::SetText(TXLSCellRef cell, std::u16string_view text, std::uint32_t hash) {
    if (!cell) return;
    // Added before the old text goes, so that rewriting the same text keeps its number.
    const std::int32_t number = strings_.AddString(text, hash);
    ReleaseValue(cell);
    cell->SetStringNumber(number);
}

XLSFormula* TXLSCellHeap::Formula(TXLSCellRef cell) const {
    if (!cell || !cell->HasFormula()) return nullptr;
    const auto found = formulas_.find(PositionKey(cell));
    return found != formulas_.end() ? found->second.get() : nullptr;
}

void TXLSCellHeap::SetFormula(TXLSCellRef cell, XLSFormulaPtr formula) {
    if (!cell) return;
    ReleaseValue(cell);
    // A null formula leaves the cell blank with its old value released.
    if (!formula) return;
    formulas_[PositionKey(cell)] = std::move(formula);
    cell->flags_ |= TXLSCell::kHasFormula;
    // The cached result starts at 0 until SetFormulaResult stores one.
    cell->SetValue(XLSCellKind::Formula, 0.0);
}

void TXLSCellHeap::SetMerged(TXLSCellRef cell, std::int32_t anchor_row, std::int32_t anchor_column) {
    if (!cell) return;
    // operator[] creates a link or overwrites the anchor of an existing one, keeping its area
    // size.
    TXLSMergeLink& link = merges_[PositionKey(cell)];
    link.anchor_row = anchor_row;
    link.anchor_column = anchor_column;
    cell->flags_ |= TXLSCell::kMerged;
}

void TXLSCellHeap::SetMergeArea(TXLSCellRef anchor, std::int32_t rows, std::int32_t columns) {
    if (!anchor) return;
    // A cell already linked keeps its anchor; a new entry anchors at the cell itself.
    auto [link, inserted] = merges_.try_emplace(PositionKey(anchor));
    if (inserted) {
        link->second.anchor_row = anchor.Row();
        link->second.anchor_column = anchor.Column();
    }
    link->second.rows = rows;
    link->second.columns = columns;
    anchor->flags_ |= TXLSCell::kMerged;
}

void TXLSCellHeap::ClearMerge(TXLSCellRef cell) {
    if (!cell || !cell->IsMerged()) return;
    merges_.erase(PositionKey(cell));
    cell->flags_ &= static_cast<std::uint8_t>(~TXLSCell::kMerged);
}

TXLSMergeLink TXLSCellHeap::MergeLink(TXLSCellRef cell) const {
    if (!cell || !cell->IsMerged()) return {};
    const auto found = merges_.find(PositionKey(cell));
    return found != merges_.end() ? found->second : TXLSMergeLink{};
}

bool TXLSCellHeap::IsMergeAnchor(TXLSCellRef cell) const {
    // True only when the link's anchor is this cell's own position.
    return MergeLink(cell).AnchoredAt(cell.Row(), cell.Column());
}

}  // namespace xls
