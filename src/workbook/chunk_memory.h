#pragma once

#include <cstddef>

namespace xls {

// Where the cell stores take their large chunks of block memory from. The
// workbook knows only the C++ heap; a caller that builds big sheets can hand
// in memory that the system backs better (huge pages, faulted in at once).
// Must outlive every workbook it is handed to. Implementations are used
// from the thread that fills the workbook only.
class TXLSChunkMemory {
public:
    virtual ~TXLSChunkMemory() = default;

    // `bytes` of writable memory aligned to `alignment` (a power of two);
    // throws std::bad_alloc when there is none.
    virtual void* Allocate(std::size_t bytes, std::size_t alignment) = 0;
    // Gives back a chunk from Allocate with the same size and alignment.
    virtual void Free(void* chunk, std::size_t bytes, std::size_t alignment) noexcept = 0;
};

// The default: aligned chunks from operator new.
TXLSChunkMemory& HeapChunkMemory();

}  // namespace xls
