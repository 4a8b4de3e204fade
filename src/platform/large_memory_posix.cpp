#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <new>

#include "platform/large_memory.h"

namespace velora::platform {

namespace {

// Faulting a range in at once costs about half as much per page as touching
// its pages one by one. Only advice: older kernels refuse it and the pages
// come on first use.
void Prefault([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    madvise(start, bytes, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

void* AllocateLargeMemory(std::size_t bytes, std::size_t alignment) {
    // An aligned block is cut out of a mapping that has room to spare, and
    // the spare ends are given back. A size that leaves no room for that
    // would wrap to a small mapping.
    if (bytes > std::numeric_limits<std::size_t>::max() - alignment) throw std::bad_alloc();
    const std::size_t mapped_bytes = bytes + alignment;
    void* mapped = mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* const start = static_cast<std::byte*>(mapped);
    std::byte* const end = start + mapped_bytes;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    std::byte* const aligned = start + ((alignment - address % alignment) % alignment);
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    if (end > aligned + bytes) munmap(aligned + bytes, static_cast<std::size_t>(end - (aligned + bytes)));
#ifdef MADV_HUGEPAGE
    // A huge page backs only a whole, aligned range; where refused, the block
    // gets normal pages.
    madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    Prefault(aligned, bytes);
    return aligned;
}

void FreeLargeMemory(void* block, std::size_t bytes) noexcept {
    if (block != nullptr) munmap(block, bytes);
}

}  // namespace velora::platform
