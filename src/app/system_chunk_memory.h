#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "workbook/chunk_memory.h"

namespace velora {

// The workbook's large chunks straight from the system (huge pages and
// faulted in at once where the system has them), for big sheets.
//
// Faulting in fresh memory is the kernel zeroing it, about a tenth of the
// time it takes to fill a big sheet. So once a chunk has been asked for, a
// worker thread keeps up to kSpareChunks more of the same size ready, and
// the thread filling the sheet takes those instead of waiting for the kernel.
// A sheet too small to ask for a large chunk starts no thread. Spares left
// when the sheet is done stay for the next big sheet, until destruction.
//
// Thread-safe.
class SystemChunkMemory final : public xls::TXLSChunkMemory {
public:
    static constexpr std::size_t kSpareChunks = 1;

    SystemChunkMemory() = default;
    // Stops the worker and gives the spares back.
    ~SystemChunkMemory() override;
    SystemChunkMemory(const SystemChunkMemory&) = delete;
    SystemChunkMemory& operator=(const SystemChunkMemory&) = delete;

    void* Allocate(std::size_t bytes, std::size_t alignment) override;
    void Free(void* chunk, std::size_t bytes, std::size_t alignment) noexcept override;

    // Chunks ready now (for tests).
    std::size_t SpareCount();

private:
    void PrepareSpares();
    // Gives back the spares (of a size no longer asked for); the lock is held.
    void DropSpares();

    std::mutex mutex_;
    std::condition_variable wanted_;  // a spare was taken, the size changed or stopping
    std::vector<void*> spares_;
    std::size_t spare_bytes_ = 0;  // the size and alignment last asked for; 0: none yet
    std::size_t spare_alignment_ = 0;
    bool stopping_ = false;
    std::thread worker_;  // started by the first Allocate
};

// The one instance, shared by every workbook and thread.
xls::TXLSChunkMemory& SystemChunks();

}  // namespace velora
