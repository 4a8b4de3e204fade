#pragma once

#include <bit>
#include <cstdint>

#include "workbook/avl_tree.h"

namespace xls {

enum class XLSCellKind : std::uint8_t {
    Blank = 0,  // format only
    Text = 1,   // a string number in the shared string table
    Number = 2,
    Date = 3,     // a date serial
    Boolean = 4,  // 1 or 0
    Formula = 5,  // the compiled formula sits in the cell store's side table
};

// One stored cell: 16 bytes inside its block. The position is not stored; it
// follows from the block key and the slot (see TXLSCellRef). The rare members
// (formula, merge link) live in side tables of the cell store and are
// announced by flag bits.
//
// The setters below change only the cell itself: they neither release an old
// text or formula nor take format references. TXLSCellHeap::ReleaseValue
// releases the old content first.
class TXLSCell {
public:
    XLSCellKind Kind() const { return kind_; }
    // Number, date serial, 1/0 for a Boolean; 0 for a blank or text cell.
    double Value() const { return kind_ == XLSCellKind::Text ? 0.0 : data_.value; }
    // 1-based number in the shared string table for a text cell, else 0.
    std::int32_t StringNumber() const { return kind_ == XLSCellKind::Text ? data_.string : 0; }
    // Index into the XF table; 0 means the cell has no format of its own.
    std::int32_t FormatIndex() const { return format_; }
    bool IsMerged() const { return (flags_ & kMerged) != 0; }
    bool HasFormula() const { return (flags_ & kHasFormula) != 0; }

    void SetBlank() { SetValue(XLSCellKind::Blank, 0.0); }
    void SetNumber(double value) { SetValue(XLSCellKind::Number, value); }
    void SetDate(double serial) { SetValue(XLSCellKind::Date, serial); }
    void SetBoolean(bool value) { SetValue(XLSCellKind::Boolean, value ? 1.0 : 0.0); }
    void SetStringNumber(std::int32_t number) {
        kind_ = XLSCellKind::Text;
        data_.string = number;
    }
    // A formula cell's cached result.
    void SetFormulaResult(double value) {
        if (kind_ == XLSCellKind::Formula) data_.value = value;
    }
    // Raw store; the caller manages the XF reference.
    void SetFormatIndex(std::int32_t index) { format_ = index; }

private:
    friend class TXLSCellHeap;
    static constexpr std::uint8_t kMerged = 0x01;      // part of a merged area; link in side table
    static constexpr std::uint8_t kHasFormula = 0x02;  // formula in side table

    void SetValue(XLSCellKind kind, double value) {
        kind_ = kind;
        data_.value = value;
    }

    union {
        double value = 0.0;
        std::int32_t string;
    } data_;
    std::int32_t format_ = 0;
    XLSCellKind kind_ = XLSCellKind::Blank;
    std::uint8_t flags_ = 0;
};

static_assert(sizeof(TXLSCell) == 16, "cells are kept compact");

// Sixteen consecutive slots of a block (a quarter of its 64). A slot's cell
// comes to life when it is stored (TXLSCellHeap constructs it in place): a
// new quarter is not filled with blank cells that would only be overwritten.
struct TXLSCellQuarter {
    static constexpr unsigned kSlots = 16;
    TXLSCellQuarter() {}  // leaves the cells unmade
    union {
        TXLSCell cells[kSlots];
    };
};

// The cells of 64 consecutive columns of one row; key row * 256 + column / 64.
// Slot i holds column (key mod 256) * 64 + i when bit i of `occupied` is set.
// The slots' cells sit in four quarters of 16 slots, each made (by the cell
// store's arena) when a cell first takes a slot of it, so that a row that
// uses part of a block pays only for the quarters it touches. Invariants: a
// set bit's quarter exists; a quarter never moves and stays with its block,
// even after its cells are gone, until the block is destroyed, so that a
// TXLSCellRef stays valid while its cell exists; a slot without a cell is
// never read. A block lives as long as it holds a cell and never moves.
class alignas(64) TXLSCellBlock final : public TAVLNode {
public:
    static constexpr unsigned kQuarters = 4;

    explicit TXLSCellBlock(std::int32_t key) : TAVLNode(key) {}

    std::int32_t Row() const { return Key() >> 8; }
    std::int32_t FirstColumn() const { return (Key() & 0xFF) * 64; }
    bool Occupied(unsigned slot) const { return (occupied >> slot) & 1U; }
    int OccupiedCount() const { return std::popcount(occupied); }
    bool HasQuarterOf(unsigned slot) const { return quarters[slot / TXLSCellQuarter::kSlots] != nullptr; }
    // The cell of a slot whose quarter exists (every occupied slot's does).
    TXLSCell& Cell(unsigned slot) {
        return quarters[slot / TXLSCellQuarter::kSlots]->cells[slot % TXLSCellQuarter::kSlots];
    }
    const TXLSCell& Cell(unsigned slot) const {
        return quarters[slot / TXLSCellQuarter::kSlots]->cells[slot % TXLSCellQuarter::kSlots];
    }

    std::uint64_t occupied = 0;
    TXLSCellQuarter* quarters[kQuarters] = {};  // slots 16 * q .. 16 * q + 15; null until needed
};

// A block is one cache line and a quarter four, so that the arena's blocks
// and quarters, carved one after the other, each start a cache line.
static_assert(sizeof(TXLSCellBlock) == 64);
static_assert(sizeof(TXLSCellQuarter) == 256);

// A handle to a stored cell: its block and slot, and the cell's address
// (quarters never move, so it is kept rather than looked up on every use).
// Valid while the cell exists (until it is deleted or removed); cheap to
// copy; empty means "no cell". The slot rides in the low bits of the block's
// address, which blocks' alignment leaves free, so that a row's handles stay
// two words each.
class TXLSCellRef {
public:
    TXLSCellRef() = default;
    // The block holds a cell in `slot`.
    TXLSCellRef(TXLSCellBlock* block, unsigned slot) : TXLSCellRef(block, slot, &block->Cell(slot)) {}
    TXLSCellRef(TXLSCellBlock* block, unsigned slot, TXLSCell* cell)
        : block_and_slot_(reinterpret_cast<std::uintptr_t>(block) | slot), cell_(cell) {}

    explicit operator bool() const { return cell_ != nullptr; }
    std::int32_t Row() const { return Block()->Row(); }
    std::int32_t Column() const { return Block()->FirstColumn() + static_cast<std::int32_t>(Slot()); }
    TXLSCell& Cell() const { return *cell_; }
    TXLSCell* operator->() const { return cell_; }

    TXLSCellBlock* Block() const { return reinterpret_cast<TXLSCellBlock*>(block_and_slot_ & ~kSlotBits); }
    unsigned Slot() const { return static_cast<unsigned>(block_and_slot_ & kSlotBits); }
    // Each stored cell has an address of its own.
    friend bool operator==(const TXLSCellRef& a, const TXLSCellRef& b) { return a.cell_ == b.cell_; }

private:
    static constexpr std::uintptr_t kSlotBits = 63;
    static_assert(alignof(TXLSCellBlock) > kSlotBits);

    std::uintptr_t block_and_slot_ = 0;
    TXLSCell* cell_ = nullptr;
};

}  // namespace xls
