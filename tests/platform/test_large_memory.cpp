// Large memory blocks from the system, as the big sheets' cell memory takes
// them (the Windows build runs this under Wine).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/large_memory.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

namespace platform = velora::platform;

constexpr std::size_t kTwoMiB = std::size_t{2} * 1024 * 1024;

TEST(LargeMemoryTest, BlocksAreAlignedWritableAndApart) {
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
        void* block = platform::AllocateLargeMemory(kTwoMiB, kTwoMiB);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kTwoMiB, 0U);
        std::memset(block, 0x5A + i, kTwoMiB);
        blocks.push_back(block);
    }
    for (int i = 0; i < 3; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bytes[0], 0x5A + i);
        EXPECT_EQ(bytes[kTwoMiB - 1], 0x5A + i);
    }
    for (void* block : blocks) platform::FreeLargeMemory(block, kTwoMiB);
}

TEST(LargeMemoryTest, SmallAlignmentsAreServedToo) {
    void* block = platform::AllocateLargeMemory(64 * 1024, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0U);
    std::memset(block, 1, 64 * 1024);
    platform::FreeLargeMemory(block, 64 * 1024);
}

TEST(LargeMemoryTest, AnImpossibleSizeIsRefusedAsBadAlloc) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    const std::size_t sizes[] = {
        // Three quarters of the address space, on 32 bits as on 64 (1 << 62 does not fit a 32-bit size_t).
        std::size_t{3} << (std::numeric_limits<std::size_t>::digits - 2),
        // With the alignment's room to spare added, these wrap to a small size.
        kMax - 4095,
        kMax - kTwoMiB + 1,
    };
    for (const std::size_t bytes : sizes) {
        EXPECT_THROW(platform::AllocateLargeMemory(bytes, kTwoMiB), std::bad_alloc) << bytes;
    }
}

#ifndef _WIN32
// True when every page of [start, start + bytes) is mapped in this process.
bool Mapped(const void* start, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = address / page * page;
    const std::size_t length = address - first + bytes;
    std::vector<unsigned char> residency((length + page - 1) / page);
    errno = 0;
    const int result = mincore(reinterpret_cast<void*>(first), length, residency.data());
    return result == 0 || errno != ENOMEM;
}

TEST(LargeMemoryTest, AFreedBlockGoesBackToTheSystem) {
    void* block = platform::AllocateLargeMemory(kTwoMiB, kTwoMiB);
    ASSERT_TRUE(Mapped(block, kTwoMiB));
    platform::FreeLargeMemory(block, kTwoMiB);
    EXPECT_FALSE(Mapped(block, 1));
}
#endif

}  // namespace
