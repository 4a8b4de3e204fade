#pragma once

#include <cstddef>
#include <cstdint>

#include "workbook/cell.h"
#include "workbook/linear_probe_table.h"

namespace xls {

// Finds a cell block by its key in one probe on average, beside the ordered
// tree that serves the walks. A sheet visited column by column (a format
// applied down a column) meets a different block on every row, which the
// tree can only find by a descent through a dozen or more nodes.
//
// The table holds block pointers, the key read from the block itself; it
// doubles at half load and starts small, so that a sheet of a few blocks
// holds a few hundred bytes.
class TXLSCellBlockIndex {
public:
    TXLSCellBlock* Find(std::int32_t key) const {
        const auto found =
            table_.Find(Hash(key), [key](TXLSCellBlock* block) { return block->Key() == key; });
        return found != nullptr ? *found : nullptr;
    }
    // The block's key must not be indexed yet.
    void Insert(TXLSCellBlock* block) { table_.Insert(block); }
    // Forgets the block of `key`; nothing happens when there is none.
    void Erase(std::int32_t key) {
        table_.Erase(Hash(key), [key](TXLSCellBlock* block) { return block->Key() == key; });
    }
    void Clear() { table_.Clear(); }

    std::size_t Size() const { return table_.Size(); }
    std::size_t SlotCount() const { return table_.SlotCount(); }

private:
    static std::uint32_t Hash(std::int32_t key) { return static_cast<std::uint32_t>(key); }
    struct Traits {
        static std::uint32_t Hash(TXLSCellBlock* block) { return TXLSCellBlockIndex::Hash(block->Key()); }
        static bool IsEmpty(TXLSCellBlock* block) { return block == nullptr; }
    };

    TXLSLinearProbeTable<TXLSCellBlock*, Traits> table_{64, 50};
};

}  // namespace xls
