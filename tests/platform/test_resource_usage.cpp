// The process's CPU time and peak memory, which the benchmarks report on
// both systems (the Windows build runs these under Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/resource_usage.h"

namespace {

namespace platform = velora::platform;

TEST(ResourceUsageTest, CpuSecondsGrowWithWork) {
    const double before = platform::ProcessCpuSeconds();
    EXPECT_GE(before, 0.0);
    // Spin until the clock has surely ticked (Windows counts in 15.6 ms steps).
    volatile std::uint64_t sink = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until)
        for (int i = 0; i < 10000; ++i) sink = sink + static_cast<std::uint64_t>(i);
    const double after = platform::ProcessCpuSeconds();
    EXPECT_GT(after, before);
    EXPECT_LT(after - before, 60.0);
}

TEST(ResourceUsageTest, PeakMemoryCountsTouchedPagesAndNeverFalls) {
    const std::uint64_t before = platform::PeakResidentBytes();
    EXPECT_GT(before, 0u);
    // At least twice the earlier peak, so that touching it must raise the
    // peak by half its size even if the earlier peak came from memory since
    // given back.
    const std::size_t kSize = std::max(std::size_t{64} << 20, static_cast<std::size_t>(2 * before));
    {
        auto block = std::make_unique<unsigned char[]>(kSize);
        for (std::size_t i = 0; i < kSize; i += 4096) block[i] = static_cast<unsigned char>(i);
        volatile unsigned char keep = block[kSize - 4096];
        (void)keep;
    }
    const std::uint64_t peak = platform::PeakResidentBytes();
    // Most of the block was resident at once, whatever was there before.
    EXPECT_GE(peak, before + kSize / 2);
    EXPECT_GE(platform::PeakResidentBytes(), peak);
}

}  // namespace
