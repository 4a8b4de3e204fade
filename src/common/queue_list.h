#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "common/tone_command.h"

namespace velora {

// Something that sleeps until it is woken; the tone worker.
class TWakeable {
public:
    virtual void Wake() = 0;

protected:
    ~TWakeable() = default;
};

// A lock for the data of the class derived from it.
class TProtected {
protected:
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(lock_); }

private:
    mutable std::mutex lock_;
};

// The tone player's command queue. Every operation holds the lock for its
// whole duration; both pushes wake the worker (inside the lock, so a command
// added just as the worker goes to sleep still wakes it).
class TQueueList : private TProtected {
public:
    TQueueList() = default;
    TQueueList(const TQueueList&) = delete;
    TQueueList& operator=(const TQueueList&) = delete;

    // The worker to wake after a push; null wakes nobody.
    void SetWorker(TWakeable* worker);

    void PushFront(const TCmd& cmd);
    void PushBack(const TCmd& cmd);
    // The first command, removed from the queue; nothing when it is empty.
    std::optional<TCmd> PopFront();
    std::size_t Count() const;

private:
    std::deque<TCmd> commands_;
    TWakeable* worker_ = nullptr;
};

}  // namespace velora
