/*
 * Tests the sheet cell store TXLSCellHeap and its block arena. Cells sit in blocks of 64 columns,
 * keyed by row*256 + column/64, and the blocks live in a balanced tree. Each block takes 16-column
 * quarters as cells land in them. The store keeps XF and string reference counts, row entries with
 * used spans, and the sheet's used rectangle in step with every create, delete, remove and put.
 * TXLSCellBlockArena carves headers and quarters from chunks that grow up to 2 MiB, reuses the
 * room of destroyed blocks, and takes its large chunks from a TXLSChunkMemory. Test doubles count
 * XF references, record creation callbacks and limit or record chunk memory.
 */
#include "workbook/cell_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "workbook/cell_block_arena.h"
#include "workbook/chunk_memory.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

using xls::TXLSCellHeap;
using xls::TXLSCellRef;
using xls::XLSCellKind;

// Counts references per XF index.
class CountingXFs : public xls::XFReferences {
public:
    // A key never touched is created at 0 by operator[], so a Release without a matching AddRef
    // shows up as -1.
    void AddRef(std::int32_t index) override { ++refs[index]; }
    void AddRefs(std::int32_t index, std::int32_t count) override { refs[index] += count; }
    void Release(std::int32_t index) override { --refs[index]; }
    void Retarget(std::int32_t from, std::int32_t to) override {
        --refs[from];
        ++refs[to];
    }
    // A count that drops back to 0 stays as an entry, so comparing whole maps requires both sides
    // to have touched the same indices.
    std::map<std::int32_t, int> refs;
};

// Members are built in declaration order, so the lists, string table and counter exist before the
// heap that holds references to them. They are destroyed after it.
class CellHeapTest : public ::testing::Test {
protected:
    CountingXFs xfs;
    xls::TXLSRowInfoList rows{xfs};
    xls::TXLSColumnInfoList columns{xfs};
    xls::TXLSStringTable strings;
    TXLSCellHeap heap{rows, columns, strings, xfs};

    // The counts follow from the bounds; for example, rows 2..9 give RowCount 8.
    void ExpectRectangle(std::int32_t first_row, std::int32_t last_row, std::int32_t first_column,
                         std::int32_t last_column) {
        EXPECT_EQ(heap.FirstRow(), first_row);
        EXPECT_EQ(heap.LastRow(), last_row);
        EXPECT_EQ(heap.RowCount(), last_row - first_row + 1);
        EXPECT_EQ(heap.FirstColumn(), first_column);
        EXPECT_EQ(heap.LastColumn(), last_column);
        EXPECT_EQ(heap.ColumnCount(), last_column - first_column + 1);
    }
    // An empty store reports zeros everywhere, not -1, so these checks tell empty apart from a
    // one-cell store at (0,0) only through the counts.
    void ExpectEmptyRectangle() {
        EXPECT_EQ(heap.FirstRow(), 0);
        EXPECT_EQ(heap.LastRow(), 0);
        EXPECT_EQ(heap.RowCount(), 0);
        EXPECT_EQ(heap.FirstColumn(), 0);
        EXPECT_EQ(heap.LastColumn(), 0);
        EXPECT_EQ(heap.ColumnCount(), 0);
    }
    // Walks until a null reference comes back. Checking the row of each visited cell catches a
    // walk that runs on into the next row's blocks.
    std::vector<std::int32_t> RowColumns(std::int32_t row) {
        std::vector<std::int32_t> found;
        for (TXLSCellRef cell = heap.FirstCellInRow(row); cell; cell = heap.NextCellInRow(cell)) {
            EXPECT_EQ(cell.Row(), row);
            found.push_back(cell.Column());
        }
        return found;
    }
};

// Key = row*256 + column/64. For example, (2,200) gives 512 + 3 = 515, and (1048575,16383) gives
// 268435200 + 255 = 268435455.
TEST_F(CellHeapTest, CellsLiveInBlocksOf64Columns) {
    struct Case {
        std::int32_t row, column, key;
    };
    const Case cases[] = {{0, 0, 0},   {0, 63, 0},    {0, 64, 1},
                          {1, 0, 256}, {2, 200, 515}, {1048575, 16383, 268435455}};
    // GetCell returning the same reference shows that lookup and creation agree on the slot.
    for (const Case& c : cases) {
        TXLSCellRef cell = heap.GetOrCreateCell(c.row, c.column);
        ASSERT_TRUE(cell);
        EXPECT_EQ(TXLSCellHeap::BlockKey(c.row, c.column), c.key);
        EXPECT_EQ(cell.Block()->Key(), c.key);
        EXPECT_EQ(cell.Row(), c.row);
        EXPECT_EQ(cell.Column(), c.column);
        EXPECT_EQ(heap.GetCell(c.row, c.column), cell);
    }
    // The node keys are 0, 1, 256, 515 and 268435455.
    EXPECT_EQ(heap.NodeCount(), 5);  // (0,0) and (0,63) share block 0
    EXPECT_EQ(heap.CellCount(), 6);
    // Block 0 exists, yet (0,1) has no cell: a block's presence does not imply a cell in each of
    // its slots. Row 3 has no block at all.
    EXPECT_FALSE(heap.GetCell(0, 1));
    EXPECT_FALSE(heap.GetCell(3, 0));
}

// The valid ranges are rows 0..1048575 and columns 0..16383. Out-of-range positions create
// nothing, find nothing, and DeleteCell on them does nothing, not even adding a row entry.
TEST_F(CellHeapTest, PositionsOutsideTheLimitsHaveNoCell) {
    const std::pair<std::int32_t, std::int32_t> outside[] = {{-1, 0}, {0, -1}, {1048576, 0}, {0, 16384}};
    for (auto [row, column] : outside) {
        EXPECT_FALSE(heap.GetOrCreateCell(row, column));
        EXPECT_FALSE(heap.GetCell(row, column));
        heap.DeleteCell(row, column);
    }
    EXPECT_EQ(heap.CellCount(), 0);
    EXPECT_EQ(rows.Count(), 0);
}

TEST_F(CellHeapTest, NewCellIsBlankAndExistingCellIsReturnedAsItIs) {
    TXLSCellRef cell = heap.GetOrCreateCell(4, 5);
    EXPECT_EQ(cell->Kind(), XLSCellKind::Blank);
    EXPECT_EQ(cell->Value(), 0.0);
    EXPECT_EQ(cell->StringNumber(), 0);
    EXPECT_FALSE(cell->IsMerged());
    EXPECT_FALSE(cell->HasFormula());
    cell->SetNumber(2.5);
    // A second call on an occupied position leaves its value, kind and format references as they
    // are.
    TXLSCellRef again = heap.GetOrCreateCell(4, 5);
    EXPECT_EQ(again, cell);
    EXPECT_EQ(again->Value(), 2.5);
    EXPECT_EQ(xfs.refs[15], 1);  // one reference, taken on creation only
}

