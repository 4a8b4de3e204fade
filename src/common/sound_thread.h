#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/queue_list.h"
#include "common/tone_output.h"

namespace velora {

// The tone player's worker: takes commands from the queue one at a time and
// plays them; sleeps while the queue is empty. The thread starts with the
// object and ends in Stop (or the destructor).
class TSoundThread final : public TWakeable {
public:
    TSoundThread(TQueueList& queue, ToneOutput& output);
    ~TSoundThread();
    TSoundThread(const TSoundThread&) = delete;
    TSoundThread& operator=(const TSoundThread&) = delete;

    // Wakes the worker if it sleeps; a wake while it is busy is kept for its
    // next look at the queue, so none is lost.
    void Wake() override;

    // Asks the worker to stop, wakes it and waits until it has ended. A tone
    // being played is finished first; so is the first queued one when the
    // worker had not yet taken it (a tone asked for just before the stop is
    // not cut). Later commands stay in the queue unplayed.
    void Stop();

private:
    void Execute();
    bool StopRequested();
    void WaitForWake();

    TQueueList& queue_;
    ToneOutput& output_;
    std::mutex signalLock_;
    std::condition_variable signal_;
    bool woken_ = false;
    bool stopRequested_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace velora
