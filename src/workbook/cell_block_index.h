#pragma once

#include <cstddef>
#include <cstdint>

#include "workbook/cell.h"
#include "workbook/linear_probe_table.h"
#include "workbook/prefetch.h"

namespace xls {

// Finds a cell block by its key in one probe on average, beside the ordered
// tree that serves the walks. A sheet visited column by column (a format
// applied down a column) meets a different block on every row, which the
// tree can only find by a descent through a dozen or more nodes.
//
// An entry holds the key beside the block, so that probing and growing read
// only the table, never the blocks (one cache miss each, far apart). The
// table doubles at half load and starts small, so that a sheet of a few
// blocks holds a few hundred bytes.
class TXLSCellBlockIndex {
public:
    TXLSCellBlock* Find(std::int32_t key) const {
        const Entry* found = table_.Find(Hash(key), [key](const Entry& entry) { return entry.key == key; });
        return found != nullptr ? found->block : nullptr;
    }
    // The block's key must not be indexed yet.
    void Insert(TXLSCellBlock* block) { table_.Insert(Entry{block->Key(), block}); }
    // Forgets the block of `key`; nothing happens when there is none.
    void Erase(std::int32_t key) {
        table_.Erase(Hash(key), [key](const Entry& entry) { return entry.key == key; });
    }
    void Clear() { table_.Clear(); }
    // Has the table's place for `key` fetched into the cache, ahead of an
    // insertion or look-up of that key.
    void Prefetch(std::int32_t key) const { xls::Prefetch(table_.HomeSlot(Hash(key))); }

    std::size_t Size() const { return table_.Size(); }
    std::size_t SlotCount() const { return table_.SlotCount(); }

private:
    struct Entry {
        std::int32_t key = 0;
        TXLSCellBlock* block = nullptr;  // null: empty
    };
    static std::uint32_t Hash(std::int32_t key) { return static_cast<std::uint32_t>(key); }
    struct Traits {
        static std::uint32_t Hash(const Entry& entry) { return TXLSCellBlockIndex::Hash(entry.key); }
        static bool IsEmpty(const Entry& entry) { return entry.block == nullptr; }
    };

    TXLSLinearProbeTable<Entry, Traits> table_{64, 50};
};

}  // namespace xls