TEST_F(CellHeapTest, NewCellTakesTheFormatOfItsPosition) {
    rows.SetFormat(1, 20);
    columns.SetFormat(3, 30);
    // SetFormat took references of its own; clearing them leaves only the references taken by cell
    // creation.
    xfs.refs.clear();
    struct Case {
        std::int32_t row, column, format;
    };
    const Case cases[] = {
        {0, 0, 15},  // default column entry
        {0, 3, 30},  // column format
        {1, 0, 20},  // row format
        {1, 3, 20},  // the row's own format wins over the column's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heap.GetOrCreateCell(c.row, c.column)->FormatIndex(), c.format) << c.row << "," << c.column;
    }
    // Format 15 is taken once for (0,0), format 20 twice for (1,0) and (1,3), and format 30 once
    // for (0,3).
    EXPECT_EQ(xfs.refs, (std::map<std::int32_t, int>{{15, 1}, {20, 2}, {30, 1}}));

    // Deleting a cell releases the format reference it took, so format 20 drops from 2 to 1.
    heap.DeleteCell(1, 3);
    EXPECT_EQ(xfs.refs[20], 1);
}

// Records the positions of the cells it is told of, one list per call.
class RecordingListener : public xls::TXLSCellCreationListener {
public:
    // Each call becomes one inner list, so tests can count calls, and Flattened keeps the order
    // across calls.
    void CellsCreated(std::span<const TXLSCellRef> cells) override {
        std::vector<std::pair<std::int32_t, std::int32_t>>& call = calls.emplace_back();
        for (const TXLSCellRef cell : cells) call.emplace_back(cell.Row(), cell.Column());
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> Flattened() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> all;
        for (const auto& call : calls) all.insert(all.end(), call.begin(), call.end());
        return all;
    }
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> calls;
};

// A row created at once must leave the store exactly as creating its cells
// one by one does: the same cells and formats, references, used rectangle
// and row span, whatever was stored before; and the listener hears of the
// same new cells, in one call.
TEST(CellHeapRowTest, RowCreatedAtOnceEqualsCellByCell) {
    // Both stores of a case start identical. Row 7 has format 20; columns 65 and 66 have format 30
    // and column 67 has format 31, all in the second block (columns 64..127).
    struct Store {
        CountingXFs xfs;
        xls::TXLSRowInfoList rows{xfs};
        xls::TXLSColumnInfoList columns{xfs};
        xls::TXLSStringTable strings;
        TXLSCellHeap heap{rows, columns, strings, xfs};
        RecordingListener listener;
        Store() {
            rows.SetFormat(7, 20);
            columns.SetFormat(65, 30);
            columns.SetFormat(66, 30);
            columns.SetFormat(67, 31);
        }
    };
    struct Case {
        const char* name;
        std::int32_t row, first_column, last_column;
        std::vector<std::pair<std::int32_t, std::int32_t>> stored_before;
    };
    // In "reaching past the last column", columns 16384..16390 are outside the limits, and every
    // column of row 1048576 is too. Both ways must give null references there.
    const Case cases[] = {
        {"first_cells_of_an_empty_store", 3, 0, 9, {}},
        {"across_a_block_boundary_with_column_formats", 3, 60, 70, {}},
        {"row_with_its_own_format", 7, 62, 66, {}},
        {"some_cells_stored_already", 3, 0, 79, {{3, 5}, {3, 64}, {3, 79}, {9, 200}}},
        {"row_below_and_left_of_the_rectangle", 2, 0, 1, {{5, 100}, {6, 120}}},
        {"reaching_past_the_last_column", 4, 16380, 16390, {}},
        {"row_outside_the_limits", 1048576, 0, 3, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store at_once, one_by_one;
        for (const auto& [row, column] : c.stored_before) {
            at_once.heap.GetOrCreateCell(row, column);
            one_by_one.heap.GetOrCreateCell(row, column);
        }
        // The listeners are attached after the cells stored beforehand, so only cells created from
        // here on are recorded.
        at_once.heap.SetCreationListener(&at_once.listener);
        one_by_one.heap.SetCreationListener(&one_by_one.listener);
        // One slot per column; for example, columns 0..9 take 10 slots, and column c lands at
        // index c - first_column.
        std::vector<TXLSCellRef> cells(static_cast<std::size_t>(c.last_column - c.first_column + 1));
        at_once.heap.GetOrCreateRowCells(c.row, c.first_column, c.last_column, cells.data());
        for (std::int32_t column = c.first_column; column <= c.last_column; ++column) {
            const TXLSCellRef got = cells[static_cast<std::size_t>(column - c.first_column)];
            const TXLSCellRef want = one_by_one.heap.GetOrCreateCell(c.row, column);
            ASSERT_EQ(bool(got), bool(want)) << column;
            if (!got) continue;
            EXPECT_EQ(got, at_once.heap.GetCell(c.row, column)) << column;
            EXPECT_EQ(got->FormatIndex(), want->FormatIndex()) << column;
        }
        EXPECT_EQ(at_once.heap.CellCount(), one_by_one.heap.CellCount());
        EXPECT_EQ(at_once.xfs.refs, one_by_one.xfs.refs);
        EXPECT_EQ(at_once.listener.Flattened(), one_by_one.listener.Flattened());
        // Within the limits the row's new cells come in one call.
        if (xls::TXLSCellHeap::InLimits(c.row, c.last_column)) {
            EXPECT_LE(at_once.listener.calls.size(), 1U);
        }
        EXPECT_EQ(at_once.heap.FirstRow(), one_by_one.heap.FirstRow());
        EXPECT_EQ(at_once.heap.LastRow(), one_by_one.heap.LastRow());
        EXPECT_EQ(at_once.heap.RowCount(), one_by_one.heap.RowCount());
        EXPECT_EQ(at_once.heap.FirstColumn(), one_by_one.heap.FirstColumn());
        EXPECT_EQ(at_once.heap.LastColumn(), one_by_one.heap.LastColumn());
        EXPECT_EQ(at_once.heap.ColumnCount(), one_by_one.heap.ColumnCount());
        // Both stores must agree on whether the row has an entry, and on its used span.
        const xls::TXLSRowInfo* got_row = at_once.rows.Find(c.row);
        const xls::TXLSRowInfo* want_row = one_by_one.rows.Find(c.row);
        ASSERT_EQ(got_row != nullptr, want_row != nullptr);
        if (got_row != nullptr) {
            EXPECT_EQ(got_row->first_used_column, want_row->first_used_column);
            EXPECT_EQ(got_row->last_used_column, want_row->last_used_column);
        }
    }
}

// Date and Boolean keep a numeric value (true reads as 1.0). Text keeps a string number and reads
// 0.0. ReleaseValue returns the cell to Blank and drops the string's only reference, which empties
// the table.
TEST_F(CellHeapTest, ValueKinds) {
    TXLSCellRef cell = heap.GetOrCreateCell(0, 0);
    cell->SetDate(42736);
    EXPECT_EQ(cell->Kind(), XLSCellKind::Date);
    EXPECT_EQ(cell->Value(), 42736.0);
    cell->SetBoolean(true);
    EXPECT_EQ(cell->Kind(), XLSCellKind::Boolean);
    EXPECT_EQ(cell->Value(), 1.0);
    heap.SetText(cell, u"abc");
    EXPECT_EQ(cell->Kind(), XLSCellKind::Text);
    EXPECT_EQ(cell->Value(), 0.0);
    EXPECT_EQ(strings.StringAt(cell->StringNumber()), u"abc");
    heap.ReleaseValue(cell);
    EXPECT_EQ(cell->Kind(), XLSCellKind::Blank);
    EXPECT_EQ(strings.UniqueCount(), 0);
}

// (5,200) sits in block 5*256 + 3, so FirstCellInRow must skip row 5's absent blocks 0..2. The
// block of (4,16383) has key 1279, which sorts just before it, and (6,0) has key 1536, just after
// it.
TEST_F(CellHeapTest, FirstCellInRowFindsABlockBeyondTheFirst) {
    heap.GetOrCreateCell(5, 200);
    heap.GetOrCreateCell(6, 0);
    heap.GetOrCreateCell(4, 16383);
    TXLSCellRef first = heap.FirstCellInRow(5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Column(), 200);
    EXPECT_EQ(first.Block()->Key(), 5 * 256 + 3);
    // The next block in key order belongs to row 6, so the walk must stop at the end of the row
    // and not go on into it.
    EXPECT_FALSE(heap.NextCellInRow(first));  // row 6 is another row
    EXPECT_FALSE(heap.FirstCellInRow(3));
    EXPECT_FALSE(heap.FirstCellInRow(7));
    EXPECT_FALSE(heap.FirstCellInRow(-1));
}

// The columns are inserted in reverse and straddle the block edges 63/64 and 127/128, so the
// walk's order must come from positions, not from insertion order. Rows 8 and 10 fill the
// neighbouring blocks.
TEST_F(CellHeapTest, RowWalkVisitsColumnsInOrderAcrossBlocks) {
    const std::vector<std::int32_t> wanted = {0, 5, 62, 63, 64, 127, 128, 200, 16383};
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) heap.GetOrCreateCell(9, *it);
    heap.GetOrCreateCell(8, 1);
    heap.GetOrCreateCell(10, 1);
    EXPECT_EQ(RowColumns(9), wanted);
    const xls::TXLSRowInfo* info = rows.Find(9);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->first_used_column, 0);
    EXPECT_EQ(info->last_used_column, 16383);
}

