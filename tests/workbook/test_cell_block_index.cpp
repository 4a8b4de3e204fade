#include "workbook/cell_block_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>

namespace {

using xls::TXLSCellBlock;
using xls::TXLSCellBlockIndex;

// Random inserts and erases over a key space small enough for long probe
// clusters, checked against an ordered map after every step: an erase that
// leaves a gap inside a cluster makes a later key unfindable.
TEST(CellBlockIndexTest, FindsExactlyTheIndexedBlocksThroughInsertsAndErases) {
    struct Case {
        const char* name;
        std::int32_t key_space;
        std::int32_t key_step;  // keys of neighbouring rows are 256 apart
        int steps;
    };
    const Case cases[] = {
        {"dense keys", 300, 1, 20000},
        {"row keys", 2000, 256, 20000},
        {"wide keys at the sheet's far end", 4000, 1 << 16, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        TXLSCellBlockIndex index;
        std::map<std::int32_t, std::unique_ptr<TXLSCellBlock>> model;
        for (int step = 0; step < c.steps; ++step) {
            const std::int32_t key = static_cast<std::int32_t>(random() % c.key_space) * c.key_step;
            const bool growing = (step / 2500) % 2 == 0;
            if (random() % 100 < (growing ? 70U : 30U)) {
                if (model.count(key) == 0) {
                    auto block = std::make_unique<TXLSCellBlock>(key);
                    index.Insert(block.get());
                    model[key] = std::move(block);
                }
            } else {
                index.Erase(key);
                model.erase(key);
            }
            ASSERT_EQ(index.Size(), model.size());
            ASSERT_LE(2 * index.Size(), index.SlotCount());
            if (step % 97 != 0) continue;
            for (std::int32_t k = 0; k < c.key_space; ++k) {
                const std::int32_t probe = k * c.key_step;
                const auto found = model.find(probe);
                ASSERT_EQ(index.Find(probe), found == model.end() ? nullptr : found->second.get()) << probe;
            }
        }
    }
}

TEST(CellBlockIndexTest, EmptyAndClearedIndexFindsNothing) {
    TXLSCellBlockIndex index;
    EXPECT_EQ(index.Find(0), nullptr);
    index.Erase(5);  // nothing to erase
    TXLSCellBlock block(5);
    index.Insert(&block);
    EXPECT_EQ(index.Find(5), &block);
    index.Clear();
    EXPECT_EQ(index.Find(5), nullptr);
    EXPECT_EQ(index.Size(), 0U);
}

}  // namespace
