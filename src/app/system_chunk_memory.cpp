/*
 * Hands out large chunks from the platform allocator while a worker thread keeps spares of the
 * size and alignment last asked for. Allocate takes a spare when one is ready and wakes the worker
 * to replace it, or else allocates the chunk itself. The worker allocates outside the lock and
 * checks afterwards that the size is still wanted. All shared state is guarded by mutex_, and
 * destruction stops and joins the worker before freeing the spares.
 */
#include "app/system_chunk_memory.h"

#include <new>
#include <utility>

#include "platform/large_memory.h"

namespace velora {

SystemChunkMemory::~SystemChunkMemory() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the worker cannot miss it between checking stopping_ and starting
        // to wait.
        stopping_ = true;
    }
    wanted_.notify_all();
    if (worker_.joinable()) worker_.join();
    DropSpares();
}

void* SystemChunkMemory::Allocate(std::size_t bytes, std::size_t alignment) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A new size or alignment discards the old spares; DropSpares must run before spare_bytes_
        // changes, because it frees them with that size.
        if (bytes != spare_bytes_ || alignment != spare_alignment_) {
            DropSpares();
            spare_bytes_ = bytes;
            spare_alignment_ = alignment;
        }
        // The worker starts once, on the first call.
        if (!worker_.joinable()) worker_ = std::thread([this] { PrepareSpares(); });
        if (!spares_.empty()) {
            void* chunk = spares_.back();
            spares_.pop_back();
            wanted_.notify_one();
            return chunk;
        }
        wanted_.notify_one();
    }
    // The worker is behind: this thread faults its chunk in itself.
    return platform::AllocateLargeMemory(bytes, alignment);
}

void SystemChunkMemory::Free(void* chunk, std::size_t bytes, std::size_t /*alignment*/) noexcept {
    platform::FreeLargeMemory(chunk, bytes);
}

std::size_t SystemChunkMemory::SpareCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spares_.size();
}

void SystemChunkMemory::PrepareSpares() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (spares_.size() >= kSpareChunks) {
            // Waits until a spare is taken, the size changes or stopping begins; the loop checks
            // the conditions again after each wake.
            wanted_.wait(lock);
            continue;
        }
        const std::size_t bytes = spare_bytes_;
        const std::size_t alignment = spare_alignment_;
        // The lock is released while the kernel faults the chunk in, so Allocate is not blocked
        // meanwhile.
        lock.unlock();
        void* chunk = nullptr;
        try {
            chunk = platform::AllocateLargeMemory(bytes, alignment);
        } catch (const std::bad_alloc&) {
            // No memory to spare now; the next Allocate tries again itself.
        }
        lock.lock();
        if (chunk == nullptr) {
            // After a failed allocation it waits for the next wake instead of retrying at once.
            if (!stopping_) wanted_.wait(lock);
        } else if (bytes == spare_bytes_ && alignment == spare_alignment_) {
            spares_.push_back(chunk);
        } else {
            platform::FreeLargeMemory(chunk, bytes);  // the size changed meanwhile
        }
    }
}

void SystemChunkMemory::DropSpares() {
    for (void* chunk : spares_) platform::FreeLargeMemory(chunk, spare_bytes_);
    spares_.clear();
}

xls::TXLSChunkMemory& SystemChunks() {
    static SystemChunkMemory chunks;
    return chunks;
}

}  // namespace velora