TEST_F(CellHeapTest, UsedRectangleFollowsDeletes) {
    heap.GetOrCreateCell(2, 3);
    heap.GetOrCreateCell(2, 7);
    heap.GetOrCreateCell(5, 1);
    heap.GetOrCreateCell(9, 4);
    // Rows run 2..9; columns run from 1, taken from row 5, to 7, taken from row 2.
    ExpectRectangle(2, 9, 1, 7);

    heap.DeleteCell(5, 1);  // first column goes; row 5 empties in the middle
    ExpectRectangle(2, 9, 3, 7);
    heap.DeleteCell(9, 4);  // last row goes
    ExpectRectangle(2, 2, 3, 7);
    heap.DeleteCell(2, 7);  // last column goes
    ExpectRectangle(2, 2, 3, 3);
    heap.DeleteCell(2, 3);  // the only cell
    ExpectEmptyRectangle();
    EXPECT_EQ(heap.CellCount(), 0);
    EXPECT_EQ(heap.NodeCount(), 0);
}

// Rows 2 and 3 never had cells, so the first row must jump to the next row that holds one, which
// is 4.
TEST_F(CellHeapTest, DeletingTheLastCellOfTheFirstRowMovesTheFirstRow) {
    heap.GetOrCreateCell(1, 10);
    heap.GetOrCreateCell(4, 2);
    heap.GetOrCreateCell(4, 10);
    heap.DeleteCell(1, 10);
    ExpectRectangle(4, 4, 2, 10);  // column 10 still used by row 4
}

// Column 2 stays the first column because row 1 still starts there. Deleting (1,6) then pulls the
// last column back to 2.
TEST_F(CellHeapTest, FirstColumnStaysWhileAnotherRowStartsThere) {
    heap.GetOrCreateCell(0, 2);
    heap.GetOrCreateCell(1, 2);
    heap.GetOrCreateCell(1, 6);
    heap.DeleteCell(0, 2);
    ExpectRectangle(1, 1, 2, 6);
    heap.DeleteCell(1, 6);
    ExpectRectangle(1, 1, 2, 2);
}

TEST_F(CellHeapTest, RowSpanFollowsDeletes) {
    for (std::int32_t column : {3, 70, 140}) heap.GetOrCreateCell(0, column);
    const xls::TXLSRowInfo* info = rows.Find(0);
    // The span moves to the next stored cell, 70, which lies in the row's second block. The same
    // entry stays in place, so `info` remains valid.
    heap.DeleteCell(0, 3);
    EXPECT_EQ(info->first_used_column, 70);
    EXPECT_EQ(info->last_used_column, 140);
    heap.DeleteCell(0, 140);
    EXPECT_EQ(info->first_used_column, 70);
    EXPECT_EQ(info->last_used_column, 70);
    heap.DeleteCell(0, 70);
    // A fresh entry (format 15) differs from the default settings: it stays.
    ASSERT_EQ(rows.Find(0), info);
    EXPECT_EQ(info->first_used_column, -1);
    EXPECT_EQ(info->last_used_column, -1);
}

// CopyFrom overwrites the height just set with the default settings. This makes the entry default,
// unlike the fresh entry in the previous test, so emptying the row removes it.
TEST_F(CellHeapTest, EmptiedRowEntryWithDefaultSettingsIsRemoved) {
    heap.GetOrCreateCell(3, 0);
    rows.SetHeight(3, 12.75);
    rows.CopyFrom(3, &rows.Default());
    ASSERT_TRUE(rows.IsDefault(*rows.Find(3)));
    heap.DeleteCell(3, 0);
    EXPECT_EQ(rows.Find(3), nullptr);
    EXPECT_EQ(rows.Count(), 0);
}

