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

// The cells of 64 consecutive columns of one row; key row * 256 + column / 64.
// Slot i holds column (key mod 256) * 64 + i when bit i of `occupied` is set.
// A block lives as long as it holds a cell and never moves.
class TXLSCellBlock final : public TAVLNode {
public:
    explicit TXLSCellBlock(std::int32_t key) : TAVLNode(key) {}

    std::int32_t Row() const { return Key() >> 8; }
    std::int32_t FirstColumn() const { return (Key() & 0xFF) * 64; }
    bool Occupied(unsigned slot) const { return (occupied >> slot) & 1U; }
    int OccupiedCount() const { return std::popcount(occupied); }

    std::uint64_t occupied = 0;
    TXLSCell cells[64];
};

// A handle to a stored cell: its block and slot. Valid while the cell exists
// (until it is deleted or removed); cheap to copy; empty means "no cell".
class TXLSCellRef {
public:
    TXLSCellRef() = default;
    TXLSCellRef(TXLSCellBlock* block, unsigned slot) : block_(block), slot_(slot) {}

    explicit operator bool() const { return block_ != nullptr; }
    std::int32_t Row() const { return block_->Row(); }
    std::int32_t Column() const { return block_->FirstColumn() + static_cast<std::int32_t>(slot_); }
    TXLSCell& Cell() const { return block_->cells[slot_]; }
    TXLSCell* operator->() const { return &block_->cells[slot_]; }

    TXLSCellBlock* Block() const { return block_; }
    unsigned Slot() const { return slot_; }
    friend bool operator==(const TXLSCellRef& a, const TXLSCellRef& b) {
        return a.block_ == b.block_ && (a.block_ == nullptr || a.slot_ == b.slot_);
    }

private:
    TXLSCellBlock* block_ = nullptr;
    unsigned slot_ = 0;
};

}  // namespace xls
