#pragma once

#include <cstddef>

namespace velora::platform {

// Large blocks of memory straight from the system, for data that fills them
// at once (a big sheet's cells). POSIX: an anonymous mapping, backed by huge
// pages where the kernel has them and faulted in at once; Windows: committed
// virtual memory. Either way a freed block goes back to the system.

// `bytes` (a multiple of the page size) aligned to `alignment` (a power of
// two, at least the page size); throws std::bad_alloc when refused.
void* AllocateLargeMemory(std::size_t bytes, std::size_t alignment);
// Gives back a block from AllocateLargeMemory of that size.
void FreeLargeMemory(void* block, std::size_t bytes) noexcept;

}  // namespace velora::platform
