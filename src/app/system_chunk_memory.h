#pragma once

#include "platform/large_memory.h"
#include "workbook/chunk_memory.h"

namespace velora {

// The workbook's large chunks straight from the system (huge pages and
// faulted in at once where the system has them), for big sheets.
class SystemChunkMemory final : public xls::TXLSChunkMemory {
public:
    void* Allocate(std::size_t bytes, std::size_t alignment) override {
        return platform::AllocateLargeMemory(bytes, alignment);
    }
    void Free(void* chunk, std::size_t bytes, std::size_t /*alignment*/) noexcept override {
        platform::FreeLargeMemory(chunk, bytes);
    }
};

// The one instance; it holds no state, so every workbook and thread may share it.
inline xls::TXLSChunkMemory& SystemChunks() {
    static SystemChunkMemory chunks;
    return chunks;
}

}  // namespace velora