// All three cells share one string, which the table reports as number 1. Each delete releases one
// reference; after the last one the table is empty and every format 15 reference is released.
TEST_F(CellHeapTest, DeletingATextCellReleasesItsString) {
    for (std::int32_t column = 0; column < 3; ++column) {
        heap.SetText(heap.GetOrCreateCell(0, column), u"a");
    }
    EXPECT_EQ(strings.ReferenceCount(1), 3);
    heap.DeleteCell(0, 1);
    EXPECT_EQ(strings.ReferenceCount(1), 2);
    EXPECT_EQ(strings.TotalReferences(), 2);
    heap.DeleteCell(0, 0);
    heap.DeleteCell(0, 2);
    EXPECT_EQ(strings.UniqueCount(), 0);
    EXPECT_EQ(xfs.refs[15], 0);
}

// Writing text equal to the current text must not take a second reference or a new number.
TEST_F(CellHeapTest, RewritingTheSameTextKeepsItsNumber) {
    TXLSCellRef cell = heap.GetOrCreateCell(0, 0);
    heap.SetText(cell, u"same");
    const std::int32_t number = cell->StringNumber();
    heap.SetText(cell, u"same");
    EXPECT_EQ(cell->StringNumber(), number);
    EXPECT_EQ(strings.ReferenceCount(number), 1);
}

// The formula lives outside the cell and is reached through the heap. A merge anchor records the
// area's extent (2 rows, 3 columns), and a member records its anchor's position. ClearMerge resets
// the member's link to anchor_row -1.
TEST_F(CellHeapTest, FormulaAndMergeLinksLiveBesideTheCell) {
    TXLSCellRef cell = heap.GetOrCreateCell(1, 1);
    heap.SetFormula(cell, std::make_unique<xls::XLSFormula>());
    EXPECT_EQ(cell->Kind(), XLSCellKind::Formula);
    EXPECT_NE(heap.Formula(cell), nullptr);
    heap.SetText(cell, u"x");  // replacing a formula frees it
    EXPECT_FALSE(cell->HasFormula());
    EXPECT_EQ(heap.Formula(cell), nullptr);

    heap.SetMergeArea(cell, 2, 3);
    TXLSCellRef member = heap.GetOrCreateCell(2, 3);
    heap.SetMerged(member, 1, 1);
    EXPECT_TRUE(heap.IsMergeAnchor(cell));
    EXPECT_FALSE(heap.IsMergeAnchor(member));
    EXPECT_TRUE(member->IsMerged());
    const xls::TXLSMergeLink anchor = heap.MergeLink(cell);
    EXPECT_EQ(anchor.rows, 2);
    EXPECT_EQ(anchor.columns, 3);
    const xls::TXLSMergeLink link = heap.MergeLink(member);
    EXPECT_EQ(link.anchor_row, 1);
    EXPECT_EQ(link.anchor_column, 1);
    heap.ClearMerge(member);
    EXPECT_FALSE(member->IsMerged());
    EXPECT_EQ(heap.MergeLink(member).anchor_row, -1);
}

// RemoveCell detaches the cell with its string and merge data and releases no references. The used
// rectangle shrinks to column 1, and a second removal finds nothing.
TEST_F(CellHeapTest, MovingACellKeepsItsReferencesAndSideMembers) {
    TXLSCellRef cell = heap.GetOrCreateCell(0, 0);
    heap.SetText(cell, u"moved");
    heap.SetMergeArea(cell, 1, 2);
    heap.GetOrCreateCell(0, 1);

    auto taken = heap.RemoveCell(0, 0);
    ASSERT_TRUE(taken.has_value());
    EXPECT_FALSE(heap.GetCell(0, 0));
    EXPECT_EQ(strings.ReferenceCount(1), 1);  // nothing released
    EXPECT_EQ(heap.FirstColumn(), 1);
    EXPECT_FALSE(heap.RemoveCell(0, 0).has_value());

    // PutCell places the detached cell with the same data. Format 15 has 2 references, one from
    // (0,1) and one from the moved cell, which took none anew.
    TXLSCellRef placed = heap.PutCell(7, 70, std::move(*taken));
    ASSERT_TRUE(placed);
    EXPECT_EQ(strings.StringAt(placed->StringNumber()), u"moved");
    EXPECT_EQ(heap.MergeLink(placed).columns, 2);
    ExpectRectangle(0, 7, 1, 70);
    EXPECT_EQ(rows.Find(7)->first_used_column, 70);
    EXPECT_EQ(xfs.refs[15], 2);
}

// Checks every invariant of the store against a plain ordered map.
class CellHeapStressTest : public CellHeapTest {
protected:
    using Position = std::pair<std::int32_t, std::int32_t>;
    // Keys are ordered by row, then column, which matches the store's row walk, so each row's
    // columns come out ascending.
    std::map<Position, double> model;

    // Each key must lie strictly between the bounds passed down; the 64-bit bounds -1 and 2^40 lie
    // outside every key. Heights must differ by at most 1, and each stored height must be 1 + the
    // taller child. count totals the nodes visited.
    void CheckTree(const xls::TAVLNode* node, std::int64_t low, std::int64_t high, int& count) {
        if (node == nullptr) return;
        ++count;
        ASSERT_GT(node->Key(), low);
        ASSERT_LT(node->Key(), high);
        const int left = TXLSCellHeap::Height(TXLSCellHeap::Left(node));
        const int right = TXLSCellHeap::Height(TXLSCellHeap::Right(node));
        ASSERT_LE(std::abs(left - right), 1);
        ASSERT_EQ(TXLSCellHeap::Height(node), 1 + std::max(left, right));
        CheckTree(TXLSCellHeap::Left(node), low, node->Key(), count);
        CheckTree(TXLSCellHeap::Right(node), node->Key(), high, count);
    }

