// The large chunk memory hands out writable, aligned chunks whether its
// worker has one ready or not, and drops spares of a size no longer asked for.

#include "app/system_chunk_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace velora {
namespace {

constexpr std::size_t kChunk = std::size_t{2} * 1024 * 1024;

// Waits (up to a few seconds) until the worker has `count` spares ready.
bool SparesBecome(SystemChunkMemory& memory, std::size_t count) {
    for (int i = 0; i < 500; ++i) {
        if (memory.SpareCount() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ExpectUsable(void* chunk, std::size_t bytes, std::size_t alignment) {
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chunk) % alignment, 0u);
    // Fresh chunks read as zero, spares included.
    const auto* bytes_of = static_cast<const unsigned char*>(chunk);
    EXPECT_EQ(bytes_of[0], 0);
    EXPECT_EQ(bytes_of[bytes - 1], 0);
    std::memset(chunk, 0xA5, bytes);
}

TEST(SystemChunkMemoryTest, ChunksComeReadyAheadAndEachIsUsable) {
    SystemChunkMemory memory;
    EXPECT_EQ(memory.SpareCount(), 0u) << "no worker before the first chunk";
    std::vector<void*> chunks;
    for (int i = 0; i < 6; ++i) {
        chunks.push_back(memory.Allocate(kChunk, kChunk));
        ExpectUsable(chunks.back(), kChunk, kChunk);
        // Every other chunk is taken once the worker caught up, so that both
        // the ready and the direct way are taken.
        if (i % 2 == 0) {
            EXPECT_TRUE(SparesBecome(memory, SystemChunkMemory::kSpareChunks));
        }
    }
    for (void* chunk : chunks) memory.Free(chunk, kChunk, kChunk);
}

TEST(SystemChunkMemoryTest, ANewSizeDropsTheSparesOfTheOld) {
    SystemChunkMemory memory;
    void* large = memory.Allocate(kChunk, kChunk);
    ASSERT_TRUE(SparesBecome(memory, SystemChunkMemory::kSpareChunks));

    const std::size_t small = 64 * 1024;
    void* other = memory.Allocate(small, 4096);
    ExpectUsable(other, small, 4096);
    ASSERT_TRUE(SparesBecome(memory, SystemChunkMemory::kSpareChunks));
    void* again = memory.Allocate(small, 4096);
    ExpectUsable(again, small, 4096);

    memory.Free(large, kChunk, kChunk);
    memory.Free(other, small, 4096);
    memory.Free(again, small, 4096);
    // Destruction with spares ready stops the worker and frees them.
}

}  // namespace
}  // namespace velora
