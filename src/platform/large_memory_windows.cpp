#include <windows.h>

#include <cstdint>
#include <limits>
#include <new>

#include "platform/large_memory.h"

namespace velora::platform {

namespace {

// Committed, zeroed pages at `address`; null when that range is taken.
void* CommitAt(void* address, std::size_t bytes) {
    return VirtualAlloc(address, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

}  // namespace

void* AllocateLargeMemory(std::size_t bytes, std::size_t alignment) {
    // Reservations start on 64 KiB boundaries: a larger alignment is found
    // by reserving room to spare, releasing it and committing the aligned
    // part. Another thread may take that range in between, hence the retries.
    if (alignment <= 64 * 1024) {
        if (void* block = CommitAt(nullptr, bytes)) return block;
        throw std::bad_alloc();
    }
    // A size that leaves no room to spare would wrap to a small reservation.
    if (bytes > std::numeric_limits<std::size_t>::max() - alignment) throw std::bad_alloc();
    for (int attempt = 0; attempt < 8; ++attempt) {
        void* probe = VirtualAlloc(nullptr, bytes + alignment, MEM_RESERVE, PAGE_NOACCESS);
        if (probe == nullptr) break;
        const auto address = reinterpret_cast<std::uintptr_t>(probe);
        const std::uintptr_t aligned = (address + alignment - 1) / alignment * alignment;
        VirtualFree(probe, 0, MEM_RELEASE);
        if (void* block = CommitAt(reinterpret_cast<void*>(aligned), bytes)) return block;
    }
    throw std::bad_alloc();
}

void FreeLargeMemory(void* block, std::size_t /*bytes*/) noexcept {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace velora::platform
