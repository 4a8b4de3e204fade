#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "workbook/cell.h"

namespace xls {

// Finds a cell block by its key in one probe on average, beside the ordered
// tree that serves the walks. A sheet visited column by column (a format
// applied down a column) meets a different block on every row, which the
// tree can only find by a descent through a dozen or more nodes.
//
// Open addressing with linear probing over block pointers; the key is read
// from the block itself. The table doubles at half load and starts small,
// so that a sheet of a few blocks holds a few hundred bytes.
class TXLSCellBlockIndex {
public:
    TXLSCellBlockIndex() = default;
    TXLSCellBlockIndex(const TXLSCellBlockIndex&) = delete;
    TXLSCellBlockIndex& operator=(const TXLSCellBlockIndex&) = delete;

    TXLSCellBlock* Find(std::int32_t key) const {
        if (size_ == 0) return nullptr;
        for (std::size_t i = SlotOf(key);; i = (i + 1) & mask_) {
            TXLSCellBlock* block = slots_[i];
            if (block == nullptr || block->Key() == key) return block;
        }
    }
    // The block's key must not be indexed yet.
    void Insert(TXLSCellBlock* block);
    // Forgets the block of `key`; nothing happens when there is none.
    void Erase(std::int32_t key);
    void Clear();

    std::size_t Size() const { return size_; }
    std::size_t SlotCount() const { return mask_ + 1; }

private:
    static constexpr std::size_t kFirstSlots = 64;
    std::size_t SlotOf(std::int32_t key) const {
        // Fibonacci hashing spreads the consecutive keys of neighbouring rows.
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    void Place(TXLSCellBlock* block);
    void Grow();

    std::unique_ptr<TXLSCellBlock*[]> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace xls