    // The node count must equal the number of distinct block keys in the model, so no empty block
    // stays in the tree and no key appears twice.
    void CheckAll() {
        ASSERT_EQ(heap.CellCount(), static_cast<std::int64_t>(model.size()));
        std::set<std::int32_t> keys;
        std::map<std::int32_t, std::vector<std::int32_t>> by_row;
        std::int32_t low_column = 1 << 30, high_column = -1;
        for (const auto& [position, value] : model) {
            keys.insert(TXLSCellHeap::BlockKey(position.first, position.second));
            by_row[position.first].push_back(position.second);
            low_column = std::min(low_column, position.second);
            high_column = std::max(high_column, position.second);
        }
        int count = 0;
        CheckTree(heap.Root(), -1, std::int64_t{1} << 40, count);
        ASSERT_EQ(count, static_cast<int>(keys.size()));
        ASSERT_EQ(heap.NodeCount(), count);

        if (model.empty()) {
            ExpectEmptyRectangle();
        } else {
            // The first and last rows come from the map's first and last entries; the columns come
            // from the min and max found in the scan above.
            ExpectRectangle(model.begin()->first.first, model.rbegin()->first.first, low_column, high_column);
        }
        for (const auto& [row, columns_of_row] : by_row) {
            ASSERT_EQ(RowColumns(row), columns_of_row) << row;
            const xls::TXLSRowInfo* info = rows.Find(row);
            ASSERT_NE(info, nullptr) << row;
            EXPECT_EQ(info->first_used_column, columns_of_row.front()) << row;
            EXPECT_EQ(info->last_used_column, columns_of_row.back()) << row;
        }
        // Entries for rows without cells may remain, but with no span and no cells. NextRow
        // returns a negative value once no entry is left.
        for (std::int32_t row = rows.NextRow(0); row >= 0; row = rows.NextRow(row + 1)) {
            if (by_row.count(row) == 0) {
                EXPECT_EQ(rows.Find(row)->first_used_column, -1) << row;
                EXPECT_FALSE(heap.FirstCellInRow(row)) << row;
            }
        }
        for (const auto& [position, value] : model) {
            TXLSCellRef cell = heap.GetCell(position.first, position.second);
            ASSERT_TRUE(cell);
            ASSERT_EQ(cell->Value(), value);
        }
    }
};

// Fixed seeds make every run take the same steps, so a failure repeats.
TEST_F(CellHeapStressTest, RandomInsertsAndDeletesMatchAnOrderedMap) {
    std::mt19937 random(12345);
    // Mostly a dense corner, sometimes the far edges of the sheet.
    auto pick_row = [&] {
        // One pick in 100 goes to the last row (and, for columns, to the last column), which sends
        // keys to the far end of the tree.
        const std::uint32_t r = random() % 100;
        if (r == 0) return std::int32_t{1048575};
        return static_cast<std::int32_t>(random() % 60);
    };
    auto pick_column = [&] {
        const std::uint32_t r = random() % 100;
        if (r == 0) return std::int32_t{16383};
        return static_cast<std::int32_t>(random() % 300);
    };
    // Now and then a stored cell moves (RemoveCell, PutCell), often to
    // another quarter or block; picked by a generator of its own.
    std::mt19937 mover(777);
    // lower_bound picks the first stored cell at or after a random row, wrapping to the first cell
    // past the end. The value read back after PutCell must be the one that was removed.
    auto move_a_cell = [&] {
        auto from = model.lower_bound({static_cast<std::int32_t>(mover() % 60), 0});
        if (from == model.end()) from = model.begin();
        const Position to{static_cast<std::int32_t>(mover() % 60), static_cast<std::int32_t>(mover() % 300)};
        std::optional<xls::TXLSDetachedCell> taken = heap.RemoveCell(from->first.first, from->first.second);
        ASSERT_TRUE(taken.has_value());
        const double value = from->second;
        model.erase(from);
        ASSERT_EQ(heap.PutCell(to.first, to.second, std::move(*taken))->Value(), value);
        model[to] = value;
    };
    for (int step = 0; step < 30000; ++step) {
        // Every tenth step, at offset 5, moves a cell, as long as any cell is stored.
        if (step % 10 == 5 && !model.empty()) {
            move_a_cell();
            if (HasFatalFailure()) return;
        }
        const Position position{pick_row(), pick_column()};
        // Phases that grow and shrink the sheet, down to empty.
        const bool growing = (step / 5000) % 2 == 0;
        // Phases of 5000 steps alternate: 70 in 100 picks insert while growing and 25 in 100 while
        // shrinking.
        const bool insert = random() % 100 < (growing ? 70U : 25U);
        if (insert) {
            const double value = static_cast<double>(step);
            heap.GetOrCreateCell(position.first, position.second)->SetNumber(value);
            model[position] = value;
        } else {
            heap.DeleteCell(position.first, position.second);
            model.erase(position);
        }
        // CheckAll visits every cell, so it runs only every 500 steps.
        if (step % 500 == 0) {
            CheckAll();
            if (HasFatalFailure()) return;
        }
    }
    CheckAll();
    // Empty it completely, walking rows in the store's own order.
    while (!model.empty()) {
        const Position position = model.begin()->first;
        heap.DeleteCell(position.first, position.second);
        model.erase(model.begin());
        // Checks again whenever the count reaches a multiple of 97, including 0 at the end.
        if (model.size() % 97 == 0) CheckAll();
        if (HasFatalFailure()) return;
    }
    CheckAll();
    // Every cell created took format 15 once, so an empty store must hold none.
    EXPECT_EQ(xfs.refs[15], 0);
}

// The 200 blocks emptied and the 200 new ones at other keys fit the same reserved room. Each new
// cell must start blank, with one occupied slot, so no occupancy or value survives from the old
// blocks.
TEST_F(CellHeapTest, RoomOfEmptiedBlocksIsReusedByNewBlocks) {
    for (std::int32_t row = 0; row < 200; ++row) heap.GetOrCreateCell(row, 0)->SetNumber(row);
    const std::size_t reserved = heap.ReservedBlockBytes();
    EXPECT_GT(reserved, 0U);
    for (std::int32_t row = 0; row < 200; ++row) heap.DeleteCell(row, 0);
    EXPECT_EQ(heap.NodeCount(), 0);
    for (std::int32_t row = 1000; row < 1200; ++row) {
        TXLSCellRef cell = heap.GetOrCreateCell(row, 100);
        EXPECT_EQ(cell->Kind(), XLSCellKind::Blank);  // nothing left over from the old cells
        EXPECT_EQ(cell.Block()->OccupiedCount(), 1);
    }
    EXPECT_EQ(heap.ReservedBlockBytes(), reserved);
}

