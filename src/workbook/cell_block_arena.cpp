#include "workbook/cell_block_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

// Under AddressSanitizer the arena marks every byte that is not a live block
// as poisoned, so that a use of a destroyed block is still reported although
// its memory never goes back to the sanitizer's allocator.
#if defined(__SANITIZE_ADDRESS__)
#define XLS_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XLS_ARENA_ASAN 1
#endif
#endif
#ifdef XLS_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace xls {

namespace {

static_assert(TXLSCellBlockArena::kSlotBytes % alignof(TXLSCellBlock) == 0,
              "slots carved one after the other stay aligned");
static_assert(TXLSCellBlockArena::kFirstChunkBytes >= TXLSCellBlockArena::kSlotBytes);

void MarkUnusable([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#ifdef XLS_ARENA_ASAN
    ASAN_POISON_MEMORY_REGION(start, bytes);
#endif
}

void MarkUsable([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#ifdef XLS_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#endif
}

// Chunks below the largest size come from the C library's heap, which keeps
// freed memory in the process for the next sheet.
std::byte* AllocateChunk(std::size_t bytes) {
    void* chunk = std::malloc(bytes);
    if (chunk == nullptr) throw std::bad_alloc();
    return static_cast<std::byte*>(chunk);
}

// Faulting a range in at once costs about half as much per page as touching
// its pages one by one; on memory already in use it costs next to nothing.
void Prefault([[maybe_unused]] std::byte* start, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
    // Only advice: older kernels refuse it and the pages come on first use.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#define XLS_ARENA_HUGE_PAGES 1

// A huge page can only back a whole, aligned 2 MiB range: such chunks are cut
// out of a mapping twice their size, and the kernel is asked for huge pages
// (only advice: where refused, the chunk gets normal pages).
std::byte* MapHugeChunk(std::size_t bytes) {
    void* mapped = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    std::byte* const start = static_cast<std::byte*>(mapped);
    std::byte* const end = start + 2 * bytes;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    std::byte* const aligned = start + ((bytes - address % bytes) % bytes);
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    if (end > aligned + bytes) munmap(aligned + bytes, static_cast<std::size_t>(end - (aligned + bytes)));
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}
#endif

}  // namespace

TXLSCellBlockArena::~TXLSCellBlockArena() {
    for (const Chunk& chunk : chunks_) {
        // Whoever gets this memory next must not inherit the poison.
        MarkUsable(chunk.base, chunk.bytes);
#ifdef XLS_ARENA_HUGE_PAGES
        if (chunk.mapped) {
            munmap(chunk.base, chunk.bytes);
            continue;
        }
#endif
        std::free(chunk.base);
    }
}

TXLSCellBlock* TXLSCellBlockArena::Create(std::int32_t key) {
    void* slot = TakeSlot();
    ++live_blocks_;
    return new (slot) TXLSCellBlock(key);
}

void TXLSCellBlockArena::Destroy(TXLSCellBlock* block) noexcept {
    if (block == nullptr) return;
    block->~TXLSCellBlock();
    free_ = new (static_cast<void*>(block)) FreeSlot{free_};
    MarkUnusable(block, kSlotBytes);
    --live_blocks_;
}

void* TXLSCellBlockArena::TakeSlot() {
    if (free_ != nullptr) {
        FreeSlot* slot = free_;
        MarkUsable(slot, kSlotBytes);
        free_ = slot->next;
        return slot;
    }
    if (static_cast<std::size_t>(carve_end_ - carve_) < kSlotBytes) AddChunk();
    void* slot = carve_;
    carve_ += kSlotBytes;
    MarkUsable(slot, kSlotBytes);
    return slot;
}

void TXLSCellBlockArena::AddChunk() {
    const std::size_t bytes =
        chunks_.empty() ? kFirstChunkBytes : std::min(chunks_.back().bytes * 2, kLargestChunkBytes);
    // Room for the record first, so that a failure cannot lose the chunk.
    if (chunks_.size() == chunks_.capacity()) chunks_.reserve(std::max<std::size_t>(16, chunks_.size() * 2));
    Chunk chunk{nullptr, bytes, false};
#ifdef XLS_ARENA_HUGE_PAGES
    if (bytes == kLargestChunkBytes) {
        chunk.base = MapHugeChunk(bytes);
        chunk.mapped = true;
    }
#endif
    if (chunk.base == nullptr) chunk.base = AllocateChunk(bytes);
    // A sheet that outgrows its first chunk is filling up: later chunks are
    // prefaulted, the first only gets the pages its few blocks touch.
    if (!chunks_.empty()) Prefault(chunk.base, bytes);
    chunks_.push_back(chunk);
    std::byte* const base = chunk.base;
    reserved_bytes_ += bytes;
    MarkUnusable(base, bytes);
    // The tail of the previous chunk, too small for a block, stays unused.
    carve_ = base;
    carve_end_ = base + bytes;
}

}  // namespace xls
