/*
 * The worker drains the queue, playing each command through the output, and sleeps on a condition
 * variable that Wake and Stop signal under one lock.
 */
#include "common/sound_thread.h"

namespace velora {

TSoundThread::TSoundThread(TQueueList& queue, ToneOutput& output)
    : queue_(queue), output_(output), thread_([this] { Execute(); }) {}

TSoundThread::~TSoundThread() { Stop(); }

void TSoundThread::Wake() {
    {
        const std::lock_guard guard(signalLock_);
        woken_ = true;
    }
    signal_.notify_one();
}

void TSoundThread::Stop() {
    {
        const std::lock_guard guard(signalLock_);
        stopRequested_ = true;
    }
    signal_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void TSoundThread::Execute() {
    for (;;) {
        // A command is taken before the stop flag is read, so the first one queued when Stop came
        // is still played.
        if (const auto cmd = queue_.PopFront()) {
            output_.Play(cmd->Frequency, cmd->Duration);
            if (StopRequested()) return;
            continue;
        }
        if (StopRequested()) return;
        WaitForWake();
    }
}

bool TSoundThread::StopRequested() {
    const std::lock_guard guard(signalLock_);
    return stopRequested_;
}

void TSoundThread::WaitForWake() {
    std::unique_lock guard(signalLock_);
    // woken_ is set under the lock, so a Wake between the empty PopFront and this wait is not
    // lost; clearing it makes the next wait sleep again.
    signal_.wait(guard, [this] { return woken_ || stopRequested_; });
    woken_ = false;
}

}  // namespace velora