// A block gets a quarter of 16 columns when a cell first lands in it; cells
// already stored keep their place (and their TXLSCellRef) as the block gains
// quarters and as cells come and go around them.
TEST_F(CellHeapTest, CellsKeepTheirPlaceWhileTheirBlockGainsQuarters) {
    // Keeping the raw address as well as the reference shows that a cell does not move when its
    // block gains quarters.
    struct Held {
        std::int32_t column;
        TXLSCellRef ref;
        const xls::TXLSCell* address;
    };
    std::vector<Held> held;
    for (std::int32_t column : {40, 3, 63}) {  // quarters 2, 0, 3
        const TXLSCellRef cell = heap.GetOrCreateCell(0, column);
        cell->SetNumber(column);
        held.push_back({column, cell, &cell.Cell()});
    }
    // Column 20 lies in quarter 1, which is not yet present.
    EXPECT_FALSE(held[0].ref.Block()->HasQuarterOf(20));
    // 20 adds quarter 1; 41, 2 and 62 land in quarters 2, 0 and 3, which already exist.
    for (std::int32_t column : {20, 41, 2, 62}) heap.GetOrCreateCell(0, column)->SetNumber(column);
    heap.DeleteCell(0, 41);
    std::optional<xls::TXLSDetachedCell> moved = heap.RemoveCell(0, 20);  // quarter 1 is left empty
    ASSERT_TRUE(moved.has_value());
    // Column 17 also lies in quarter 1, so the moved cell goes back into the quarter it left.
    heap.PutCell(0, 17, std::move(*moved));
    heap.PutCell(0, 100, *heap.RemoveCell(0, 2));  // to the second block's quarter 2 only

    for (const Held& h : held) {
        EXPECT_EQ(heap.GetCell(0, h.column), h.ref) << h.column;
        EXPECT_EQ(&heap.GetCell(0, h.column).Cell(), h.address) << h.column;
        EXPECT_EQ(h.ref->Value(), h.column) << h.column;
    }
    EXPECT_EQ(heap.GetCell(0, 17)->Value(), 20.0);
    // Column 2 went to 100, and 20 went to 17, so the walk yields these six columns.
    EXPECT_EQ(RowColumns(0), (std::vector<std::int32_t>{3, 17, 40, 62, 63, 100}));
    const xls::TXLSCellBlock* second = heap.GetCell(0, 100).Block();
    EXPECT_EQ(std::vector<bool>({second->HasQuarterOf(0), second->HasQuarterOf(16), second->HasQuarterOf(32),
                                 second->HasQuarterOf(48)}),
              (std::vector<bool>{false, false, true, false}));
    // The first column is now 3 because column 2 was moved away.
    ExpectRectangle(0, 0, 3, 100);
}

// Chunk memory that hands out one chunk and then has no more.
class OneChunkOnly final : public xls::TXLSChunkMemory {
public:
    // Only the first call succeeds; every later one throws std::bad_alloc, so the arena gets a
    // single large chunk.
    void* Allocate(std::size_t bytes, std::size_t alignment) override {
        if (given_) throw std::bad_alloc();
        given_ = true;
        return xls::HeapChunkMemory().Allocate(bytes, alignment);
    }
    void Free(void* chunk, std::size_t bytes, std::size_t alignment) noexcept override {
        xls::HeapChunkMemory().Free(chunk, bytes, alignment);
    }

private:
    bool given_ = false;
};

