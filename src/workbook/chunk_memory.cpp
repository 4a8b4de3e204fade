#include "workbook/chunk_memory.h"

#include <new>

namespace xls {

namespace {

class HeapChunks final : public TXLSChunkMemory {
public:
    void* Allocate(std::size_t bytes, std::size_t alignment) override {
        return ::operator new (bytes, std::align_val_t{alignment});
    }
    void Free(void* chunk, std::size_t bytes, std::size_t alignment) noexcept override {
        ::operator delete (chunk, bytes, std::align_val_t{alignment});
    }
};

}  // namespace

TXLSChunkMemory& HeapChunkMemory() {
    // Holds no state, so one instance serves every workbook and thread.
    static HeapChunks heap;
    return heap;
}

}  // namespace xls
