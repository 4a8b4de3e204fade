#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "workbook/cell.h"
#include "workbook/chunk_memory.h"

namespace xls {

// Storage for the blocks of one cell store. Blocks are carved one after the
// other from large chunks, so that filling a big sheet costs few allocations
// and few page faults. The chunks start small, so that a sparse sheet stays
// cheap, and double up to 2 MiB. The 2 MiB chunks, aligned to their size,
// come from the chunk memory handed in (the caller's choice: huge pages, one
// fault per 2 MiB instead of 512, where the system has them); the smaller ones
// come from the C heap, which a later sheet of the process reuses. A destroyed
// block goes onto a free list and is handed out again before anything new is
// carved. Chunks are given back only when the arena is destroyed.
//
// Not thread-safe; one arena belongs to one cell store.
class TXLSCellBlockArena {
public:
    static constexpr std::size_t kFirstChunkBytes = std::size_t{16} * 1024;
    static constexpr std::size_t kLargestChunkBytes = std::size_t{2} * 1024 * 1024;
    // The room one block takes in a chunk.
    static constexpr std::size_t kSlotBytes = sizeof(TXLSCellBlock);

    // `large_chunks` gives the 2 MiB chunks and must outlive the arena.
    explicit TXLSCellBlockArena(TXLSChunkMemory& large_chunks = HeapChunkMemory())
        : large_chunks_(large_chunks) {}
    // Gives every chunk back. Blocks still alive are dropped without running
    // their destructors, which do nothing.
    ~TXLSCellBlockArena();
    TXLSCellBlockArena(const TXLSCellBlockArena&) = delete;
    TXLSCellBlockArena& operator=(const TXLSCellBlockArena&) = delete;

    // A new empty block; throws std::bad_alloc when the system has no memory.
    TXLSCellBlock* Create(std::int32_t key);
    // Ends the block's life; its room is reused by the next Create.
    void Destroy(TXLSCellBlock* block) noexcept;

    // Bytes of all chunks held (the counters of a caller's operator new miss them).
    std::size_t ReservedBytes() const { return reserved_bytes_; }
    std::size_t ChunkCount() const { return chunks_.size(); }
    std::int64_t LiveBlocks() const { return live_blocks_; }

private:
    struct Chunk {
        std::byte* base;
        std::size_t bytes;
        bool large;  // from the chunk memory, else from the C heap
    };
    // A destroyed block's room, linking to the next one.
    struct FreeSlot {
        FreeSlot* next;
    };

    void* TakeSlot();
    void AddChunk();

    TXLSChunkMemory& large_chunks_;
    std::vector<Chunk> chunks_;
    std::byte* carve_ = nullptr;      // next uncarved byte of the newest chunk
    std::byte* carve_end_ = nullptr;  // end of the newest chunk
    FreeSlot* free_ = nullptr;
    std::size_t reserved_bytes_ = 0;
    std::int64_t live_blocks_ = 0;
};

}  // namespace xls
