#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace xls {

// A second thread that runs one job at a time beside its owner's: Start hands
// it a job, Wait blocks until the job is done and passes on what it threw.
// One thread serves a whole walk of many batches, which a thread started per
// batch made pay for a start and an end each time.
//
// Only the owner calls Start and Wait, in turn. Whatever a job refers to must
// outlive the helper, whose destruction waits for a running job to end.
class TXLSHelperThread {
public:
    // Throws std::system_error when no thread can be had.
    TXLSHelperThread();
    ~TXLSHelperThread();
    TXLSHelperThread(const TXLSHelperThread&) = delete;
    TXLSHelperThread& operator=(const TXLSHelperThread&) = delete;

    void Start(std::function<void()> job);
    // Rethrows what the job threw.
    void Wait();

private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;  // a job waits or runs
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last, so that it starts with everything it uses made
};

}  // namespace xls