// A 2 MiB chunk holds 6,553 blocks of one quarter each and 192 bytes more:
// the header of the next block still fits, its quarter does not. The store
// must then be as before the failed cell, with no empty block left behind
// and no format reference taken for it; and so when a row's cells run into
// a quarter that cannot be had, with the cells before it kept whole.
TEST(CellHeapOutOfMemoryTest, ACellWhoseQuarterCannotBeHadLeavesTheStoreAsItWas) {
    // Creates the cells of `row` in columns first..last.
    using Create = void (*)(TXLSCellHeap&, std::int32_t row, std::int32_t first, std::int32_t last);
    // Both ways of creating cells must meet the failure in the same way.
    const std::pair<const char*, Create> ways[] = {
        {"GetOrCreateCell",
         [](TXLSCellHeap& store, std::int32_t row, std::int32_t first, std::int32_t last) {
             for (std::int32_t column = first; column <= last; ++column) store.GetOrCreateCell(row, column);
         }},
        {"GetOrCreateRowCells",
         [](TXLSCellHeap& store, std::int32_t row, std::int32_t first, std::int32_t last) {
             std::vector<TXLSCellRef> cells(static_cast<std::size_t>(last - first + 1));
             store.GetOrCreateRowCells(row, first, last, cells.data());
         }},
    };
    for (const auto& [name, create] : ways) {
        SCOPED_TRACE(name);
        CountingXFs xfs;
        xls::TXLSRowInfoList rows{xfs};
        xls::TXLSColumnInfoList columns{xfs};
        xls::TXLSStringTable strings;
        OneChunkOnly chunks;
        TXLSCellHeap store(rows, columns, strings, xfs, chunks);
        std::int32_t row = 0;
        try {
            // The loop ends at the first throw, so `row` is the row whose cell failed.
            for (; row < 20000; ++row) create(store, row, 5, 5);
            FAIL() << "every cell found room";
        } catch (const std::bad_alloc&) {
        }
        // More than 6553 rows fit, because the smaller chunks from the C heap held blocks before
        // the one large chunk was taken.
        ASSERT_GT(row, 6553);
        // Rows 0..row-1 each hold one cell and one block. The failed row left neither a cell nor a
        // block, and took no format reference.
        EXPECT_EQ(store.CellCount(), row);
        EXPECT_EQ(store.NodeCount(), row);
        EXPECT_FALSE(store.GetCell(row, 5));
        EXPECT_FALSE(store.FirstCellInRow(row));
        EXPECT_EQ(store.LastRow(), row - 1);
        EXPECT_EQ(xfs.refs[15], row);

        // The room of a deleted cell (a header and a quarter) serves the
        // row's first quarter; its second finds no room.
        store.DeleteCell(row - 1, 5);
        RecordingListener listener;
        store.SetCreationListener(&listener);
        // Columns 5..15 fill quarter 0 (columns 0..15); column 16 needs quarter 1, which cannot be
        // had, so 11 cells remain.
        EXPECT_THROW(create(store, row, 5, 21), std::bad_alloc);
        store.SetCreationListener(nullptr);
        std::vector<std::int32_t> stored;
        for (TXLSCellRef cell = store.FirstCellInRow(row); cell; cell = store.NextCellInRow(cell)) {
            stored.push_back(cell.Column());
        }
        EXPECT_EQ(stored, (std::vector<std::int32_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
        // The listener heard of every cell kept, and of no other.
        std::vector<std::pair<std::int32_t, std::int32_t>> heard;
        for (const std::int32_t column : stored) heard.emplace_back(row, column);
        EXPECT_EQ(listener.Flattened(), heard);
        EXPECT_EQ(store.CellCount(), row - 1 + 11);
        EXPECT_EQ(xfs.refs[15], store.CellCount());
        EXPECT_EQ(rows.Find(row)->last_used_column, 15);
        EXPECT_EQ(store.LastColumn(), 15);
    }
}

using xls::TXLSCellBlock;
using xls::TXLSCellBlockArena;
using xls::TXLSCellQuarter;

// What the cell store does when it stores a cell in a slot of an existing quarter.
void PutNumber(TXLSCellBlock& block, unsigned slot, double value) {
    (new (&block.Cell(slot)) xls::TXLSCell())->SetNumber(value);
}

// The room of a destroyed block and of its quarters goes back to the arena and is handed out again
// before fresh room.
TEST(CellBlockArenaTest, DestroyedBlockRoomIsHandedOutAgainFirst) {
    TXLSCellBlockArena arena;
    TXLSCellBlock* a = arena.Create(1);
    TXLSCellBlock* b = arena.Create(2);
    TXLSCellBlock* c = arena.Create(3);
    // Slot 2 lies in quarter 0 and slot 63 in quarter 3.
    arena.AddQuarter(*b, 2);
    arena.AddQuarter(*b, 63);
    b->occupied = 0x5 | std::uint64_t{1} << 63;
    PutNumber(*b, 2, 7.0);
    PutNumber(*b, 63, 8.0);
    const std::set<TXLSCellQuarter*> b_quarters = {b->quarters[0], b->quarters[3]};
    EXPECT_EQ(arena.LiveQuarters(), 2);
    arena.Destroy(b);
    EXPECT_EQ(arena.LiveBlocks(), 2);
    EXPECT_EQ(arena.LiveQuarters(), 0);

    // The reused room comes back with the new key, no occupied slots and no quarters.
    TXLSCellBlock* d = arena.Create(4);
    EXPECT_EQ(d, b);
    EXPECT_EQ(d->Key(), 4);
    EXPECT_EQ(d->occupied, 0U);
    for (unsigned slot : {0U, 16U, 32U, 48U}) EXPECT_FALSE(d->HasQuarterOf(slot)) << slot;
    // The destroyed block's quarters come back before anything new is carved.
    arena.AddQuarter(*d, 40);
    arena.AddQuarter(*d, 2);
    // Compared as sets, because which freed quarter serves which new one is not fixed.
    EXPECT_EQ((std::set<TXLSCellQuarter*>{d->quarters[2], d->quarters[0]}), b_quarters);

    arena.Destroy(a);
    arena.Destroy(c);
    const std::set<TXLSCellBlock*> reused = {arena.Create(5), arena.Create(6)};
    EXPECT_EQ(reused, (std::set<TXLSCellBlock*>{a, c}));
    // All blocks and quarters fit in the first chunk of 16 KiB.
    EXPECT_EQ(arena.ChunkCount(), 1U);
    EXPECT_EQ(arena.ReservedBytes(), 16U * 1024);
    EXPECT_EQ(arena.LiveBlocks(), 3);
    EXPECT_EQ(arena.LiveQuarters(), 2);
}

// Chunks start at 16 KiB and double up to 2 MiB; every block header and
// quarter gets room of its own, aligned to a cache line, however many chunks
// they spread over.
TEST(CellBlockArenaTest, BlocksAndQuartersSpreadOverGrowingChunks) {
    TXLSCellBlockArena arena;
    std::vector<TXLSCellBlock*> blocks;
    std::vector<std::size_t> reserved_per_chunk_count;
    std::vector<const void*> first_of_chunk;
    std::map<const void*, std::size_t> rooms;  // address -> bytes
    // Compares the chunk count from before an allocation with the current one. When a chunk was
    // added, it records the bytes reserved so far and the first room placed in that chunk.
    auto note_new_chunk = [&](std::size_t chunks, const void* room) {
        if (arena.ChunkCount() == chunks) return;
        reserved_per_chunk_count.push_back(arena.ReservedBytes());
        first_of_chunk.push_back(room);
    };
    while (arena.ChunkCount() < 11) {
        std::size_t chunks = arena.ChunkCount();
        TXLSCellBlock* block = arena.Create(static_cast<std::int32_t>(blocks.size()));
        blocks.push_back(block);
        note_new_chunk(chunks, block);
        rooms[block] = sizeof(TXLSCellBlock);
        // Block i gets quarters 0 .. i mod 4, the last first.
        for (auto quarter = static_cast<int>(blocks.size() % 4); quarter >= 0; --quarter) {
            // blocks.size() already counts this block, so block 0 takes quarters 1 then 0, and
            // block 3 takes only quarter 0.
            chunks = arena.ChunkCount();
            arena.AddQuarter(*block, static_cast<unsigned>(quarter) * 16);
            note_new_chunk(chunks, block->quarters[quarter]);
            rooms[block->quarters[quarter]] = sizeof(TXLSCellQuarter);
        }
    }
    const std::size_t KiB = 1024;
    // The totals are cumulative: 16+32 = 48, ..., +1024 = 2032 KiB, then 2048 KiB per chunk: 4080,
    // 6128 and so on.
    EXPECT_EQ(reserved_per_chunk_count,
              (std::vector<std::size_t>{16 * KiB, 48 * KiB, 112 * KiB, 240 * KiB, 496 * KiB, 1008 * KiB,
                                        2032 * KiB, 4080 * KiB, 6128 * KiB, 8176 * KiB, 10224 * KiB}));
    // The 2 MiB chunks can sit on huge pages only when aligned to 2 MiB.
    for (std::size_t chunk = 7; chunk < first_of_chunk.size(); ++chunk) {
        // Chunks 0..6 are the seven below 2 MiB, so alignment is checked from chunk 7 on.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first_of_chunk[chunk]) % (2048 * KiB), 0U) << chunk;
    }
    std::uintptr_t end_of_previous = 0;
    // The map iterates by address, so each room must start at or after the end of the one before
    // it; no two rooms overlap.
    for (const auto& [room, bytes] : rooms) {
        const auto address = reinterpret_cast<std::uintptr_t>(room);
        ASSERT_EQ(address % 64, 0U);
        ASSERT_GE(address, end_of_previous);
        end_of_previous = address + bytes;
    }

    // A value is written into every slot of every quarter held, so each room must be writable and
    // separate from the others.
    for (TXLSCellBlock* block : blocks) {
        for (unsigned slot = 0; slot < 64; ++slot) {
            if (block->HasQuarterOf(slot)) PutNumber(*block, slot, block->Key());
        }
    }
    std::int64_t quarters = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i]->Key(), static_cast<std::int32_t>(i));
        const unsigned last_slot = static_cast<unsigned>((i + 1) % 4) * 16 + 15;
        // The slot after a block's last quarter must be absent, unless that quarter ends at slot
        // 63.
        ASSERT_FALSE(blocks[i]->HasQuarterOf(last_slot + 1) && last_slot < 63);
        ASSERT_EQ(blocks[i]->Cell(0).Value(), static_cast<double>(i));
        ASSERT_EQ(blocks[i]->Cell(last_slot).Value(), static_cast<double>(i));
        quarters += static_cast<std::int64_t>((i + 1) % 4) + 1;
    }
    EXPECT_EQ(arena.LiveBlocks(), static_cast<std::int64_t>(blocks.size()));
    EXPECT_EQ(arena.LiveQuarters(), quarters);
}

