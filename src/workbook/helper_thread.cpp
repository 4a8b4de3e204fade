/*
 * Keeps a single job slot: Start stores a job and sets busy_ under the mutex, Serve runs it with
 * the lock released, then records what it threw and clears busy_, which wakes Wait.
 */
#include "workbook/helper_thread.h"

#include <utility>

namespace xls {

TXLSHelperThread::TXLSHelperThread() : thread_([this] { Serve(); }) {}

TXLSHelperThread::~TXLSHelperThread() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TXLSHelperThread::Start(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void TXLSHelperThread::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    // The exchange leaves error_ null, so a later Wait does not rethrow the same exception.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void TXLSHelperThread::Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A job handed over before the owner stops still runs.
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        if (!busy_) return;
        const std::function<void()> job = std::move(job_);
        // Released while the job runs, so the owner can take the mutex to block in Wait.
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace xls
