#include "workbook/cell_block_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define XLS_ARENA_MMAP 1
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

#ifdef XLS_ARENA_MMAP

std::byte* MapPages(std::size_t bytes, int flags) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return static_cast<std::byte*>(mapped);
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#define XLS_ARENA_HUGE_PAGES 1

// A huge page can only back a whole, aligned 2 MiB range: such chunks are cut
// out of a mapping twice their size, and the kernel is asked for huge pages.
std::byte* MapHugeChunk(std::size_t bytes, [[maybe_unused]] bool prefault) {
    std::byte* const start = MapPages(2 * bytes, 0);
    std::byte* const end = start + 2 * bytes;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    std::byte* const aligned = start + ((bytes - address % bytes) % bytes);
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    if (end > aligned + bytes) munmap(aligned + bytes, static_cast<std::size_t>(end - (aligned + bytes)));
    // Both are only advice: where refused, the pages come one by one on use.
    madvise(aligned, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    if (prefault) madvise(aligned, bytes, MADV_POPULATE_WRITE);
#endif
    return aligned;
}
#endif

// Faulting a whole chunk in at once costs about half as much per page as
// touching its pages one by one, so chunks that will be used are prefaulted.
std::byte* MapChunk(std::size_t bytes, [[maybe_unused]] bool prefault) {
#ifdef XLS_ARENA_HUGE_PAGES
    if (bytes == TXLSCellBlockArena::kLargestChunkBytes) return MapHugeChunk(bytes, prefault);
#endif
#ifdef MAP_POPULATE
    return MapPages(bytes, prefault ? MAP_POPULATE : 0);
#else
    return MapPages(bytes, 0);
#endif
}

void UnmapChunk(std::byte* base, std::size_t bytes) { munmap(base, bytes); }

#else

std::byte* MapChunk(std::size_t bytes, bool) {
    void* chunk = std::malloc(bytes);
    if (chunk == nullptr) throw std::bad_alloc();
    return static_cast<std::byte*>(chunk);
}

void UnmapChunk(std::byte* base, std::size_t) { std::free(base); }

#endif

}  // namespace

TXLSCellBlockArena::~TXLSCellBlockArena() {
    for (const Chunk& chunk : chunks_) {
        // Memory mapped later at the same place must not inherit the poison.
        MarkUsable(chunk.base, chunk.bytes);
        UnmapChunk(chunk.base, chunk.bytes);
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
    // A sheet that outgrows its first chunk is filling up: later chunks are
    // prefaulted, the first only gets the pages its few blocks touch.
    std::byte* base = MapChunk(bytes, !chunks_.empty());
    chunks_.push_back({base, bytes});
    reserved_bytes_ += bytes;
    MarkUnusable(base, bytes);
    // The tail of the previous chunk, too small for a block, stays unused.
    carve_ = base;
    carve_end_ = base + bytes;
}

}  // namespace xls