// Chunk memory from the heap that records what it handed out and got back.
class RecordingChunks final : public xls::TXLSChunkMemory {
public:
    // Records each chunk's size, every alignment asked for and the number of allocations.
    void* Allocate(std::size_t bytes, std::size_t alignment) override {
        void* chunk = xls::HeapChunkMemory().Allocate(bytes, alignment);
        held[chunk] = bytes;
        alignments.insert(alignment);
        ++allocations;
        return chunk;
    }
    // A chunk must come back with the size it was handed out with.
    void Free(void* chunk, std::size_t bytes, std::size_t alignment) noexcept override {
        EXPECT_EQ(held[chunk], bytes);
        held.erase(chunk);
        xls::HeapChunkMemory().Free(chunk, bytes, alignment);
    }
    // True when `block` lies in a chunk still held.
    bool Holds(const void* block) const {
        const auto* address = static_cast<const std::byte*>(block);
        for (const auto& [chunk, bytes] : held) {
            const auto* start = static_cast<const std::byte*>(chunk);
            if (address >= start && address < start + bytes) return true;
        }
        return false;
    }

    std::map<void*, std::size_t> held;
    std::set<std::size_t> alignments;
    int allocations = 0;
};

// The chunks below 2 MiB come from the C heap (the sanitizer build's leak
// check sees them); the 2 MiB ones come from the chunk memory handed in and
// go back to it.
constexpr std::size_t kSmallChunksBytes = 2032 * 1024;  // 16 KiB + ... + 1 MiB

TEST(CellBlockArenaTest, LargeChunksComeFromTheChunkMemoryAndGoBackToIt) {
    RecordingChunks chunks;
    std::vector<TXLSCellBlock*> in_large_chunks;  // with their quarters
    in_large_chunks.reserve(20000);
    {
        TXLSCellBlockArena arena(chunks);
        // Ten chunks are seven small ones plus three large ones, so the chunk memory sees exactly
        // three allocations.
        while (arena.ChunkCount() < 10) {
            TXLSCellBlock* block = arena.Create(0);
            // Once the reserved bytes pass the small total, every new block comes from a large
            // chunk.
            if (arena.ReservedBytes() > kSmallChunksBytes) in_large_chunks.push_back(block);
            arena.AddQuarter(*block, 63);
        }
        // The destroyed block is dropped from the list; the remaining blocks must still lie in
        // held chunks.
        arena.Destroy(in_large_chunks[10]);
        in_large_chunks.erase(in_large_chunks.begin() + 10);
        ASSERT_GT(in_large_chunks.size(), 3000U);
        EXPECT_EQ(chunks.allocations, 3);
        EXPECT_EQ(chunks.alignments, (std::set<std::size_t>{2048 * 1024}));
        for (const TXLSCellBlock* block : in_large_chunks) {
            ASSERT_TRUE(chunks.Holds(block));
            ASSERT_TRUE(chunks.Holds(block->quarters[3]));
        }
    }
    // Destroying the arena at the end of the scope returns every large chunk.
    EXPECT_TRUE(chunks.held.empty());
}

TEST_F(CellHeapTest, DestroyingAStoreReturnsItsBlocksToTheChunkMemory) {
    RecordingChunks chunks;
    // The store's blocks must come from `chunks` for their large chunks.
    auto store = std::make_unique<TXLSCellHeap>(rows, columns, strings, xfs, chunks);
    std::vector<TXLSCellRef> in_large_chunks;
    in_large_chunks.reserve(10000);
    for (std::int32_t row = 0; row < 10000; ++row) {
        // Header and quarter both in a large chunk once one was taken before.
        const bool large_taken = store->ReservedBlockBytes() > kSmallChunksBytes;
        const TXLSCellRef cell = store->GetOrCreateCell(row, 5);
        // Each such cell's block header and quarter must lie in a chunk still held.
        if (large_taken) in_large_chunks.push_back(cell);
    }
    ASSERT_GT(in_large_chunks.size(), 500U);
    for (const TXLSCellRef cell : in_large_chunks) {
        ASSERT_TRUE(chunks.Holds(cell.Block()));
        ASSERT_TRUE(chunks.Holds(&cell.Cell()));
    }
    // A block freed before destruction must not keep any chunk from going back.
    store->DeleteCell(9999, 5);
    store.reset();
    EXPECT_TRUE(chunks.held.empty());
    // 10000 blocks of one quarter each need only one large chunk.
    EXPECT_EQ(chunks.allocations, 1);
}

TEST(CellBlockArenaTest, AWorkbooksSheetsTakeTheChunkMemoryItIsGiven) {
    RecordingChunks chunks;
    {
        const xls::IXLSWorkBook book = xls::CreateWorkbook();
        // The sheet added after this call takes its large chunks from `chunks`.
        book->SetLargeChunks(chunks);
        xls::TXLSCellHeap& cells = book->Worksheets()->Add()->CellHeap();
        for (std::int32_t row = 0; row < 10000; ++row) cells.GetOrCreateCell(row, 5);
        EXPECT_EQ(chunks.allocations, 1);
        EXPECT_EQ(chunks.held.size(), 1U);
    }
    // Destroying the workbook returns its sheets' chunks.
    EXPECT_TRUE(chunks.held.empty());
}

#if defined(__SANITIZE_ADDRESS__)
// With AddressSanitizer, the room of a destroyed block and of its quarters is poisoned, so reading
// either must be reported. Volatile reads keep the loads from being dropped.
TEST(CellBlockArenaDeathTest, UseOfADestroyedBlockOrItsQuartersIsReported) {
    TXLSCellBlockArena arena;
    TXLSCellBlock* block = arena.Create(1);
    arena.AddQuarter(*block, 20);
    block->occupied = std::uint64_t{1} << 20;
    // The cell address is taken while the block is still live.
    const auto* const cell = reinterpret_cast<const volatile std::byte*>(&block->Cell(20));
    arena.AddQuarter(*arena.Create(2), 0);
    arena.Destroy(block);
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile std::uint64_t*>(&block->occupied)),
                 "use-after-poison");
    EXPECT_DEATH(static_cast<void>(*cell), "use-after-poison");
}
#endif

}  // namespace
