#include "workbook/cell_block_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

// Under AddressSanitizer the arena marks every byte that is not a live block
// header or quarter as poisoned, so that a use of a destroyed one is still
// reported although its memory never goes back to the sanitizer's allocator.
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

static_assert(TXLSCellBlockArena::kQuarterBytes % TXLSCellBlockArena::kBlockBytes == 0 &&
                  TXLSCellBlockArena::kBlockBytes % alignof(TXLSCellBlock) == 0 &&
                  alignof(TXLSCellQuarter) <= alignof(TXLSCellBlock),
              "headers and quarters carved one after the other stay aligned");
// Where a small chunk's carving starts: the C heap aligns less than a block needs.
constexpr std::size_t kCarveAlignment = alignof(TXLSCellBlock);
static_assert(TXLSCellBlockArena::kFirstChunkBytes >= TXLSCellBlockArena::kQuarterBytes + kCarveAlignment);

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

}  // namespace

TXLSCellBlockArena::~TXLSCellBlockArena() {
    for (const Chunk& chunk : chunks_) {
        // Whoever gets this memory next must not inherit the poison.
        MarkUsable(chunk.base, chunk.bytes);
        if (chunk.large) {
            large_chunks_.Free(chunk.base, chunk.bytes, chunk.bytes);
        } else {
            std::free(chunk.base);
        }
    }
}

TXLSCellBlock* TXLSCellBlockArena::Create(std::int32_t key) {
    void* room = TakeRoom(free_blocks_, kBlockBytes);
    ++live_blocks_;
    return new (room) TXLSCellBlock(key);
}

void TXLSCellBlockArena::AddQuarter(TXLSCellBlock& block, unsigned slot) {
    void* room = TakeRoom(free_quarters_, kQuarterBytes);
    ++live_quarters_;
    block.quarters[slot / TXLSCellQuarter::kSlots] = new (room) TXLSCellQuarter;
}

void TXLSCellBlockArena::Destroy(TXLSCellBlock* block) noexcept {
    if (block == nullptr) return;
    for (TXLSCellQuarter* quarter : block->quarters) {
        if (quarter == nullptr) continue;
        GiveBack(free_quarters_, quarter, kQuarterBytes);
        --live_quarters_;
    }
    block->~TXLSCellBlock();
    GiveBack(free_blocks_, block, kBlockBytes);
    --live_blocks_;
}

void TXLSCellBlockArena::GiveBack(FreeRoom*& free, void* room, std::size_t bytes) noexcept {
    free = new (room) FreeRoom{free};
    MarkUnusable(room, bytes);
}

void* TXLSCellBlockArena::TakeRoom(FreeRoom*& free, std::size_t bytes) {
    if (free != nullptr) {
        FreeRoom* room = free;
        MarkUsable(room, bytes);
        free = room->next;
        return room;
    }
    if (static_cast<std::size_t>(carve_end_ - carve_) < bytes) AddChunk();
    void* room = carve_;
    carve_ += bytes;
    MarkUsable(room, bytes);
    return room;
}

void TXLSCellBlockArena::AddChunk() {
    const std::size_t bytes =
        chunks_.empty() ? kFirstChunkBytes : std::min(chunks_.back().bytes * 2, kLargestChunkBytes);
    // Room for the record first, so that a failure cannot lose the chunk.
    if (chunks_.size() == chunks_.capacity()) chunks_.reserve(std::max<std::size_t>(16, chunks_.size() * 2));
    const bool large = bytes == kLargestChunkBytes;
    // Aligned to its size, so that the system can back it with a huge page.
    void* const memory = large ? large_chunks_.Allocate(bytes, bytes) : AllocateChunk(bytes);
    const Chunk chunk{static_cast<std::byte*>(memory), bytes, large};
    chunks_.push_back(chunk);
    std::byte* const base = chunk.base;
    reserved_bytes_ += bytes;
    MarkUnusable(base, bytes);
    // The tail of the previous chunk, too small for what was asked, stays unused.
    const auto misalignment = reinterpret_cast<std::uintptr_t>(base) % kCarveAlignment;
    carve_ = base + (misalignment == 0 ? 0 : kCarveAlignment - misalignment);
    carve_end_ = base + bytes;
}

}  // namespace xls
