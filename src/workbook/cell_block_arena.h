#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "workbook/cell.h"
#include "workbook/chunk_memory.h"

namespace xls {

// Storage for the blocks of one cell store and their quarters (see
// TXLSCellBlock). Block headers (64 bytes) and quarters (256 bytes) are
// carved one after the other, in the order they are asked for, from large
// chunks, so that filling a big sheet costs few allocations and few page
// faults, and a row's header and quarters lie side by side. The chunks start
// small, so that a sparse sheet stays cheap, and double up to 2 MiB. The
// 2 MiB chunks, aligned to their size, come from the chunk memory handed in
// (the caller's choice: huge pages, one fault per 2 MiB instead of 512, where
// the system has them); the smaller ones come from the C heap, which a later
// sheet of the process reuses. A destroyed block's header and quarters go
// onto a free list of their size and are handed out again before anything
// new is carved. Chunks are given back only when the arena is destroyed.
//
// Not thread-safe; one arena belongs to one cell store.
class TXLSCellBlockArena {
public:
    static constexpr std::size_t kFirstChunkBytes = std::size_t{16} * 1024;
    static constexpr std::size_t kLargestChunkBytes = std::size_t{2} * 1024 * 1024;
    // The room a block header and a quarter take in a chunk.
    static constexpr std::size_t kBlockBytes = sizeof(TXLSCellBlock);
    static constexpr std::size_t kQuarterBytes = sizeof(TXLSCellQuarter);

    // `large_chunks` gives the 2 MiB chunks and must outlive the arena.
    explicit TXLSCellBlockArena(TXLSChunkMemory& large_chunks = HeapChunkMemory())
        : large_chunks_(large_chunks) {}
    // Gives every chunk back. Blocks still alive are dropped without running
    // their destructors, which do nothing.
    ~TXLSCellBlockArena();
    TXLSCellBlockArena(const TXLSCellBlockArena&) = delete;
    TXLSCellBlockArena& operator=(const TXLSCellBlockArena&) = delete;

    // A new empty block without quarters; throws std::bad_alloc when the
    // system has no memory.
    TXLSCellBlock* Create(std::int32_t key);
    // Ends the block's life and its quarters'; their room is reused.
    void Destroy(TXLSCellBlock* block) noexcept;
    // Gives the block the quarter that holds `slot`, which it must not have
    // yet; throws std::bad_alloc as Create.
    void AddQuarter(TXLSCellBlock& block, unsigned slot);

    // Bytes of all chunks held (the counters of a caller's operator new miss them).
    std::size_t ReservedBytes() const { return reserved_bytes_; }
    std::size_t ChunkCount() const { return chunks_.size(); }
    std::int64_t LiveBlocks() const { return live_blocks_; }
    std::int64_t LiveQuarters() const { return live_quarters_; }

private:
    struct Chunk {
        std::byte* base;
        std::size_t bytes;
        bool large;  // from the chunk memory, else from the C heap
    };
    // Destroyed room of one size, linking to the next one.
    struct FreeRoom {
        FreeRoom* next;
    };

    void* TakeRoom(FreeRoom*& free, std::size_t bytes);
    static void GiveBack(FreeRoom*& free, void* room, std::size_t bytes) noexcept;
    void AddChunk();

    TXLSChunkMemory& large_chunks_;
    std::vector<Chunk> chunks_;
    std::byte* carve_ = nullptr;      // next uncarved byte of the newest chunk
    std::byte* carve_end_ = nullptr;  // end of the newest chunk
    FreeRoom* free_blocks_ = nullptr;
    FreeRoom* free_quarters_ = nullptr;
    std::size_t reserved_bytes_ = 0;
    std::int64_t live_blocks_ = 0;
    std::int64_t live_quarters_ = 0;
};

}  // namespace xls
