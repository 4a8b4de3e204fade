/*
 * Keeps a linear-probing hash table of block pointers keyed by block key. Insert doubles the slot
 * array before load would pass one half, and lookups probe forward from the key's home slot. Erase
 * closes the gap it leaves, so that no probe stops early.
 */
#include "workbook/cell_block_index.h"

#include <bit>

namespace xls {

void TXLSCellBlockIndex::Insert(TXLSCellBlock* block) {
    // With 64 slots the 32nd block still fits (64 > 64 fails) and the 33rd doubles the array to
    // 128. The free slots this keeps let Place's probe end.
    if (slots_ == nullptr || 2 * (size_ + 1) > mask_ + 1) Grow();
    Place(block);
    ++size_;
}

void TXLSCellBlockIndex::Place(TXLSCellBlock* block) {
    std::size_t i = SlotOf(block->Key());
    while (slots_[i] != nullptr) i = (i + 1) & mask_;
    slots_[i] = block;
}

void TXLSCellBlockIndex::Grow() {
    const std::size_t old_count = slots_ == nullptr ? 0 : mask_ + 1;
    const std::size_t count = old_count == 0 ? kFirstSlots : 2 * old_count;
    std::unique_ptr<TXLSCellBlock*[]> old = std::move(slots_);
    slots_ = std::make_unique<TXLSCellBlock*[]>(count);  // all null
    mask_ = count - 1;
    // 64 minus log2 of the slot count: 57 for 128 slots.
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(count));
    for (std::size_t i = 0; i < old_count; ++i) {
        if (old[i] != nullptr) Place(old[i]);
    }
}

void TXLSCellBlockIndex::Erase(std::int32_t key) {
    if (size_ == 0) return;
    std::size_t hole = SlotOf(key);
    while (slots_[hole] != nullptr && slots_[hole]->Key() != key) hole = (hole + 1) & mask_;
    if (slots_[hole] == nullptr) return;
    slots_[hole] = nullptr;
    --size_;
    // Moves back every later block of the cluster whose home lies at or
    // before the hole, so that no probe stops short of its block.
    for (std::size_t i = (hole + 1) & mask_; slots_[i] != nullptr; i = (i + 1) & mask_) {
        const std::size_t home = SlotOf(slots_[i]->Key());
        // The block at i may fill the hole only when its home is not in (hole, i]. With mask 7,
        // hole 2 and i 4, home 1 gives 3 >= 2 and moves, while home 3 gives 1 < 2 and stays.
        const bool reachable_past_hole = ((i - home) & mask_) >= ((i - hole) & mask_);
        if (reachable_past_hole) {
            slots_[hole] = slots_[i];
            slots_[i] = nullptr;
            hole = i;
        }
    }
}

void TXLSCellBlockIndex::Clear() {
    slots_.reset();
    mask_ = 0;
    size_ = 0;
    shift_ = 64;
}

}  // namespace xls
